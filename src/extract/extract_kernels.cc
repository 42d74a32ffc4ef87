#include "extract/extract_row.h"

namespace pixelprep::detail {

const ExtractKernels& ExtractKernelsFor(Isa isa) {
  static constexpr ExtractKernels kScalar = {ToGrayRow_C, ToFloatPlanarRow_C,
                                             ToFloatInterleavedRow_C,
                                             ToFloatInterleavedReversedRow_C};
  static constexpr ExtractKernels kSse2 = {
      ToGrayRow_SSE2, ToFloatPlanarRow_SSE2, ToFloatInterleavedRow_SSE2,
      ToFloatInterleavedReversedRow_SSE2};
  static constexpr ExtractKernels kAvx2 = {
      ToGrayRow_AVX2, ToFloatPlanarRow_AVX2, ToFloatInterleavedRow_AVX2,
      ToFloatInterleavedReversedRow_AVX2};
  switch (isa) {
    case Isa::kScalar:
      return kScalar;
    case Isa::kSse2:
      return kSse2;
    case Isa::kAvx2:
      return kAvx2;
  }
  return kScalar;
}

}  // namespace pixelprep::detail
