#include "half.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <cstring>

namespace pixelprep::letterbox {
namespace {

constexpr uint32_t kAbsMask = 0x7fffffff;
constexpr uint32_t kFloatInfinity = 0x7f800000;
constexpr uint32_t kHalfInfinity = 0x7c00;
constexpr uint32_t kHalfQuiet = 0x0200;
// 65520, half-way between 65504, the largest half, and 65536: it and all
// above round to infinity (65504 is odd).
constexpr uint32_t kFirstOverflow = 0x477ff000;
constexpr uint32_t kSmallestNormalHalf = 0x38800000;  // 2^-14
// The exponent bias of float (127) less that of half (15), in place.
constexpr uint32_t kRebias = uint32_t{127 - 15} << 23;

}  // namespace

uint16_t FloatToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint32_t sign = (bits >> 16) & 0x8000;
  const uint32_t abs = bits & kAbsMask;
  if (abs > kFloatInfinity) {  // NaN
    return static_cast<uint16_t>(sign | kHalfInfinity | kHalfQuiet | ((abs >> 13) & 0x3ff));
  }
  if (abs >= kFirstOverflow) return static_cast<uint16_t>(sign | kHalfInfinity);
  if (abs >= kSmallestNormalHalf) {
    // Dropping 13 mantissa bits: add just under half of the last kept bit,
    // plus that bit, so that a tie goes to the even neighbour. A carry into
    // the exponent is the right result.
    const uint32_t odd = (abs >> 13) & 1;
    return static_cast<uint16_t>(sign | ((abs + 0xfff + odd - kRebias) >> 13));
  }
  // A half subnormal (or zero): the count of 2^-24 steps, rounded. The
  // float's value is m * 2^(e - 150), so the count is m * 2^(e - 126).
  const int exponent = static_cast<int>(abs >> 23);
  const int shift = 126 - exponent;  // at least 14 here
  if (exponent == 0 || shift > 24) return static_cast<uint16_t>(sign);
  const uint32_t m = (abs & 0x7fffff) | 0x800000;
  uint32_t q = m >> shift;
  const uint32_t rest = m & ((uint32_t{1} << shift) - 1);
  const uint32_t half = uint32_t{1} << (shift - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  return static_cast<uint16_t>(sign | q);  // q = 0x400 is the smallest normal
}

void FloatsToHalvesPortable(const float* in, uint16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = FloatToHalf(in[i]);
}

#if defined(__x86_64__)
[[gnu::target("avx,f16c")]] void FloatsToHalvesF16c(const float* in, uint16_t* out, size_t count) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i halves = _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), halves);
  }
  FloatsToHalvesPortable(in + i, out + i, count - i);
}

// CPUID leaf 1 ECX bit 29; "avx" also says the system saves the ymm
// registers. (Not every compiler knows "f16c" as a feature name.)
bool HasF16c() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __builtin_cpu_supports("avx") && __get_cpuid(1, &eax, &ebx, &ecx, &edx) &&
         (ecx & (1u << 29)) != 0;
}

void FloatsToHalves(const float* in, uint16_t* out, size_t count) {
  static const bool f16c = HasF16c();
  if (f16c) {
    FloatsToHalvesF16c(in, out, count);
  } else {
    FloatsToHalvesPortable(in, out, count);
  }
}
#else
void FloatsToHalves(const float* in, uint16_t* out, size_t count) {
  FloatsToHalvesPortable(in, out, count);
}
#endif

}  // namespace pixelprep::letterbox
