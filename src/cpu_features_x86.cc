// What an x86-64 processor runs: CPUID through libgcc and <cpuid.h>.
#include <cpuid.h>

#include "dispatch.h"

namespace pixelprep::detail {
namespace {

// The AVX2 kernels also use POPCNT, carry-less multiplication and FMA (only
// where it is proven to give the bits of the unfused operations), which every
// AVX2 processor has; checking them costs nothing and promises it.
// libgcc's check includes the operating system's support for the AVX
// register state, not only the CPUID bit.
bool HasAvx2Level() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
         __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("fma");
}

}  // namespace

Isa DetectIsa() { return HasAvx2Level() ? Isa::kAvx2 : Isa::kSse2; }

bool StringCopyOutrunsStores() {
  unsigned eax, ebx, ecx, edx;
  // "AuthenticAMD" in ebx, edx, ecx.
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx) || ebx != 0x68747541 || edx != 0x69746e65 ||
      ecx != 0x444d4163) {
    return false;
  }
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  unsigned family = (eax >> 8) & 0xF;
  if (family == 0xF) family += (eax >> 20) & 0xFF;
  // Enhanced rep movsb (leaf 7, ebx bit 9).
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return family == 0x1A && (ebx & (1u << 9)) != 0;
}

bool HasAvx512Registers() {
  return HasAvx2Level() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
}

bool CpuSupports(Isa isa) {
  switch (isa) {
    case Isa::kScalar:
    case Isa::kSse2:
      return true;
    case Isa::kAvx2:
      return HasAvx2Level();
    case Isa::kNeon:
      return false;
  }
  return false;
}

}  // namespace pixelprep::detail
