// The extraction's kernel table: which row of extract_row.h each instruction
// set runs. The only extraction file that sees both the rows and the
// run-time choice of the set.
#ifndef PIXELPREP_SRC_EXTRACT_EXTRACT_KERNELS_H_
#define PIXELPREP_SRC_EXTRACT_EXTRACT_KERNELS_H_

#include "dispatch.h"
#include "extract/extract_row.h"

namespace pixelprep::detail {

// The color rows come in two kinds: table rows, exact for every call, and
// rows that compute in lanes (null where a set has none), used for a call
// only once its values have been checked (see ColorLanes).
struct ExtractKernels {
  ToGrayRowFn to_gray;
  ToFloatPlanarRowFn to_float_planar;
  ToFloatInterleavedRowFn to_float_interleaved;
  ToFloatInterleavedRowFn to_float_interleaved_reversed;
  ToFloatPlanarLanesRowFn to_float_planar_lanes;
  ToFloatInterleavedLanesRowFn to_float_interleaved_lanes;
  ToFloatInterleavedLanesRowFn to_float_interleaved_reversed_lanes;
};

const ExtractKernels& ExtractKernelsFor(Isa isa);

// Choices that change speed but never values.
struct ExtractTuning {
  // Color outputs of fewer pixels take each value from the rules where it
  // is written: the 3 x 256 table and the check of the lane tiers cost more
  // than they save.
  int32_t direct_pixels;
  // Below this many pixels the table row runs even where a lane row would
  // give its values: the check of the lane tiers converts 256 pixels at
  // every tier it tries.
  int32_t lane_pixels;
};

const ExtractTuning& ExtractTuningFor(Isa isa);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_EXTRACT_EXTRACT_KERNELS_H_
