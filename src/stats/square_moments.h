// Whole rounding steps per byte (see square_steps.h) as a few sums of the
// bytes' powers. Where the difference of a byte to its centre is exact, or
// rounded alike across a range of bytes, the square it adds is (x 2^s - c)^2
// in units of the finest square bit, a quadratic in the byte x whose
// constant c changes only where the rounding of the difference changes;
// rounded to a coarser step, the same holds while the residues below that
// step stay constant. So a table of steps is often, exactly,
//   2 f(x) = a x^2 + b x + c + sum over thresholds t_k <= x of (b_k x + c_k),
// and a run's total is a sum over the run's bytes, their squares, and for
// each threshold the count and sum of the bytes at or above it. Every form
// here is checked against all 256 entries before it is used.
#ifndef PIXELPREP_SRC_STATS_SQUARE_MOMENTS_H_
#define PIXELPREP_SRC_STATS_SQUARE_MOMENTS_H_

#include <cstdint>

#include "stats/stats_row.h"

namespace pixelprep::detail {

struct PiecewiseQuadratic {
  __int128 a = 0, b = 0, c = 0;
  int cuts = 0;
  int at[kMaxMomentCuts] = {256, 256};  // thresholds
  __int128 cut_b[kMaxMomentCuts] = {0, 0}, cut_c[kMaxMomentCuts] = {0, 0};
};

// Writes f in the form above, given as twice its values (0 <= 2 f < 2^62:
// a value half way between two step counts, a tie, is odd), with at most
// max_cuts thresholds; false where it has no such form, or none with
// thresholds from 3 on and two or more apart (as the differences' rounding
// gives them), which is all the fit looks for.
bool FitPiecewiseQuadratic(const int64_t twice[256], int max_cuts, PiecewiseQuadratic* p);

// The index of threshold `at` in p, added with no coefficients of its own
// where p does not have it; -1 where p has no room for it.
int CutAt(PiecewiseQuadratic* p, int at);

// Twice the total of f over samples with the given sums: sum of bytes,
// of squares, their number, and per threshold k the count and sum of the
// bytes at or above it (in the order of p's thresholds).
__int128 TwiceTotal(const PiecewiseQuadratic& p, uint64_t sum, uint64_t squares, uint64_t samples,
                    const uint64_t cut_count[], const uint64_t cut_sum[]);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_STATS_SQUARE_MOMENTS_H_
