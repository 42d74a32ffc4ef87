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

// Which build of a row an instruction set's table holds where builds that
// write the same bytes differ only in speed on particular processors.
struct RegionTuning {
  // The fill row as a forward `rep movsb` (see StringCopyOutrunsStores).
  bool string_copy_fill;
};

// Chosen once per process from the processor.
const RegionTuning& RegionTuningFor(Isa isa);

// The instruction set's rows, with its tuning applied.
const RegionKernels& RegionKernelsFor(Isa isa);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_REGION_REGION_KERNELS_H_
