#include "stats/square_steps.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace pixelprep::detail {
namespace {

constexpr int kBlue = 0, kGreen = 1, kRed = 2, kGray = 3;

// Significand bits of each accumulator: red is single precision.
constexpr int kSignificandBits[4] = {53, 53, 24, 53};

// Counted runs shorter than this are left to the literal additions.
constexpr int64_t kMinCountedRun = 256;

// Within a binade a run's counts sum to less than 2^53 (and each byte's to
// less than 2^52), so a total of kTieMark or more tells that a tie byte was
// met; a run of at most kMarkedRun pixels keeps the marked totals below
// 2^63.
constexpr int64_t kMarkedRun = 511;

// The longest run of the moment row, and the share of the room left in
// each binade that a run may fill at the last run's rate: a run that leaves
// a binade is taken again, which a margin makes rare.
constexpr int64_t kLongestMomentRun = 16384;
constexpr double kReachMargin = 0.75;

// Binades used stay well inside the normal range, so that every step and
// bound below is a normal number.
constexpr int kLowestExponent = -900, kHighestExponent = 900;

// The unbiased exponent of a positive normal double.
int ExponentOf(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return static_cast<int>(bits >> 52) - 1023;
}

// The e of the binade [2^e, 2^(e+1)) holding sum; false where the sum is
// zero, negative, not finite, or outside the exponents used.
bool BinadeExponent(double sum, int* e) {
  if (!(sum >= Pow2(kLowestExponent)) || !(sum < Pow2(kHighestExponent))) return false;
  *e = ExponentOf(sum);
  return true;
}

double StepOf(int accumulator, int e) { return Pow2(e - (kSignificandBits[accumulator] - 1)); }

// The whole number of steps (step = 2^e_step, bottom = 2^e) that a
// nonnegative addend a below the bottom adds: a rounded to the nearest
// multiple, by adding and taking away the bottom. At exactly half a step,
// where the count depends on the sum's parity, the count carries kTieMark.
int64_t StepsOf(double a, double bottom, int step_exponent, bool* tie) {
  const double rounded = (a + bottom) - bottom;
  const double off = a - rounded;  // exact: rounded is within half a step
  const double half = Pow2(step_exponent - 1);
  const int64_t steps = static_cast<int64_t>(rounded * Pow2(-step_exponent));
  if (off == half || off == -half) {
    *tie = true;
    return steps + kTieMark;
  }
  return steps;
}

// The exponent of the lowest set bit of a positive normal double.
int LowestBitExponent(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  return ExponentOf(x) - 52 + __builtin_ctzll(significand);
}

}  // namespace

