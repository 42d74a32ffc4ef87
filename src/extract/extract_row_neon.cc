// NEON extraction kernels (aarch64): the gray kernel widens eight pixels'
// bytes into lanes for the shared gray row. The color rows stay scalar: they
// are table look-ups, and GCC's scalar loop models faster than look-ups
// gathered into vectors (docs/performance.md).
#include <arm_neon.h>

#include "extract/extract_row.h"
#include "extract/gray_vector_row.h"
#include "nan_rule.h"

namespace pixelprep::detail {
namespace {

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

}  // namespace pixelprep::detail
