#include "resize/resize_kernels.h"

#include "resize/resize_row.h"

namespace pixelprep::detail {
namespace {

template <typename Sample>
constexpr HorizontalKernels<Sample> ScalarHorizontal() {
  return {ResizeRowH_C<Sample>, ResizeRowH_C<Sample>, ResizeRowH_C<Sample>, ResizeRowH_C<Sample>};
}

// Each set starts from the one below it and names the rows it has of its
// own; where it has none, the row below serves.
constexpr ResizeKernels Scalar() {
  ResizeKernels k{};
  k.columns = ResizeColumnsRow_C;
  k.wide = ScalarHorizontal<int32_t>();
  k.narrow = ScalarHorizontal<int16_t>();
  k.narrow_h3_byte_weights = ResizeRowH_C<int16_t>;
  k.half = ResizeRowHalf_C;
  k.double_h3 = ResizeRowHDouble_C;
  k.three_halves_h3 = ResizeRowHThreeHalves_C;
  k.box = ResizeRowBox_C;
  k.box_step = ResizeRowBoxStep_C;
  k.gather = ResizeRowGather_C;
  k.v_source_bytes = ResizeRowVSourceBytes_C;
  k.gather_v = ResizeRowGatherV_C;
  k.fused = ResizeRowFused_C;
  k.v = ResizeRowV_C;
  k.v_narrow = ResizeRowVNarrow_C;
  k.v_narrow16 = ResizeRowVNarrow_C;
  k.v_source = ResizeRowVSource_C;
  k.h_blended = ResizeRowHBlended_C;
  k.v_source16 = ResizeRowVSource16_C;
  k.double_blended_h3 = ResizeRowHDoubleBlended_C;
  k.gather_v_step = ResizeRowGatherVStep_C;
  k.double_row = ResizeRowDouble_C;
  k.double_rows = ResizeRowsDouble_C;
  k.three_halves_fused_h3 = ResizeRowHThreeHalvesFused_C;
  k.copy = ResizeRowCopy_C;
  return k;
}

#if PIXELPREP_HAS_SSE2
constexpr ResizeKernels Sse2() {
  ResizeKernels k = Scalar();
  k.columns = ResizeColumnsRow_SSE2;
  k.wide.h1 = ResizeRowH1_SSE2<int32_t>;
  k.wide.h3 = ResizeRowH3_SSE2<int32_t>;
  k.wide.h4 = ResizeRowH4_SSE2<int32_t>;
  k.narrow.h1 = ResizeRowH1_SSE2<int16_t>;
  k.narrow.h3 = ResizeRowH3_SSE2<int16_t>;
  k.narrow.h4 = ResizeRowH4_SSE2<int16_t>;
  k.narrow_h3_byte_weights = ResizeRowH3_SSE2<int16_t>;
  k.half = ResizeRowHalf_SSE2;
  k.box = ResizeRowBox_SSE2;
  k.box_step = ResizeRowBoxStep_SSE2;
  k.gather = ResizeRowGather_SSE2;
  k.v_source_bytes = ResizeRowVSourceBytes_SSE2;
  k.gather_v = ResizeRowGatherV_SSE2;
  k.v = ResizeRowV_SSE2;
  k.v_narrow = ResizeRowVNarrow_SSE2;
  k.v_narrow16 = ResizeRowVNarrow16_SSE2;
  k.v_source = ResizeRowVSource_SSE2;
  k.h_blended = ResizeRowHBlended_SSE2;
  k.double_row = ResizeRowDouble_SSE2;
  return k;
}

// The source blend stays SSE2's.
constexpr ResizeKernels Avx2() {
  ResizeKernels k = Sse2();
  k.columns = ResizeColumnsRow_AVX2;
  k.wide.h1 = ResizeRowH1_AVX2<int32_t>;
  k.wide.h3 = ResizeRowH3_AVX2<int32_t>;
  k.wide.h4 = ResizeRowH4_AVX2<int32_t>;
  k.narrow.h1 = ResizeRowH1_AVX2<int16_t>;
  k.narrow.h3 = ResizeRowH3_AVX2<int16_t>;
  k.narrow.h4 = ResizeRowH4_AVX2<int16_t>;
  k.narrow_h3_byte_weights = ResizeRowH3ByteWeights_AVX2;
  k.half = ResizeRowHalf_AVX2;
  k.double_h3 = ResizeRowH3Double_AVX2;
  k.three_halves_h3 = ResizeRowH3ThreeHalves_AVX2;
  k.box = ResizeRowBox_AVX2;
  k.box_step = ResizeRowBoxStep_AVX2;
  k.gather_v = ResizeRowGatherV_AVX2;
  k.v_source_bytes = ResizeRowVSourceBytes_AVX2;
  k.fused = ResizeRowFused_AVX2;
  k.v = ResizeRowV_AVX2;
  k.v_narrow = ResizeRowVNarrow_AVX2;
  k.v_narrow16 = ResizeRowVNarrow16_AVX2;
  k.h_blended = ResizeRowHBlended_AVX2;
  k.v_source16 = ResizeRowVSource16_AVX2;
  k.double_blended_h3 = ResizeRowH3DoubleBlended_AVX2;
  k.gather_v_step = ResizeRowGatherVStep_AVX2;
  k.double_row = ResizeRowDouble_AVX2;
  k.double_rows = ResizeRowsDouble_AVX2;
  k.three_halves_fused_h3 = ResizeRowH3ThreeHalvesFused_AVX2;
  k.copy = ResizeRowCopy_AVX2;
  return k;
}
#endif

#if PIXELPREP_HAS_NEON
constexpr ResizeKernels Neon() {
  ResizeKernels k = Scalar();
  k.wide.h3 = ResizeRowH34_NEON<int32_t>;
  k.wide.h4 = ResizeRowH34_NEON<int32_t>;
  k.narrow.h3 = ResizeRowH34_NEON<int16_t>;
  k.narrow.h4 = ResizeRowH34_NEON<int16_t>;
  k.narrow_h3_byte_weights = ResizeRowH34_NEON<int16_t>;
  k.half = ResizeRowHalf_NEON;
  k.box = ResizeRowBox_NEON;
  k.v = ResizeRowV_NEON;
  k.v_narrow = ResizeRowVNarrow_NEON;
  k.v_narrow16 = ResizeRowVNarrow16_NEON;
  k.v_source = ResizeRowVSource_NEON;
  k.v_source16 = ResizeRowVSource16_NEON;
  return k;
}
#endif

}  // namespace

const ResizeKernels& ResizeKernelsFor(Isa isa) {
  static constexpr ResizeKernels kScalar = Scalar();
#if PIXELPREP_HAS_SSE2
  static constexpr ResizeKernels kSse2 = Sse2();
  static constexpr ResizeKernels kAvx2 = Avx2();
  return ForIsa(isa, kScalar, kSse2, kAvx2);
#else
  static constexpr ResizeKernels kNeon = Neon();
  return ForIsa(isa, kScalar, kNeon);
#endif
}

// The scalar set takes every step that has a row of its own but the rows of
// both passes at once, whose SIMD twins it is the reference of: its kept
// rows are faster. SSE2 has no pattern or stepped rows faster than its table
// rows, but its 2x row and its four-channel box by steps beat the rows
// blended vertically first and the horizontal rows. AVX2 takes every step.
// The scalar set keeps its rows for the box by steps, the reference of the
// vector ones.
const ResizeTuning& ResizeTuningFor(Isa isa) {
  static constexpr ResizeTuning kScalar = {true, true, false, false, false, false, false, false};
#if PIXELPREP_HAS_SSE2
  static constexpr ResizeTuning kSse2 = {false, false, true, false, false, false, true, false};
  static constexpr ResizeTuning kAvx2 = {true, true, true, true, true, true, true, true};
  return ForIsa(isa, kScalar, kSse2, kAvx2);
#else
  static constexpr ResizeTuning kNeon = kScalar;
  return ForIsa(isa, kScalar, kNeon);
#endif
}

}  // namespace pixelprep::detail