double Pow2(int e) {
  const uint64_t bits = static_cast<uint64_t>(e + 1023) << 52;
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

int64_t PixelsWithinBinade(double sum, int e, double step, double max_addend) {
  const double per_pixel = (max_addend + step) * (1.0 + 0x1p-20);
  const double pixels = (2.0 * Pow2(e) - sum) / per_pixel - 1.0;
  if (!(pixels >= 1.0)) return 0;
  return pixels < 0x1p40 ? static_cast<int64_t>(pixels) : int64_t{1} << 40;
}

SquareStepPlanner::SquareStepPlanner(float mean_red, const SquareTables& squares, bool moments)
    : squares_(squares), moments_(moments) {
  for (int v = 0; v < 256; ++v) {
    const double d = static_cast<float>(v) - mean_red;
    red_squares_[v] = d * d;
  }
  for (double& m : max_square_) m = 0.0;
  double max_gray = 0.0;
  bool gray_normal = true;
  gray_unit_ = kHighestExponent;
  for (int v = 0; v < 256; ++v) {
    const double t = squares.channel[0][v].gray;
    max_square_[kBlue] = std::max(max_square_[kBlue], squares.channel[0][v].own);
    max_square_[kGreen] = std::max(max_square_[kGreen], squares.channel[1][v].own);
    max_square_[kRed] = std::max(max_square_[kRed], red_squares_[v]);
    max_gray = std::max(max_gray, t);
    // Each square is checked itself: std::max passes over a NaN (a NaN
    // centre), and t != 0.0 holds for one.
    if (t != 0.0) {
      if (!(t >= Pow2(kLowestExponent) && t < Pow2(kHighestExponent)))
        gray_normal = false;
      else
        gray_unit_ = std::min(gray_unit_, LowestBitExponent(t));
    }
    for (const double own :
         {squares.channel[0][v].own, squares.channel[1][v].own, red_squares_[v]}) {
      if (!(own < Pow2(kHighestExponent))) finite_ = false;
    }
  }
  // Gray: a pixel's three squares as integers K in units of 2^gray_unit_,
  // the finest lowest bit among them. While 3 max K < 2^53 the pixel's two
  // additions are exact.
  gray_exact_ = finite_ && gray_normal && max_gray < Pow2(kHighestExponent);
  if (max_gray == 0.0) gray_unit_ = 0;
  if (gray_exact_ && !(max_gray * Pow2(-gray_unit_) * 3.0 < 0x1p53)) gray_exact_ = false;
  for (int v = 0; v < 256; ++v) {
    gray_units_[v] =
        gray_exact_ ? static_cast<int64_t>(squares.channel[0][v].gray * Pow2(-gray_unit_)) : 0;
  }
  max_square_[kGray] = 3.0 * max_gray;  // three squares per pixel
}

void SquareStepPlanner::BuildOwn(int c, int e) {
  const double bottom = Pow2(e);
  const int step_exponent = e - (kSignificandBits[c] - 1);
  bool tie = false;
  for (int v = 0; v < 256; ++v) {
    if (c == kRed) {
      // The square rounded to the double step of red's binade (the sum in
      // double), then to its single step (the sum back in single).
      const double in_double = (red_squares_[v] + bottom) - bottom;
      tables_.channel[c][v][0] = StepsOf(in_double, Pow2(e + 29), step_exponent, &tie);
    } else {
      tables_.channel[c][v][0] = StepsOf(squares_.channel[c][v].own, bottom, step_exponent, &tie);
    }
  }
  marked_[c] = tie;
  if (c != kRed) own_form_ok_[c] = moments_ && FitOwn(c, e);
}

// Twice each byte's steps, a tie half way between its two counts; the tie
// bytes, if any, must be those from a threshold on. (Bytes below one are
// at a tie only where the lowest class's squares are odd in units of half
// the step, in binades far too short to count.)
bool SquareStepPlanner::FitOwn(int c, int e) {
  own_tie_cut_[c] = -1;
  int64_t twice[256];
  int first_tie = 256, last_tie = -1;
  for (int v = 0; v < 256; ++v) {
    const int64_t entry = tables_.channel[c][v][0];
    if (entry >= kTieMark) {
      // Marked with the count of the even sum: the true value is half a
      // step away, on the side StepsOf's rounding did not take.
      const double a = squares_.channel[c][v].own;
      const double rounded = static_cast<double>(entry - kTieMark) * StepOf(c, e);
      twice[v] = 2 * (entry - kTieMark) + (a > rounded ? 1 : -1);
      first_tie = std::min(first_tie, v);
      last_tie = v;
    } else {
      twice[v] = 2 * entry;
    }
  }
  if (!FitPiecewiseQuadratic(twice, kMaxMomentCuts, &own_form_[c])) return false;
  if (last_tie < 0) return true;
  for (int v = first_tie; v <= last_tie; ++v) {
    if (tables_.channel[c][v][0] < kTieMark) return false;  // not one range
  }
  if (first_tie == 0 || last_tie != 255) return false;
  own_tie_cut_[c] = CutAt(&own_form_[c], first_tie);
  return own_tie_cut_[c] >= 0;
}

// A pixel adds round(K_sum / 2^j) steps, 2^j the step in units, K_sum the
// sum of its three K = 2^j q + r: q0 + q1 + q2 plus the rounded residue sum,
// which must depend on the bytes one at a time.
bool SquareStepPlanner::BuildGray(int e) {
  const int j = (e - 52) - gray_unit_;
  int64_t steps[256];
  gray_constant_ = 0;
  if (j <= 0) {
    // Every square a whole number of steps: no rounding.
    for (int v = 0; v < 256; ++v) steps[v] = gray_units_[v] << -j;
  } else {
    if (j > 52) return false;
    const int64_t cell = int64_t{1} << j, half = cell / 2;
    int64_t low = cell, high = -1;
    for (int v = 0; v < 256; ++v) {
      const int64_t r = gray_units_[v] & (cell - 1);
      steps[v] = gray_units_[v] >> j;
      low = std::min(low, r);
      high = std::max(high, r);
    }
    // The residues must take at most two values: the rounded part is then
    // a function of how many of the three are the higher one, which must be
    // affine in that number, with no sum a tie.
    for (int v = 0; v < 256; ++v) {
      const int64_t r = gray_units_[v] & (cell - 1);
      if (r != low && r != high) return false;
    }
    int64_t rounded[4];
    for (int q = 0; q < 4; ++q) {
      const int64_t x = (3 - q) * low + q * high;
      if (x % cell == half) return false;
      rounded[q] = (x + half) >> j;
    }
    const int64_t delta = rounded[1] - rounded[0];
    if (rounded[2] - rounded[1] != delta || rounded[3] - rounded[2] != delta) return false;
    for (int v = 0; v < 256; ++v) {
      if (high != low && (gray_units_[v] & (cell - 1)) == high) steps[v] += delta;
    }
    gray_constant_ = rounded[0];
  }
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 256; ++v) tables_.channel[c][v][1] = steps[v];
  }
  return true;
}

