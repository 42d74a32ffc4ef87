// The extraction's kernel table: which row of extract_row.h each instruction
// set runs. The only extraction file that sees both the rows and the
// run-time choice of the set.
#ifndef PIXELPREP_SRC_EXTRACT_EXTRACT_KERNELS_H_
#define PIXELPREP_SRC_EXTRACT_EXTRACT_KERNELS_H_

#include "dispatch.h"
#include "extract/extract_row.h"

namespace pixelprep::detail {

struct ExtractKernels {
  ToGrayRowFn to_gray;
  ToFloatPlanarRowFn to_float_planar;
  ToFloatInterleavedRowFn to_float_interleaved;
  ToFloatInterleavedRowFn to_float_interleaved_reversed;
};

const ExtractKernels& ExtractKernelsFor(Isa isa);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_EXTRACT_EXTRACT_KERNELS_H_
