#include "stats/stats_kernels.h"

namespace pixelprep::detail {

const StatsKernels& StatsKernelsFor(Isa isa) {
  static const StatsKernels kScalar{SumRow_C, 1, MinMaxRow_C};
  static const StatsKernels kSse2{SumRow_SSE2, 16, MinMaxRow_SSE2};
  static const StatsKernels kAvx2{SumRow_AVX2, 64, MinMaxRow_AVX2};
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