// A pixel adds round(K_sum / 2^j) steps: the sum over its samples of
// K >> j, plus the rounded sum of their residues K mod 2^j, which takes at
// most two values, the upper one from a threshold byte on; the rounded part
// is then a function of how many of the three samples are upper.
bool SquareStepPlanner::BuildGrayMoments(int e) {
  const int j = (e - 52) - gray_unit_;
  int64_t per_sample[256];  // twice the steps of each sample
  int upper = 256;          // first byte of the upper residue class
  for (bool& tie : gray_tie_) tie = false;
  if (j <= 0) {
    for (int v = 0; v < 256; ++v) per_sample[v] = gray_units_[v] << (1 - j);
    for (int64_t& steps : gray_class_steps_) steps = 0;
  } else {
    if (j > 52) return false;
    const int64_t cell = int64_t{1} << j, half = cell / 2;
    const int64_t low = gray_units_[0] & (cell - 1);
    int64_t high = low;
    for (int v = 0; v < 256; ++v) {
      const int64_t r = gray_units_[v] & (cell - 1);
      per_sample[v] = (gray_units_[v] >> j) * 2;
      if (r == (upper == 256 ? low : high)) continue;
      if (upper != 256) return false;
      upper = v;
      high = r;
    }
    for (int q = 0; q < 4; ++q) {
      const int64_t x = (3 - q) * low + q * high;
      // A tie: the sum's parity decides, so the row stops before such a
      // pixel (every pixel is of the one class where there are no two).
      gray_tie_[q] = x % cell == half;
      if (gray_tie_[q] && upper == 256) return false;
      gray_class_steps_[q] = (x + half) >> j;
    }
  }
  PiecewiseQuadratic& form = gray_form_;
  if (!FitPiecewiseQuadratic(per_sample, kMaxMomentCuts, &form)) return false;
  cuts_.classes = upper != 256;
  if (cuts_.classes) {
    // The class threshold goes first, where the row counts the classes;
    // with no coefficients of its own unless the fit has it too.
    const int k = CutAt(&form, upper);
    if (k < 0) return false;
    std::swap(form.at[0], form.at[k]);
    std::swap(form.cut_b[0], form.cut_b[k]);
    std::swap(form.cut_c[0], form.cut_c[k]);
  }
  cuts_.gray = form.cuts;
  for (int k = 0; k < kMaxMomentCuts; ++k) {
    cuts_.gray_above[k] = k < form.cuts ? static_cast<uint8_t>(form.at[k] - 1) : 255;
  }
  return true;
}

