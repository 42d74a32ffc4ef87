// Benchmark buffers at a fixed alignment.
#ifndef PIXELPREP_BENCH_ALIGNED_BYTES_H_
#define PIXELPREP_BENCH_ALIGNED_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace pixelprep::bench {

// Memory aligned to 64 bytes, so that runs can be compared with each other.
struct AlignedBytes {
  explicit AlignedBytes(size_t n)
      : data(static_cast<uint8_t*>(std::aligned_alloc(64, (n + 63) / 64 * 64 + 64))), size(n) {}
  ~AlignedBytes() { std::free(data); }
  AlignedBytes(const AlignedBytes&) = delete;
  AlignedBytes& operator=(const AlignedBytes&) = delete;
  uint8_t* data;
  size_t size;
};

}  // namespace pixelprep::bench

#endif  // PIXELPREP_BENCH_ALIGNED_BYTES_H_
