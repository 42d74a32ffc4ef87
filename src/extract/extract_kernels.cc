#include "extract/extract_kernels.h"

namespace pixelprep::detail {
namespace {

// Each set starts from the one below it and names the rows it has of its own.
constexpr ExtractKernels Scalar() {
  ExtractKernels k{};
  k.to_gray = ToGrayRow_C;
  k.to_float_planar = ToFloatPlanarRow_C;
  k.to_float_interleaved = ToFloatInterleavedRow_C;
  k.to_float_interleaved_reversed = ToFloatInterleavedReversedRow_C;
  return k;
}

#if PIXELPREP_HAS_SSE2
constexpr ExtractKernels Sse2() {
  ExtractKernels k = Scalar();
  k.to_gray = ToGrayRow_SSE2;
  k.to_float_planar = ToFloatPlanarRow_SSE2;
  k.to_float_interleaved = ToFloatInterleavedRow_SSE2;
  k.to_float_interleaved_reversed = ToFloatInterleavedReversedRow_SSE2;
  return k;
}

// AVX2 has no faster table look-up than the SSE2 rows' scalar loads (its
// gathers are slower), so its table rows are those; its lane rows compute
// the values instead, at a fraction of the loads.
constexpr ExtractKernels Avx2() {
  ExtractKernels k = Sse2();
  k.to_gray = ToGrayRow_AVX2;
  k.to_float_planar_lanes = ToFloatPlanarLanesRow_AVX2;
  k.to_float_interleaved_lanes = ToFloatInterleavedLanesRow_AVX2;
  k.to_float_interleaved_reversed_lanes = ToFloatInterleavedReversedLanesRow_AVX2;
  return k;
}
#endif

#if PIXELPREP_HAS_NEON
// NEON's color rows are the scalar table rows (look-ups gathered into
// vectors model slower, docs/performance.md), and it has no lane rows: their
// quotient tiers rest on FMA's corrected quotient, proven for AVX2's code
// alone.
constexpr ExtractKernels Neon() {
  ExtractKernels k = Scalar();
  k.to_gray = ToGrayRow_NEON;
  return k;
}
#endif

}  // namespace

const ExtractKernels& ExtractKernelsFor(Isa isa) {
  static constexpr ExtractKernels kScalar = Scalar();
#if PIXELPREP_HAS_SSE2
  static constexpr ExtractKernels kSse2 = Sse2();
  static constexpr ExtractKernels kAvx2 = Avx2();
  return ForIsa(isa, kScalar, kSse2, kAvx2);
#else
  static constexpr ExtractKernels kNeon = Neon();
  return ForIsa(isa, kScalar, kNeon);
#endif
}

// Where the direct values, the table row and the check of the lane tiers
// pay off, measured on each set (docs/performance.md); only AVX2 has lane
// rows. NEON, unmeasured, takes the scalar set's record.
const ExtractTuning& ExtractTuningFor(Isa isa) {
  static constexpr ExtractTuning kScalar = {48, 0};
#if PIXELPREP_HAS_SSE2
  static constexpr ExtractTuning kSse2 = {48, 0};
  static constexpr ExtractTuning kAvx2 = {48, 768};
  return ForIsa(isa, kScalar, kSse2, kAvx2);
#else
  return ForIsa(isa, kScalar, kScalar);
#endif
}

}  // namespace pixelprep::detail
