// The statistics' kernel table: one set of rows per instruction set, picked
// by the processor the library runs on, and the tuning that says which of
// them a call takes.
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
  AddSquareStepsRowFn add_square_steps_row;
  AddSquareMomentsRowFn add_square_moments_row;
};

// Choices among rows that give the same sums and differ only in speed.
struct StatsTuning {
  // The deviation sums by counted runs of table steps (add_square_steps_row);
  // otherwise one addition at a time, as the literal loop does.
  bool counted_steps;
  // Those runs from the bytes' moments (add_square_moments_row) where the
  // steps allow; otherwise from the table rows alone.
  bool moment_runs;
  // The table holds the moments row compiled for AVX-512's 32 vector
  // registers (see HasAvx512Registers).
  bool moments_in_avx512_registers;
  // Below this many pixels the deviation sums are the literal additions of
  // squares computed per pixel (DirectSquareSums): the tables and the
  // planned runs cost more than they save.
  int direct_pixels;
};

// Chosen once per process from the processor.
const StatsTuning& StatsTuningFor(Isa isa);

// The instruction set's rows, with its tuning applied.
const StatsKernels& StatsKernelsFor(Isa isa);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_STATS_STATS_KERNELS_H_
