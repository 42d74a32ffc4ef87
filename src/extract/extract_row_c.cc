// The meaning of the extraction kernels, one pixel at a time; the vector
// kernels hand their last few pixels to these.
#include "extract/extract_row.h"
#include "nan_rule.h"
#include "stats/stats_internal.h"

namespace pixelprep::detail {
namespace {

// Each step hands NanAsX86 its result and both operands in order, so that a NaN matches x86-64's
// on other processors too. Merging or reordering the stages would change the rounding and break
// the bit-for-bit match with the vector rows.
float NormaliseGray(float v, const GrayNorm& n) {
  if (n.shift) v = NanAsX86(v - n.mean, v, n.mean);
  if (n.scale) v = NanAsX86(v / n.dev, v, n.dev);
  if (n.range) {
    v = NanAsX86(v - n.lower, v, n.lower);
    v = NanAsX86(v / n.span, v, n.span);
  }
  return v;
}

}  // namespace

// A count of 0, which a vector row passes when its blocks cover every pixel, reads and writes
// nothing.
void ToGrayRow_C(const uint8_t* src, float* dst, int count, const GrayNorm& norm) {
  for (int p = 0; p < count; ++p, src += 3) {
    const float gray = WeightedGray(src[2], src[1], src[0]);
    dst[p] = NormaliseGray(gray, norm);
  }
}

void ToFloatPlanarRow_C(const uint8_t* src, const float* table, float* plane0, float* plane1,
                        float* plane2, int count) {
  for (int p = 0; p < count; ++p, src += 3) {
    plane0[p] = table[src[0]];
    plane1[p] = table[256 + src[1]];
    plane2[p] = table[512 + src[2]];
  }
}

namespace {

template <bool kReversed>
void InterleavedRow(const uint8_t* src, const float* table, float* dst, int count) {
  for (int p = 0; p < count; ++p, src += 3, dst += 3) {
    for (int k = 0; k < 3; ++k) {
      // Only the destination is mirrored; the table still goes by source position. Reversed, a red
      // byte of 10 (k = 2) reads entry 522 and lands in dst[0].
      dst[kReversed ? 2 - k : k] = table[256 * k + src[k]];
    }
  }
}

}  // namespace

void ToFloatInterleavedRow_C(const uint8_t* src, const float* table, float* dst, int count) {
  InterleavedRow<false>(src, table, dst, count);
}

void ToFloatInterleavedReversedRow_C(const uint8_t* src, const float* table, float* dst,
                                     int count) {
  InterleavedRow<true>(src, table, dst, count);
}

}  // namespace pixelprep::detail
