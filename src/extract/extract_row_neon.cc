// NEON extraction kernels (aarch64). The color kernels look each byte up in
// its position's table, four pixels a step, and store the values as whole
// vectors, interleaved by the store where the layout asks; the gray kernel
// widens eight pixels' bytes into lanes for the shared gray row.
#include <arm_neon.h>

#include <utility>

#include "extract/extract_row.h"
#include "extract/gray_vector_row.h"
#include "nan_rule.h"

namespace pixelprep::detail {
namespace {

// The values of byte position k of four pixels from table, k's table.
float32x4_t LookUp4(const uint8_t* s, const float* table) {
  const float v[4] = {table[s[0]], table[s[3]], table[s[6]], table[s[9]]};
  return vld1q_f32(v);
}

// The three positions' values of four pixels.
float32x4x3_t LookUpPlanes(const uint8_t* s, const float* table) {
  return {{LookUp4(s, table), LookUp4(s + 1, table + 256), LookUp4(s + 2, table + 512)}};
}

template <bool kReversed>
void InterleavedRow(const uint8_t* src, const float* table, float* dst, int count) {
  const int64_t blocks = count / 4;
  for (int64_t b = 0; b < blocks; ++b) {
    float32x4x3_t planes = LookUpPlanes(src + 12 * b, table);
    if (kReversed) std::swap(planes.val[0], planes.val[2]);
    vst3q_f32(dst + 12 * b, planes);
  }
  const int64_t done = 4 * blocks;
  const ToFloatInterleavedRowFn tail =
      kReversed ? ToFloatInterleavedReversedRow_C : ToFloatInterleavedRow_C;
  tail(src + 3 * done, table, dst + 3 * done, count - done);
}

// Eight lanes as two vectors of four.
struct Floats8 {
  float32x4_t lo, hi;
};

float32x4_t LowFloats(uint16x8_t v) { return vcvtq_f32_u32(vmovl_u16(vget_low_u16(v))); }
float32x4_t HighFloats(uint16x8_t v) { return vcvtq_f32_u32(vmovl_high_u16(v)); }

// The operations of the shared gray row: eight pixels, the 24 bytes one
// de-interleaving load reads.
struct NeonGray {
  using Floats = Floats8;
  static constexpr int kPixels = 8;
  static void LoadPixels(const uint8_t* src, Floats& b, Floats& g, Floats& r) {
    const uint8x8x3_t px = vld3_u8(src);
    const uint16x8_t wide[3] = {vmovl_u8(px.val[0]), vmovl_u8(px.val[1]), vmovl_u8(px.val[2])};
    b = {LowFloats(wide[0]), HighFloats(wide[0])};
    g = {LowFloats(wide[1]), HighFloats(wide[1])};
    r = {LowFloats(wide[2]), HighFloats(wide[2])};
  }
  static Floats Set(float x) { return {vdupq_n_f32(x), vdupq_n_f32(x)}; }
  static Floats Add(Floats a, Floats b) { return {vaddq_f32(a.lo, b.lo), vaddq_f32(a.hi, b.hi)}; }
  static Floats Mul(Floats a, Floats b) { return {vmulq_f32(a.lo, b.lo), vmulq_f32(a.hi, b.hi)}; }
  // The normalisation's operations meet the caller's statistics, so their
  // NaNs are x86-64's (nan_rule.h); the weighting's operands are finite.
  static Floats Sub(Floats a, Floats b) {
    return {NanAsX86(vsubq_f32(a.lo, b.lo), a.lo, b.lo),
            NanAsX86(vsubq_f32(a.hi, b.hi), a.hi, b.hi)};
  }
  static Floats Div(Floats a, Floats b) {
    return {NanAsX86(vdivq_f32(a.lo, b.lo), a.lo, b.lo),
            NanAsX86(vdivq_f32(a.hi, b.hi), a.hi, b.hi)};
  }
  static void Store(float* p, Floats v) {
    vst1q_f32(p, v.lo);
    vst1q_f32(p + 4, v.hi);
  }
};

}  // namespace

void ToGrayRow_NEON(const uint8_t* src, float* dst, int count, const GrayNorm& norm) {
  ToGrayRowVector<NeonGray>(src, dst, count, norm);
}

void ToFloatPlanarRow_NEON(const uint8_t* src, const float* table, float* plane0,
                           float* plane1, float* plane2, int count) {
  const int64_t blocks = count / 4;
  for (int64_t i = 0; i < blocks; ++i) {
    const float32x4x3_t planes = LookUpPlanes(src + 12 * i, table);
    vst1q_f32(plane0 + 4 * i, planes.val[0]);
    vst1q_f32(plane1 + 4 * i, planes.val[1]);
    vst1q_f32(plane2 + 4 * i, planes.val[2]);
  }
  const int64_t done = 4 * blocks;
  ToFloatPlanarRow_C(src + 3 * done, table, plane0 + done, plane1 + done, plane2 + done,
                     count - done);
}

void ToFloatInterleavedRow_NEON(const uint8_t* src, const float* table, float* dst,
                                int count) {
  InterleavedRow<false>(src, table, dst, count);
}

void ToFloatInterleavedReversedRow_NEON(const uint8_t* src, const float* table, float* dst,
                                        int count) {
  InterleavedRow<true>(src, table, dst, count);
}

}  // namespace pixelprep::detail
