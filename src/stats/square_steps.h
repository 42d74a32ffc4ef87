// The deviation sums taken in whole rounding steps. While an accumulator
// stays in one binade [2^e, 2^(e+1)), its values are the multiples of one
// step u, and adding an addend a rounds to the sum plus a rounded to a
// multiple of u: a fixed number of steps for each addend, unless a lies
// exactly half way between two multiples (then the sum's parity decides).
// Where, for every byte value, the steps a byte adds to each accumulator are
// such a fixed number, a run of pixels adds the sum of per-byte step counts,
// integers that can be added in any order: the same bits as the literal
// chain of additions, without its latency. A byte at exactly half a step is
// marked in its count; a run that meets one is dropped and taken literally.
#ifndef PIXELPREP_SRC_STATS_SQUARE_STEPS_H_
#define PIXELPREP_SRC_STATS_SQUARE_STEPS_H_

#include <cstdint>

#include "stats/square_moments.h"
#include "stats/stats_row.h"

namespace pixelprep::detail {

// 2^e for e in the normal range, from its bits.
double Pow2(int e);

// Pixels (at most 2^40) that keep a sum in its binade [2^e, 2^(e+1)) when
// each adds at most max_addend, rounded by at most one step; the margin
// covers the rounding of this bound. 0 where not even one fits, and for a
// NaN bound.
int64_t PixelsWithinBinade(double sum, int e, double step, double max_addend);

class SquareStepPlanner {
 public:
  // The plain squares of squares (blue and green own squares, every gray
  // square), which must outlive the planner; red's are computed here from
  // its centre, since the table's red entries are refilled for other runs.
  // With moments, runs may also be counted from sums of the bytes' powers
  // (AddSquareMomentsRowFn) where the steps take that form.
  SquareStepPlanner(float mean_red, const SquareTables& squares, bool moments);

  struct Run {
    int64_t pixels = 0;    // 0: none
    bool moments = false;  // counted from moments (cuts()), else from tables()
    bool reached = false;  // longer than the largest squares' bound allows
  };

  // How many of the next `left` pixels may be counted from sums on with the
  // tables (filled for the accumulators' binades): none where some
  // accumulator has no binade (zero, subnormal, not finite), a pixel's gray
  // steps are not a sum of per-byte counts, or a run in these binades met a
  // tie. No more pixels than keep every accumulator in its binade.
  Run Plan(const SquareSums& sums, int64_t left);

  const SquareStepTables& tables() const { return tables_; }
  const MomentCuts& cuts() const { return cuts_; }

  // Adds `pixels` counted pixels, whose table entries summed to steps
  // (blue, green, red, gray), to sums; false (sums untouched, and no more
  // runs until a binade changes) where the run met a byte whose addition
  // is a tie, which the literal additions must take.
  bool Commit(const int64_t steps[4], int64_t pixels, SquareSums* sums);
  // The same for the first `pixels` pixels of a run counted from their
  // moments; false (sums untouched) where a sum left its binade, after
  // which the next run keeps within the bounds of the largest squares.
  bool CommitMoments(const SquareMoments& m, int64_t pixels, SquareSums* sums);

 private:
  // Fills the own counts of channel c (blue, green, red) for the binade
  // 2^e of its sum, marking the ties.
  void BuildOwn(int c, int e);
  // Fills the gray counts for the binade 2^e of the gray sum; false where a
  // pixel's gray steps are not a sum of per-byte counts.
  bool BuildGray(int e);
  // The moment form of channel c's own steps (blue or green) in the binade
  // 2^e just built; false where there is none.
  bool FitOwn(int c, int e);
  // The same steps as a piecewise quadratic per sample plus a part per
  // pixel that depends on how many of its samples are in the upper of at
  // most two residue classes; false where they have no such form.
  bool BuildGrayMoments(int e);
  // Adds whole steps (blue, green, red, gray) to sums.
  void AddSteps(const int64_t steps[4], SquareSums* sums) const;

  const SquareTables& squares_;
  double red_squares_[256];
  double max_square_[4];    // largest addend of blue, green, red, gray
  bool finite_ = true;      // every square finite
  bool gray_exact_ = true;  // a pixel's gray terms add exactly
  int gray_unit_ = 0;       // base-2 exponent of the gray squares' unit
  int64_t gray_units_[256];
  int exponent_[4] = {0, 0, 0, 0};  // binades the tables were built for
  bool own_built_[3] = {false, false, false};
  bool gray_built_ = false, gray_usable_ = false;
  bool marked_[3] = {false, false, false};   // some count carries kTieMark
  bool tie_met_[3] = {false, false, false};  // a run of this binade met one
  int64_t gray_constant_ = 0;                // gray steps of every pixel beyond its bytes'
  SquareStepTables tables_;
  // The moment forms: blue's and green's own steps, gray's per sample and
  // per pixel by its samples in the upper class (0-3).
  bool moments_;
  bool own_form_ok_[2] = {false, false};
  PiecewiseQuadratic own_form_[2];
  // The threshold of the bytes at a tie (-1: none), which are those at or
  // above it.
  int own_tie_cut_[2] = {-1, -1};
  bool gray_form_ok_ = false;
  PiecewiseQuadratic gray_form_;
  int64_t gray_class_steps_[4] = {0, 0, 0, 0};
  // Growth of each sum per pixel in the last committed moment run; whether
  // the last run planned on it left a binade.
  double rate_[4] = {0.0, 0.0, 0.0, 0.0};
  bool reach_failed_ = false;
  bool gray_tie_[4] = {false, false, false, false};  // the class sum is a tie
  MomentCuts cuts_;
};

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_STATS_SQUARE_STEPS_H_
