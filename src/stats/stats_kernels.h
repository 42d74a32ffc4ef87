// The statistics' kernel table: one set of rows per instruction set, picked
// by the processor the library runs on.
#ifndef PIXELPREP_SRC_STATS_STATS_KERNELS_H_
#define PIXELPREP_SRC_STATS_STATS_KERNELS_H_

#include "dispatch.h"
#include "stats/stats_row.h"

namespace pixelprep::detail {

struct StatsKernels {
  SumRowFn sum_row;
  int sum_group;  // pixels per step of sum_row
  MinMaxRowFn min_max_row;
  AddSquaresRowFn add_squares_row;
  // Counted runs of the deviation sums; none in the scalar set, which takes
  // the additions one by one as the literal loop does.
  AddSquareStepsRowFn add_square_steps_row;
  // The same runs from the bytes' moments where the steps allow; none
  // where the table row is as fast.
  AddSquareMomentsRowFn add_square_moments_row;
};

const StatsKernels& StatsKernelsFor(Isa isa);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_STATS_STATS_KERNELS_H_
