// Turns a fuzzer's bytes into the fields of the library's records. Fields
// lean towards the values where checks and loops change their behaviour
// (0, 1, 2, -1 and the ends of the 32-bit range) and otherwise stay small,
// so that buffers of the promised size stay cheap.
#ifndef PIXELPREP_FUZZ_FUZZ_INPUT_H_
#define PIXELPREP_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/float_bits.h"

namespace pixelprep::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next byte; 0 once the input is used up.
  uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }

  uint32_t Bits32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }

  // A value in [lo, hi] (hi - lo below 2^16).
  int32_t Range(int32_t lo, int32_t hi) {
    const uint32_t span = static_cast<uint32_t>(hi - lo) + 1;
    const uint32_t v = static_cast<uint32_t>(Byte()) << 8 | Byte();
    return lo + static_cast<int32_t>(v % span);
  }

  // A record field (a size, a coordinate or a mode): mostly in [lo, hi], now
  // and then one of the values at the edges of what the type holds.
  int32_t Field(int32_t lo, int32_t hi) {
    static constexpr int32_t kEdges[] = {
        0, 1, 2, -1, -2, INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1};
    const uint8_t selector = Byte();
    if (selector < 200) return Range(lo, hi);
    if (selector < 250) return kEdges[selector % (sizeof kEdges / sizeof kEdges[0])];
    return static_cast<int32_t>(Bits32());
  }

  // Any float bit pattern now and then (NaN and infinities included), small
  // ordinary values otherwise.
  float Float() {
    const uint8_t selector = Byte();
    if (selector < 32) return test::FromBits(Bits32());
    return static_cast<float>(Range(-512, 512)) / static_cast<float>(1 + Byte() % 16);
  }

  // Fills n bytes from the rest of the input, repeating it when it is
  // shorter (and zeros when it is empty), so that the size of a buffer never
  // depends on how much input is left.
  void Fill(uint8_t* out, std::size_t n) {
    if (size_ == 0) {
      std::memset(out, 0, n);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = data_[i % size_];
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
};

}  // namespace pixelprep::fuzz

#endif  // PIXELPREP_FUZZ_FUZZ_INPUT_H_
