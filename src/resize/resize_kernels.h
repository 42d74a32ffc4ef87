// The table of the resize's row kernels per instruction set, and the tuning
// that says which steps a call takes with them: the one place that sees the
// rows of every instruction set and the run-time choice among them.
#ifndef PIXELPREP_SRC_RESIZE_RESIZE_KERNELS_H_
#define PIXELPREP_SRC_RESIZE_RESIZE_KERNELS_H_

#include <cstdint>

#include "dispatch.h"
#include "resize/resize_row.h"

namespace pixelprep::detail {

// Horizontal kernels by channel count: 1, 3 and 4 have their own.
template <typename Sample>
struct HorizontalKernels {
  ResizeRowHFn<Sample> h1, h3, h4, h_any;

  ResizeRowHFn<Sample> For(int32_t channels) const {
    switch (channels) {
      case 1:
        return h1;
      case 3:
        return h3;
      case 4:
        return h4;
      default:
        return h_any;
    }
  }
};

struct ResizeKernels {
  ResizeColumnsRowFn columns;
  HorizontalKernels<int32_t> wide;
  HorizontalKernels<int16_t> narrow;
  // Three channels through a narrow table of weights below 128 (t >= 5).
  ResizeRowHFn<int16_t> narrow_h3_byte_weights;
  ResizeRowHalfFn half;
  // Three channels at the exact column ratios of ColumnPairPattern, without
  // a table.
  ResizeRowHPatternFn double_h3;
  ResizeRowHPatternFn three_halves_h3;
  ResizeRowBoxFn box;
  // The box rows of the other even integer ratios on both axes.
  ResizeRowBoxStepFn box_step;
  ResizeRowGatherFn gather;
  // The columns of a gathered blend that read the source's own columns.
  ResizeRowVSourceBytesFn v_source_bytes;
  ResizeRowGatherVFn gather_v;
  ResizeRowFusedFn fused;
  ResizeRowVFn v;
  ResizeRowVNarrowFn v_narrow;
  ResizeRowVNarrowFn v_narrow16;
  ResizeRowVSourceFn v_source;
  ResizeRowHBlendedFn h_blended;
  // Rows at the 2x column ratio, three channels, blended vertically first
  // in 16 bits, then one pattern pass.
  ResizeRowVSource16Fn v_source16;
  ResizeRowHPatternBlendedFn double_blended_h3;
  // Rows gathered at an odd integer column ratio, without a table.
  ResizeRowGatherVStepFn gather_v_step;
  // Rows at the 2x column ratio, three channels, both passes at once: one
  // at a time, or two rows of the same source rows at a time.
  ResizeRowDoubleFn double_row;
  ResizeRowsDoubleFn double_rows;
  // Rows at 3:2 on both axes, three channels, both passes at once.
  ResizeRowHPatternFusedFn three_halves_fused_h3;
  ResizeRowCopyFn copy;
};

// Which of the steps that write the same bytes a call takes with an
// instruction set's rows: the fastest measured on each (docs/performance.md).
struct ResizeTuning {
  // Three channels at the 2x and 3:2 column ratios through the pattern rows
  // (double_h3, three_halves_h3, and ResizeBilinearParallel's
  // double_blended_h3 and three_halves_fused_h3) instead of the table's.
  bool pattern_h3;
  // ResizeBilinearParallel's gathered rows at an odd integer column ratio
  // through gather_v_step instead of a table.
  bool gather_by_step;
  // ResizeBilinearParallel's rows at the 2x column ratio, three channels,
  // by double_row.
  bool double_row;
  // ResizeBilinear's rows at the 2x column ratio, three channels, by
  // double_rows, two of the same source rows at a time (a row without such a
  // partner by double_row), instead of its kept horizontal rows.
  bool double_rows;
  // Two horizontal rows of three channels instead of blending the source
  // rows first and one horizontal pass over the blend.
  bool h3_before_vertical;
  // `fused` instead of two horizontal rows and a blend, three channels,
  // where no row is kept for the next.
  bool fuses_h3;
  // Four channels at even integer ratios above 2:1 on both axes by
  // box_step instead of two horizontal rows and their blend.
  bool box_by_step;
  // Two horizontal rows of one channel instead of blending the source rows
  // first and one horizontal pass over the blend.
  bool h1_before_vertical;
};

const ResizeKernels& ResizeKernelsFor(Isa isa);
const ResizeTuning& ResizeTuningFor(Isa isa);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_RESIZE_RESIZE_KERNELS_H_
