#include "stats/stats_kernels.h"

namespace pixelprep::detail {
namespace {

// Each set starts from the one below it and names the rows it has of its own.
constexpr StatsKernels Scalar() {
  StatsKernels k{};
  k.sum_row = SumRow_C;
  k.sum_group = 1;
  k.min_max_row = MinMaxRow_C;
  k.add_squares_row = AddSquaresRow_C;
  k.add_square_steps_row = AddSquareStepsRow_C;
  k.add_square_moments_row = AddSquareMomentsRow_C;
  return k;
}

#if PIXELPREP_HAS_SSE2
constexpr StatsKernels Sse2() {
  StatsKernels k = Scalar();
  k.sum_row = SumRow_SSE2;
  k.sum_group = 16;
  k.min_max_row = MinMaxRow_SSE2;
  k.add_squares_row = AddSquaresRow_SSE2;
  k.add_square_steps_row = AddSquareStepsRow_SSE2;
  return k;
}

// The counted deviation row adds one 16-byte table entry per sample, as
// wide as an entry: AVX2 keeps the SSE2 row, and takes the moments where
// they serve.
constexpr StatsKernels Avx2() {
  StatsKernels k = Sse2();
  k.sum_row = SumRow_AVX2;
  k.sum_group = 64;
  k.min_max_row = MinMaxRow_AVX2;
  k.add_squares_row = AddSquaresRow_AVX2;
  k.add_square_moments_row = AddSquareMomentsRow_AVX2;
  return k;
}

StatsKernels Avx2Tuned(const StatsTuning& tuning) {
  StatsKernels k = Avx2();
  if (tuning.moments_in_avx512_registers) {
    k.add_square_moments_row = AddSquareMomentsRow_AVX2_EVEX;
  }
  return k;
}
#endif

}  // namespace

// The scalar set is the literal loop; SSE2 has no moments row faster than
// its table row. The literal additions beat each set's tables and runs up to
// where their set-up is repaid (docs/performance.md).
const StatsTuning& StatsTuningFor(Isa isa) {
  static constexpr StatsTuning kScalar = {false, false, false, 1536};
#if PIXELPREP_HAS_SSE2
  static constexpr StatsTuning kSse2 = {true, false, false, 2048};
  static const StatsTuning kAvx2 = {true, true, HasAvx512Registers(), 4608};
  return ForIsa(isa, kScalar, kSse2, kAvx2);
#else
  return ForIsa(isa, kScalar, kScalar);
#endif
}

const StatsKernels& StatsKernelsFor(Isa isa) {
  static constexpr StatsKernels kScalar = Scalar();
#if PIXELPREP_HAS_SSE2
  static constexpr StatsKernels kSse2 = Sse2();
  static const StatsKernels kAvx2 = Avx2Tuned(StatsTuningFor(Isa::kAvx2));
  return ForIsa(isa, kScalar, kSse2, kAvx2);
#else
  // NEON has no statistics rows of its own yet: it runs the scalar ones.
  return ForIsa(isa, kScalar, kScalar);
#endif
}

}  // namespace pixelprep::detail