SquareStepPlanner::Run SquareStepPlanner::Plan(const SquareSums& sums, int64_t left) {
  const Run none;
  if (!finite_ || !gray_exact_) return none;
  const double sum[4] = {sums.blue, sums.green, static_cast<double>(sums.red), sums.gray};
  int exponent[4];
  int64_t pixels = left;
  for (int a = 0; a < 4; ++a) {
    if (!BinadeExponent(sum[a], &exponent[a])) return none;
    // Every addend below the bottom, as the rounding by the bottom needs.
    if (!(max_square_[a] < Pow2(exponent[a]))) return none;
    pixels = std::min(
        pixels, PixelsWithinBinade(sum[a], exponent[a], StepOf(a, exponent[a]), max_square_[a]));
  }
  // The moment row's runs are checked to stay in their binades when they
  // are committed, so they may run on as far as the last run's rate of
  // growth says the sums stay inside, with a margin.
  int64_t reach = moments_ && !reach_failed_ ? std::min<int64_t>(left, kLongestMomentRun) : 0;
  for (int a = 0; a < 4 && reach > 0; ++a) {
    if (rate_[a] > 0.0) {
      const double room = (2.0 * Pow2(exponent[a]) - sum[a]) * kReachMargin / rate_[a];
      reach = std::min<int64_t>(reach, room < 0x1p40 ? static_cast<int64_t>(room) : reach);
    }
  }
  const auto worth = [left](int64_t n) { return n >= kMinCountedRun || (n == left && n > 0); };
  // Tables are built only for runs that will be taken, gray's first, as
  // the one most often unusable.
  if (!worth(pixels) && !worth(reach)) return none;
  if (!gray_built_ || exponent[kGray] != exponent_[kGray]) {
    gray_usable_ = BuildGray(exponent[kGray]);
    gray_form_ok_ = moments_ && BuildGrayMoments(exponent[kGray]);
    exponent_[kGray] = exponent[kGray];
    gray_built_ = true;
  }
  if (!gray_usable_ && !gray_form_ok_) return none;
  for (int c = 0; c < 3; ++c) {
    if (!own_built_[c] || exponent[c] != exponent_[c]) {
      BuildOwn(c, exponent[c]);
      exponent_[c] = exponent[c];
      own_built_[c] = true;
      tie_met_[c] = false;
    }
  }
  Run run;
  // The moment row stops before ties; the table runs take a binade where
  // one met a tie no more.
  run.moments = gray_form_ok_ && own_form_ok_[kBlue] && own_form_ok_[kGreen];
  if (!run.moments && (!gray_usable_ || tie_met_[kBlue] || tie_met_[kGreen] || tie_met_[kRed])) {
    return none;
  }
  if (run.moments) {
    cuts_.own = std::max(own_form_[kBlue].cuts, own_form_[kGreen].cuts);
    cuts_.gray_ties = 0;
    for (int q = 0; q < 4; ++q) cuts_.gray_ties |= (gray_tie_[q] ? 1u : 0u) << q;
    for (int c = 0; c < 2; ++c) {
      cuts_.own_tie[c] = own_tie_cut_[c];
      for (int k = 0; k < kMaxMomentCuts; ++k) {
        cuts_.own_above[c][k] =
            k < own_form_[c].cuts ? static_cast<uint8_t>(own_form_[c].at[k] - 1) : 255;
      }
    }
  }
  const bool marked = !run.moments && (marked_[kBlue] || marked_[kGreen] || marked_[kRed]);
  if (marked) pixels = std::min(pixels, kMarkedRun);
  if (run.moments && reach > pixels) {
    pixels = reach;
    run.reached = true;
  }
  if (!worth(pixels)) return none;
  run.pixels = pixels;
  return run;
}

