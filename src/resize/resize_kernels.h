// The table of the resize's row kernels per instruction set: the one place
// that sees the rows of every instruction set and the run-time choice among
// them.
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
  // a table; null where the table's rows are faster.
  ResizeRowHPatternFn double_h3;
  ResizeRowHPatternFn three_halves_h3;
  ResizeRowBoxFn box;
  ResizeRowGatherVFn gather_v;
  ResizeRowFusedFn fused;
  ResizeRowVFn v;
  ResizeRowVNarrowFn v_narrow;
  ResizeRowVNarrowFn v_narrow16;
  ResizeRowVSourceFn v_source;
  ResizeRowHBlendedFn h_blended;
  // Whether two horizontal rows of three channels cost less than blending the
  // source rows first and one horizontal pass over the blend.
  bool h3_before_vertical;
  // Whether `fused` beats two horizontal rows and a blend on three channels
  // where no row is kept for the next.
  bool fuses_h3;
  // Rows of ResizeBilinearParallel at the 2x column ratio, three channels,
  // blended vertically first in 16 bits; null where two pattern rows are
  // faster.
  ResizeRowVSource16Fn v_source16;
  ResizeRowHPatternBlendedFn double_blended_h3;
  // Rows of ResizeBilinearParallel gathered at an odd integer column ratio,
  // without a table; null where the table's row is faster.
  ResizeRowGatherVStepFn gather_v_step;
  // Rows at the 2x column ratio, three channels, both passes at once: one
  // at a time for ResizeBilinearParallel, null where its other steps are
  // faster; two rows of the same source rows at a time for ResizeBilinear
  // (which takes double_row for a row without such a partner), null where
  // its kept rows are faster.
  ResizeRowDoubleFn double_row;
  ResizeRowsDoubleFn double_rows;
  // Rows of ResizeBilinearParallel at 3:2 on both axes, three channels, both
  // passes at once; null where two pattern rows and a blend are faster.
  ResizeRowHPatternFusedFn three_halves_fused_h3;
  ResizeRowCopyFn copy;
};

const ResizeKernels& ResizeKernelsFor(Isa isa);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_RESIZE_RESIZE_KERNELS_H_
