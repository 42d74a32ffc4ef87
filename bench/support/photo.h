// Benchmark content from the bundled photographs.
#ifndef PIXELPREP_BENCH_SUPPORT_PHOTO_H_
#define PIXELPREP_BENCH_SUPPORT_PHOTO_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixelprep::bench {

// A width x height image with the given channel count, its pixels taken from
// the bundled photograph of the coffee cup by nearest-neighbour sampling
// (channels beyond the photo's three repeat them). Decoded once per process.
std::vector<uint8_t> PhotoContent(int width, int height, int channels);

// Memory aligned to 64 bytes, so that runs can be compared with each other.
struct AlignedBytes {
  explicit AlignedBytes(size_t size);
  ~AlignedBytes();
  AlignedBytes(const AlignedBytes&) = delete;
  AlignedBytes& operator=(const AlignedBytes&) = delete;
  uint8_t* data;
  size_t size;
};

}  // namespace pixelprep::bench

#endif  // PIXELPREP_BENCH_SUPPORT_PHOTO_H_
