// What every fuzz target shares: buffers of exactly the promised size, a
// check that turns a wrong result into a finding, and a loop over every
// kernel set this processor runs.
#ifndef PIXELPREP_FUZZ_FUZZ_SUPPORT_H_
#define PIXELPREP_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "support/kernel_sets.h"

// A wrong result aborts, so that libFuzzer saves the input that caused it
// and the replay test fails.
#define PIXELPREP_FUZZ_CHECK(condition)                                                  \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

namespace pixelprep::fuzz {

// The most bytes an input may make a target allocate for one image; inputs
// whose records promise more are skipped, which keeps executions fast.
constexpr int64_t kMaxImageBytes = int64_t{1} << 18;

// The bytes width * height * channels that a record promises: 0 when any
// factor is 0 or negative (such a record owns no pixels), and a value above
// kMaxImageBytes, without overflow, when the product is larger than that.
inline int64_t PromisedBytes(int32_t width, int32_t height, int32_t channels) {
  if (width <= 0 || height <= 0 || channels <= 0) return 0;
  const int64_t area = int64_t{width} * height;
  if (area > kMaxImageBytes) return kMaxImageBytes + 1;
  return area * channels;
}

// count elements on the heap and not one more, so that AddressSanitizer
// reports any access past the end; a count of 0 still gives a unique pointer
// that must not be read.
template <typename T>
class ExactBuffer {
 public:
  explicit ExactBuffer(std::size_t count) : data_(new T[count]), count_(count) {}
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  std::size_t size() const { return count_; }
  std::size_t bytes() const { return count_ * sizeof(T); }

  // Sets every byte to poison, the mark that "nothing written" is checked by.
  void Poison(uint8_t poison) { std::memset(data_.get(), poison, bytes()); }
  bool Untouched(uint8_t poison) const {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(data_.get());
    for (std::size_t i = 0; i < bytes(); ++i) {
      if (b[i] != poison) return false;
    }
    return true;
  }
  std::vector<uint8_t> ByteCopy() const {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(data_.get());
    return std::vector<uint8_t>(b, b + bytes());
  }
  bool SameBytes(const ExactBuffer& other) const {
    return bytes() == other.bytes() && std::memcmp(data_.get(), other.data_.get(), bytes()) == 0;
  }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t count_;
};

using ::pixelprep::test::ForEachIsa;

}  // namespace pixelprep::fuzz

#endif  // PIXELPREP_FUZZ_FUZZ_SUPPORT_H_
