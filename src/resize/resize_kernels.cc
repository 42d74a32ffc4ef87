#include "resize/resize_kernels.h"

#include "resize/resize_row.h"

namespace pixelprep::detail {

// Where an instruction set has no kernel of its own for a row, its table
// names the best one below it.
const ResizeKernels& ResizeKernelsFor(Isa isa) {
  static constexpr ResizeKernels kScalar = {
      ResizeColumnsRow_C,
      {ResizeRowH_C<int32_t>, ResizeRowH_C<int32_t>, ResizeRowH_C<int32_t>,
       ResizeRowH_C<int32_t>},
      {ResizeRowH_C<int16_t>, ResizeRowH_C<int16_t>, ResizeRowH_C<int16_t>,
       ResizeRowH_C<int16_t>},
      ResizeRowH_C<int16_t>,
      ResizeRowHalf_C,
      ResizeRowHDouble_C,
      ResizeRowHThreeHalves_C,
      ResizeRowBox_C,
      ResizeRowGatherV_C,
      ResizeRowFused_C,
      ResizeRowV_C,
      ResizeRowVNarrow_C,
      ResizeRowVNarrow_C,
      ResizeRowVSource_C,
      ResizeRowHBlended_C,
      false,
      false,
      ResizeRowVSource16_C,
      ResizeRowHDoubleBlended_C,
      ResizeRowGatherVStep_C,
      // The scalar rows of both passes at once are the reference of the SIMD
      // ones: on AMD family 26 model 2 ResizeBilinear's kept rows ran the 2x
      // upscale twice as fast, and ResizeBilinearParallel keeps its rows
      // blended vertically first.
      nullptr,
      nullptr,
      ResizeRowHThreeHalvesFused_C,
      ResizeRowCopy_C};
  static constexpr ResizeKernels kSse2 = {
      ResizeColumnsRow_SSE2,
      {ResizeRowH1_SSE2<int32_t>, ResizeRowH3_SSE2<int32_t>,
       ResizeRowH4_SSE2<int32_t>, ResizeRowH_C<int32_t>},
      {ResizeRowH1_SSE2<int16_t>, ResizeRowH3_SSE2<int16_t>,
       ResizeRowH4_SSE2<int16_t>, ResizeRowH_C<int16_t>},
      ResizeRowH3_SSE2<int16_t>,
      ResizeRowHalf_SSE2,
      nullptr,
      nullptr,
      ResizeRowBox_SSE2,
      ResizeRowGatherV_SSE2,
      ResizeRowFused_C,
      ResizeRowV_SSE2,
      ResizeRowVNarrow_SSE2,
      ResizeRowVNarrow16_SSE2,
      ResizeRowVSource_SSE2,
      ResizeRowHBlended_SSE2,
      false,
      false,
      nullptr,
      nullptr,
      nullptr,
      // On AMD family 26 model 2 the 2x upscale of 640 x 480 took 4.4 ms in
      // ResizeBilinearParallel by rows blended vertically first, 1.0 ms by
      // this row; ResizeBilinear's kept rows (0.65 ms) beat it one row at a
      // time.
      ResizeRowDouble_SSE2,
      nullptr,
      nullptr,
      ResizeRowCopy_C};
  static constexpr ResizeKernels kAvx2 = {
      ResizeColumnsRow_AVX2,
      {ResizeRowH1_SSE2<int32_t>, ResizeRowH3_AVX2<int32_t>,
       ResizeRowH4_AVX2<int32_t>, ResizeRowH_C<int32_t>},
      {ResizeRowH1_SSE2<int16_t>, ResizeRowH3_AVX2<int16_t>,
       ResizeRowH4_AVX2<int16_t>, ResizeRowH_C<int16_t>},
      ResizeRowH3ByteWeights_AVX2,
      ResizeRowHalf_AVX2,
      ResizeRowH3Double_AVX2,
      ResizeRowH3ThreeHalves_AVX2,
      ResizeRowBox_AVX2,
      ResizeRowGatherV_AVX2,
      ResizeRowFused_AVX2,
      ResizeRowV_AVX2,
      ResizeRowVNarrow_AVX2,
      ResizeRowVNarrow16_AVX2,
      ResizeRowVSource_SSE2,
      ResizeRowHBlended_AVX2,
      // On AMD family 26 model 2 the AVX2 three-channel rows made the
      // 2x upscale of ResizeBilinearParallel 20 % faster this way.
      true,
      true,
      ResizeRowVSource16_AVX2,
      ResizeRowH3DoubleBlended_AVX2,
      ResizeRowGatherVStep_AVX2,
      ResizeRowDouble_AVX2,
      ResizeRowsDouble_AVX2,
      ResizeRowH3ThreeHalvesFused_AVX2,
      ResizeRowCopy_AVX2};
  return KernelsForIsa(isa, kScalar, kSse2, kAvx2);
}

}  // namespace pixelprep::detail
