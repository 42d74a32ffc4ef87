// The region operations' kernel table: one set of rows per instruction set,
// picked by the processor the library runs on.
#ifndef PIXELPREP_SRC_REGION_REGION_KERNELS_H_
#define PIXELPREP_SRC_REGION_REGION_KERNELS_H_

#include "dispatch.h"
#include "region/region_row.h"

namespace pixelprep::detail {

struct RegionKernels {
  FillRowFn fill_row;
};

const RegionKernels& RegionKernelsFor(Isa isa);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_REGION_REGION_KERNELS_H_
