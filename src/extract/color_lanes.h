// The choice, per call, between a color output's table row and its lane
// row: the lane row is used only when it reproduces every one of the
// 3 x 256 values the table holds, at the cheapest tiers that do.
#ifndef PIXELPREP_SRC_EXTRACT_COLOR_LANES_H_
#define PIXELPREP_SRC_EXTRACT_COLOR_LANES_H_

#include "extract/extract_kernels.h"
#include "pixelprep.h"

namespace pixelprep::detail {

// One of the three color outputs: the table row and, where the set has
// one, the lane row that writes the same values.
struct ColorRows {
  enum Kind { kPlanar, kInterleaved, kReversed } kind;
  ToFloatPlanarRowFn planar;
  ToFloatInterleavedRowFn interleaved;
  ToFloatPlanarLanesRowFn planar_lanes;
  ToFloatInterleavedLanesRowFn interleaved_lanes;
  bool has_lanes() const { return planar_lanes || interleaved_lanes; }
};

// The rows of the output that params' layout and order ask for.
ColorRows ColorRowsFor(const ExtractKernels& kernels, const ExtractParams& params);

// Settles the cheapest tiers of lanes' stages that are not kNone (the
// caller passes them as kReciprocal) with which the lane row writes every
// value of table with its bits, or returns false: then only the table row
// is exact. Non-finite values or constants always take the table: which NaN
// a fused operation passes on depends on the instruction form, not on the
// literal operations.
bool ChooseQuotients(const ColorRows& rows, const float* table, ColorLanes& lanes);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_EXTRACT_COLOR_LANES_H_