bool SquareStepPlanner::Commit(const int64_t steps[4], int64_t pixels, SquareSums* sums) {
  bool tie = false;
  for (int a = 0; a < 3; ++a) {
    if (steps[a] >= kTieMark) {
      // A byte whose count depends on the sum's parity: leave this binade
      // of that accumulator to the literal additions.
      tie_met_[a] = true;
      tie = true;
    }
  }
  if (tie) return false;
  const int64_t all[4] = {steps[kBlue], steps[kGreen], steps[kRed],
                          steps[kGray] + gray_constant_ * pixels};
  AddSteps(all, sums);
  return true;
}

bool SquareStepPlanner::CommitMoments(const SquareMoments& m, int64_t pixels, SquareSums* sums) {
  // The row stopped before any pixel at a tie.
  if (pixels == 0) return true;
  const uint64_t n = static_cast<uint64_t>(pixels);
  // In 128 bits: a run planned on the last run's growth may add far more
  // than a binade holds.
  __int128 total[4];
  for (int c = 0; c < 2; ++c) {
    total[c] =
        TwiceTotal(own_form_[c], m.sum[c], m.squares[c], n, m.own_count[c], m.own_sum[c]) / 2;
  }
  total[kRed] = m.red_steps;
  const __int128 per_sample =
      TwiceTotal(gray_form_, m.sum[0] + m.sum[1] + m.sum[2],
                 m.squares[0] + m.squares[1] + m.squares[2], 3 * n, m.gray_count, m.gray_sum) /
      2;
  // Pixels by their samples in the upper class: the first threshold's
  // count is one for one, two for two, three for three.
  uint64_t by_class[4] = {n, 0, 0, 0};
  if (cuts_.classes) {
    by_class[2] = m.two_above;
    by_class[3] = m.three_above;
    by_class[1] = m.gray_count[0] - 2 * m.two_above - 3 * m.three_above;
    by_class[0] = n - by_class[1] - by_class[2] - by_class[3];
  }
  __int128 per_pixel = 0;
  for (int q = 0; q < 4; ++q) {
    per_pixel += static_cast<__int128>(by_class[q]) * gray_class_steps_[q];
  }
  total[kGray] = per_sample + per_pixel;
  // Every addend is at least 0, so the sums only grow: they stayed in their
  // binades where the last is still below the top, 2^53 steps (2^24 for
  // red's single precision). Else the run is planned again within the
  // bounds of the largest squares.
  const double sum[4] = {sums->blue, sums->green, static_cast<double>(sums->red), sums->gray};
  int64_t steps[4];
  for (int a = 0; a < 4; ++a) {
    const double step = StepOf(a, exponent_[a]);
    const int64_t before = static_cast<int64_t>(sum[a] / step);
    if (before + total[a] >= (int64_t{1} << kSignificandBits[a])) {
      reach_failed_ = true;
      return false;
    }
    steps[a] = static_cast<int64_t>(total[a]);
  }
  for (int a = 0; a < 4; ++a) {
    rate_[a] = static_cast<double>(steps[a]) * StepOf(a, exponent_[a]) / static_cast<double>(n);
  }
  reach_failed_ = false;
  AddSteps(steps, sums);
  return true;
}

void SquareStepPlanner::AddSteps(const int64_t steps[4], SquareSums* sums) const {
  // Each result is a multiple of the step below 2^(e+1): representable, so
  // every operation here is exact.
  sums->blue += static_cast<double>(steps[kBlue]) * StepOf(kBlue, exponent_[kBlue]);
  sums->green += static_cast<double>(steps[kGreen]) * StepOf(kGreen, exponent_[kGreen]);
  sums->red = static_cast<float>(static_cast<double>(sums->red) +
                                 static_cast<double>(steps[kRed]) * StepOf(kRed, exponent_[kRed]));
  sums->gray += static_cast<double>(steps[kGray]) * StepOf(kGray, exponent_[kGray]);
}

}  // namespace pixelprep::detail
