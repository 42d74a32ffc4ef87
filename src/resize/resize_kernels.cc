#include "resize/resize_kernels.h"

namespace pixelprep::detail {

const ResizeKernels& ResizeKernelsFor(Isa isa) {
  static constexpr ResizeKernels kScalar = {
      ResizeColumnsRow_C, ResizeRowH_C, ResizeRowH_C,
      ResizeRowH_C,       ResizeRowH_C, ResizeRowV_C};
  switch (isa) {
    case Isa::kScalar:
    case Isa::kSse2:
    case Isa::kAvx2:
      break;
  }
  return kScalar;
}

}  // namespace pixelprep::detail
