#include "extract/extract_kernels.h"

namespace pixelprep::detail {

const ExtractKernels& ExtractKernelsFor(Isa isa) {
  static constexpr ExtractKernels kScalar = {
      ToGrayRow_C,       ToFloatPlanarRow_C, ToFloatInterleavedRow_C,
      ToFloatInterleavedReversedRow_C, nullptr, nullptr, nullptr};
  static constexpr ExtractKernels kSse2 = {
      ToGrayRow_SSE2,    ToFloatPlanarRow_SSE2, ToFloatInterleavedRow_SSE2,
      ToFloatInterleavedReversedRow_SSE2, nullptr, nullptr, nullptr};
  // AVX2 has no faster table look-up than the SSE2 rows' scalar loads (its
  // gathers are slower), so its table rows are those; its lane rows compute
  // the values instead, at a fraction of the loads.
  static constexpr ExtractKernels kAvx2 = {
      ToGrayRow_AVX2,
      ToFloatPlanarRow_SSE2,
      ToFloatInterleavedRow_SSE2,
      ToFloatInterleavedReversedRow_SSE2,
      ToFloatPlanarLanesRow_AVX2,
      ToFloatInterleavedLanesRow_AVX2,
      ToFloatInterleavedReversedLanesRow_AVX2};
  return KernelsForIsa(isa, kScalar, kSse2, kAvx2);
}

}  // namespace pixelprep::detail
