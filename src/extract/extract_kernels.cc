#include "extract/extract_kernels.h"

namespace pixelprep::detail {

const ExtractKernels& ExtractKernelsFor(Isa isa) {
  static constexpr ExtractKernels kScalar = {ToGrayRow_C, ToFloatPlanarRow_C,
                                             ToFloatInterleavedRow_C,
                                             ToFloatInterleavedReversedRow_C};
  static constexpr ExtractKernels kSse2 = {
      ToGrayRow_SSE2, ToFloatPlanarRow_SSE2, ToFloatInterleavedRow_SSE2,
      ToFloatInterleavedReversedRow_SSE2};
  // The color kernels are table look-ups, bound by the loads, and AVX2 has
  // no faster look-up: its gathers took twice the time of the SSE2 kernels'
  // scalar loads on AMD Zen, and wider stores gained nothing. So the AVX2
  // set keeps the SSE2 color kernels.
  static constexpr ExtractKernels kAvx2 = {
      ToGrayRow_AVX2, ToFloatPlanarRow_SSE2, ToFloatInterleavedRow_SSE2,
      ToFloatInterleavedReversedRow_SSE2};
  return KernelsForIsa(isa, kScalar, kSse2, kAvx2);
}

}  // namespace pixelprep::detail
