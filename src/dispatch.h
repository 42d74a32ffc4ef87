// Run-time choice of the instruction set for the library's kernels.
#ifndef PIXELPREP_SRC_DISPATCH_H_
#define PIXELPREP_SRC_DISPATCH_H_

namespace pixelprep::detail {

// Instruction sets a kernel can be written for. kScalar is the plain C++ row,
// the meaning of the code; kSse2 is the x86-64 baseline.
enum class Isa { kScalar = 0, kSse2 = 1, kAvx2 = 2 };

// Whether this processor (and its operating system) runs code for isa.
bool CpuSupports(Isa isa);

// The instruction set every entry point uses: the best the processor
// supports, detected once per process, unless a test has forced another.
// Each job keeps its own constant kernel table per Isa and indexes it with
// this value, so the entry points never test processor flags themselves.
Isa ActiveIsa();

// Whether a long forward `rep movsb` writes memory faster than vector stores
// on this processor, as on AMD family 26 (Zen 5), which writes such copies
// in whole cache lines without reading them first. True only for processors
// where that was measured; a tuning record may then pick a row built on it.
bool StringCopyOutrunsStores();

// Whether the processor and operating system run AVX-512 VL and BW code,
// whose 32 vector registers a few AVX2 rows are also built for.
bool HasAvx512Registers();

// The one of a job's three kernel sets (or tuning records) that isa names,
// for the job's KernelsFor(Isa) and TuningFor(Isa) functions.
template <typename PerIsa>
const PerIsa& ForIsa(Isa isa, const PerIsa& scalar, const PerIsa& sse2,
                     const PerIsa& avx2) {
  switch (isa) {
    case Isa::kScalar:
      return scalar;
    case Isa::kSse2:
      return sse2;
    case Isa::kAvx2:
      return avx2;
  }
  return scalar;
}

// Test hook, not exported: makes ActiveIsa() return isa from now on, so that
// whole-call tests can run every kernel set. Returns false (and changes
// nothing) when the processor lacks isa.
bool ForceKernelsForTest(Isa isa);

// Undoes ForceKernelsForTest: back to the detected instruction set.
void ResetKernelsForTest();

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_DISPATCH_H_
