#include "stats/stats_kernels.h"

namespace pixelprep::detail {

const StatsKernels& StatsKernelsFor(Isa isa) {
  // The scalar deviation row is already SSE2 code: x86-64 does its scalar
  // floating point in SSE2 registers, and the sums are one chain per pixel.
  static const StatsKernels kScalar{SumRow_C, 1, StdRow_C, MinMaxRow_C};
  static const StatsKernels kSse2{SumRow_SSE2, 16, StdRow_C, MinMaxRow_SSE2};
  static const StatsKernels kAvx2{SumRow_AVX2, 64, StdRow_AVX2,
                                  MinMaxRow_AVX2};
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
