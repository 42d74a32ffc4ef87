// Run-time choice of the instruction set for the library's kernels.
#ifndef PIXELPREP_SRC_DISPATCH_H_
#define PIXELPREP_SRC_DISPATCH_H_

// The kernel sets a build has besides the scalar one, chosen by the target
// architecture (src/*/sources.cmake builds the matching rows): SSE2, the
// x86-64 baseline, and AVX2 on x86-64; NEON, part of every aarch64 core, on
// aarch64.
#if defined(__x86_64__)
#define PIXELPREP_HAS_SSE2 1
#define PIXELPREP_HAS_AVX2 1
#elif defined(__aarch64__)
#define PIXELPREP_HAS_NEON 1
#else
#error "pixelprep builds for x86-64 and aarch64"
#endif

namespace pixelprep::detail {

// Instruction sets a kernel can be written for. kScalar is the plain C++ row,
// the meaning of the code; kSse2 is the x86-64 baseline; kNeon is aarch64's.
enum class Isa { kScalar = 0, kSse2 = 1, kAvx2 = 2, kNeon = 3 };

// Whether this processor (and its operating system) runs code for isa. A set
// of another architecture than the build's is never supported.
bool CpuSupports(Isa isa);

// The best set this processor supports, for ActiveIsa() to detect once
// (cpu_features_<arch>.cc).
Isa DetectIsa();

// The instruction set every entry point uses: the best the processor
// supports, detected once per process, unless a test has forced another.
// Each job keeps its own constant kernel table per Isa and indexes it with
// this value, so the entry points never test processor flags themselves.
Isa ActiveIsa();

// Whether a long forward `rep movsb` writes memory faster than vector stores
// on this processor, as on AMD family 26 (Zen 5), which writes such copies
// in whole cache lines without reading them first. True only for processors
// where that was measured; a tuning record may then pick a row built on it.
// False off x86-64.
bool StringCopyOutrunsStores();

// Whether the processor and operating system run AVX-512 VL and BW code,
// whose 32 vector registers a few AVX2 rows are also built for. False off
// x86-64.
bool HasAvx512Registers();

// The one of a job's kernel sets (or tuning records) that isa names, for the
// job's KernelsFor(Isa) and TuningFor(Isa) functions: on x86-64 the scalar,
// SSE2 and AVX2 ones, on aarch64 the scalar and NEON ones. A set the build
// lacks gives the scalar one.
#if PIXELPREP_HAS_SSE2
template <typename PerIsa>
const PerIsa& ForIsa(Isa isa, const PerIsa& scalar, const PerIsa& sse2, const PerIsa& avx2) {
  switch (isa) {
    case Isa::kScalar:
      return scalar;
    case Isa::kSse2:
      return sse2;
    case Isa::kAvx2:
      return avx2;
    case Isa::kNeon:
      break;
  }
  return scalar;
}
#endif
#if PIXELPREP_HAS_NEON
template <typename PerIsa>
const PerIsa& ForIsa(Isa isa, const PerIsa& scalar, const PerIsa& neon) {
  return isa == Isa::kNeon ? neon : scalar;
}
#endif

// Test hook, not exported: makes ActiveIsa() return isa from now on, so that
// whole-call tests can run every kernel set. Returns false (and changes
// nothing) when the processor lacks isa.
bool ForceKernelsForTest(Isa isa);

// Undoes ForceKernelsForTest: back to the detected instruction set.
void ResetKernelsForTest();

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_DISPATCH_H_
