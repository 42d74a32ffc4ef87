// The NaN bits of the library's float results are x86-64's on every
// architecture. There, an operation with a NaN operand gives its first NaN
// operand made quiet, and an invalid operation on numbers (0 / 0, inf - inf,
// inf / inf) gives the default NaN 0xFFC00000 (0xFFF8000000000000 in
// double). aarch64 gives a signalling operand before a quiet first one, and
// its default NaN is positive; NanAsX86 turns its results into x86-64's.
//
// Each float operation of the library that can meet a NaN or make one (the
// divisions of the statistics, the gray weighting, the normalisation and its
// bounds) passes its result and operands, in source order, through it. For a
// commutative operation of two NaN operands x86-64's own result depends on
// the operand order the compiler chose; the library's results are defined
// for source order.
#ifndef PIXELPREP_SRC_NAN_RULE_H_
#define PIXELPREP_SRC_NAN_RULE_H_

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "dispatch.h"

#if PIXELPREP_HAS_NEON
#include <arm_neon.h>
#endif

namespace pixelprep::detail {

#if PIXELPREP_HAS_NEON
template <typename F>
F NanAsX86(F result, F a, F b) {
  static_assert(std::is_same_v<F, float> || std::is_same_v<F, double>);
  if (__builtin_expect(result == result, 1)) return result;
  constexpr bool kFloat = std::is_same_v<F, float>;
  using Bits = std::conditional_t<kFloat, uint32_t, uint64_t>;
  constexpr Bits kQuiet = Bits{1} << (kFloat ? 22 : 51);
  constexpr Bits kDefault = static_cast<Bits>(kFloat ? 0xFFC00000u : 0xFFF8000000000000u);
  Bits bits = kDefault;
  if (a != a) {
    std::memcpy(&bits, &a, sizeof bits);
  } else if (b != b) {
    std::memcpy(&bits, &b, sizeof bits);
  }
  bits |= kQuiet;
  F out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}

// The same for four lanes, for the NEON rows. Rows without a NaN result pay
// one compare and one test.
static inline float32x4_t NanAsX86(float32x4_t result, float32x4_t a, float32x4_t b) {
  const uint32x4_t is_nan = vmvnq_u32(vceqq_f32(result, result));
  if (__builtin_expect(vmaxvq_u32(is_nan) == 0, 1)) return result;
  const uint32x4_t quiet = vdupq_n_u32(0x00400000u);
  const uint32x4_t a_bits = vreinterpretq_u32_f32(a), b_bits = vreinterpretq_u32_f32(b);
  const uint32x4_t a_nan = vmvnq_u32(vceqq_f32(a, a)), b_nan = vmvnq_u32(vceqq_f32(b, b));
  const uint32x4_t operand = vbslq_u32(b_nan, b_bits, vdupq_n_u32(0xFFC00000u));
  const uint32x4_t nan = vorrq_u32(vbslq_u32(a_nan, a_bits, operand), quiet);
  return vreinterpretq_f32_u32(vbslq_u32(is_nan, nan, vreinterpretq_u32_f32(result)));
}
#else
// x86-64's hardware gives these bits itself.
template <typename F>
F NanAsX86(F result, F, F) {
  return result;
}
#endif

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_NAN_RULE_H_
