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
  ResizeRowHalfFn half;
  ResizeRowBoxFn box;
  ResizeRowGatherVFn gather_v;
  ResizeRowVFn v;
  ResizeRowVNarrowFn v_narrow;
  ResizeRowVSourceFn v_source;
  ResizeRowHBlendedFn h_blended;
};

const ResizeKernels& ResizeKernelsFor(Isa isa);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_RESIZE_RESIZE_KERNELS_H_
