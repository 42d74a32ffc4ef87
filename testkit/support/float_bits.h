// Floats compared and made by their bit patterns, so that NaN payloads,
// signed zeros and subnormals count as what they are.
#ifndef PIXELPREP_TESTKIT_SUPPORT_FLOAT_BITS_H_
#define PIXELPREP_TESTKIT_SUPPORT_FLOAT_BITS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pixelprep::test {

inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

inline float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Whether the count floats at a and at b have the same bits.
inline bool SameBits(const float* a, const float* b, size_t count) {
  return count == 0 || std::memcmp(a, b, count * sizeof(float)) == 0;
}

}  // namespace pixelprep::test

#endif  // PIXELPREP_TESTKIT_SUPPORT_FLOAT_BITS_H_
