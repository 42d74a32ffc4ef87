#include "stats/stats_kernels.h"

namespace pixelprep::detail {

const StatsKernels& StatsKernelsFor(Isa isa) {
  static const StatsKernels kScalar{SumRow_C, 1, MinMaxRow_C, AddSquaresRow_C,
                                   nullptr, nullptr};
  static const StatsKernels kSse2{SumRow_SSE2, 16, MinMaxRow_SSE2,
                                 AddSquaresRow_SSE2, AddSquareStepsRow_SSE2,
                                 nullptr};
  // The counted deviation row adds one 16-byte table entry per sample, as
  // wide as an entry: AVX2 takes the SSE2 row where the moments do not
  // serve.
  static const StatsKernels kAvx2{SumRow_AVX2, 64, MinMaxRow_AVX2,
                                 AddSquaresRow_AVX2, AddSquareStepsRow_SSE2,
                                 HasAvx512Registers() ? AddSquareMomentsRow_AVX2_EVEX
                                                      : AddSquareMomentsRow_AVX2};
  return KernelsForIsa(isa, kScalar, kSse2, kAvx2);
}

}  // namespace pixelprep::detail
