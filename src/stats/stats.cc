// Pixel statistics with every accumulator's precision and every operation's
// order fixed, so that the results are the same bits on every machine.
//
// The running sums are long chains of dependent roundings. The entry points
// keep those roundings but take them in bulk wherever the rounding step of
// an accumulator stays the same over a run of pixels (see stats_row.h and
// square_steps.h), and take single literal steps where it changes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dispatch.h"
#include "nan_rule.h"
#include "stats/square_steps.h"
#include "stats/stats_internal.h"
#include "stats/stats_kernels.h"

namespace pixelprep::detail {
namespace {

const uint8_t* Pixel(const unsigned char* data, int i) {
  return data + static_cast<std::ptrdiff_t>(kChannels) * i;
}

// Base-2 logarithm of the spacing of the single-precision values around an
// integer sum: 0 up to 2^24, where every integer is exact.
int SumShift(uint64_t sum) {
  if (sum < (uint64_t{1} << 24)) return 0;
  return 63 - __builtin_clzll(sum) - 23;
}

// Pixels that can be added to the sum while the spacing stays 2^shift: each
// adds at most 255 plus half a step of rounding.
int64_t PixelsWithinShift(uint64_t sum, int shift) {
  if (shift == 0) return static_cast<int64_t>(((uint64_t{1} << 24) - sum) / 255);
  if (shift >= 9) return std::numeric_limits<int64_t>::max();
  const uint64_t limit = (uint64_t{1} << (24 + shift)) - 1;
  return static_cast<int64_t>((limit - sum) / (255 + (uint64_t{1} << shift)));
}

// The blue, green and red single-precision sums of count pixels, as the
// integers they hold.
void SumPixels(const StatsKernels& kernels, const unsigned char* data, int count,
               uint64_t sums[3]) {
  int i = 0;
  while (i < count) {
    int shift[3];
    int64_t run = count - i;
    for (int c = 0; c < kChannels; ++c) {
      shift[c] = SumShift(sums[c]);
      run = std::min(run, PixelsWithinShift(sums[c], shift[c]));
    }
    run -= run % kernels.sum_group;
    if (run > 0) {
      kernels.sum_row(Pixel(data, i), static_cast<int>(run), shift, sums);
      i += static_cast<int>(run);
      continue;
    }
    // A spacing changes within the next group: literal steps over it.
    const int end = count - i < kernels.sum_group ? count : i + kernels.sum_group;
    for (; i < end; ++i) {
      const uint8_t* p = Pixel(data, i);
      for (int c = 0; c < kChannels; ++c) {
        float sum = static_cast<float>(sums[c]);
        sum += static_cast<float>(p[c]);
        sums[c] = static_cast<uint64_t>(sum);
      }
    }
  }
}

constexpr int kStdBlock = 1024;  // most pixels per biased run
constexpr int kStdMinRun = 64;   // fewest pixels worth a biased run

// How many of the next pixels (up to kStdBlock) keep red's sum within its
// binade [2^e, 2^(e+1)), so that both of its roundings have a fixed step,
// with *offset = 2^e; 0 when red is zero, subnormal or not finite. Each
// step adds at most the largest square plus one single-precision step; the
// margin covers the rounding of this bound. Since red >= 2^e, the bound also
// keeps every square below 2^e, as the rounding by the offset needs.
int BiasedRedPixels(float red, double max_square, double* offset) {
  uint32_t bits;
  std::memcpy(&bits, &red, sizeof bits);
  const int biased_exponent = static_cast<int>(bits >> 23);  // red >= +0
  if (biased_exponent == 0 || biased_exponent >= 255) return 0;
  // 2^e and the single-precision step 2^(e - 23).
  const int e = biased_exponent - 127;
  *offset = Pow2(e);
  const int64_t pixels = PixelsWithinBinade(red, e, Pow2(e - 23), max_square);
  return static_cast<int>(std::min<int64_t>(pixels, kStdBlock));
}

}  // namespace

float WeightedGray(float r, float g, float b) {
  float t = r * 0.299f;
  const float wg = g * 0.587f;
  t = NanAsX86(t + wg, t, wg);
  const float wb = b * 0.114f;
  return NanAsX86(wb + t, wb, t);
}

MeanStats ComputeMeans(const uint8_t* data, int count) {
  const StatsKernels& kernels = StatsKernelsFor(ActiveIsa());
  float sum[3] = {0.0f, 0.0f, 0.0f};
  if (count < kernels.sum_group) {
    // Fewer pixels than the row's group, which SumPixels would take in
    // literal steps on integers: the literal steps on the sums themselves.
    for (int i = 0; i < count; ++i) {
      for (int c = 0; c < kChannels; ++c) sum[c] = sum[c] + static_cast<float>(Pixel(data, i)[c]);
    }
  } else {
    uint64_t sums[3] = {0, 0, 0};
    SumPixels(kernels, data, count, sums);
    for (int c = 0; c < kChannels; ++c) sum[c] = static_cast<float>(sums[c]);
  }
  const float n = static_cast<float>(count);
  MeanStats m;
  const auto mean = [n](float s) { return NanAsX86(s / n, s, n); };
  m.b = mean(sum[0]);
  m.g = mean(sum[1]);
  m.r = mean(sum[2]);
  m.gray = WeightedGray(m.r, m.g, m.b);
  return m;
}

SquareSums SumSquares(const uint8_t* data, int count, const MeanStats& centre) {
  if (count < StatsTuningFor(ActiveIsa()).direct_pixels) {
    return DirectSquareSums(data, count, centre);
  }
  return PlannedSquareSums(data, count, centre);
}

// Each square as FillSquareTables computes it: the difference in single
// precision, squared exactly in double; red's sum rounded to single after
// every pixel, gray's term the blue square plus the other two.
SquareSums DirectSquareSums(const uint8_t* data, int count, const MeanStats& centre) {
  SquareSums s;
  auto square = [](float x, float mean) {
    const double d = x - mean;
    return d * d;
  };
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = Pixel(data, i);
    const float b = p[0], g = p[1], r = p[2];
    s.blue += square(b, centre.b);
    s.green += square(g, centre.g);
    s.red = static_cast<float>(static_cast<double>(s.red) + square(r, centre.r));
    s.gray += square(b, centre.gray) + (square(g, centre.gray) + square(r, centre.gray));
  }
  return s;
}

SquareSums PlannedSquareSums(const uint8_t* data, int count, const MeanStats& centre) {
  const float mean[3] = {centre.b, centre.g, centre.r};
  // Tables of 4 x 256 squares, computed once per call (and red's again for
  // each red offset) instead of once per pixel.
  SquareTables tables;
  FillSquareTables(mean, centre.gray, &tables);
  double tables_offset = 0.0;
  // The red difference is monotonic in the byte: its largest square is at
  // 0 or 255.
  const double max_square = std::max(tables.channel[2][0].own, tables.channel[2][255].own);
  const Isa isa = ActiveIsa();
  const StatsKernels& kernels = StatsKernelsFor(isa);
  const StatsTuning& tuning = StatsTuningFor(isa);
  const AddSquaresRowFn add_squares = kernels.add_squares_row;
  const AddSquareStepsRowFn add_steps = kernels.add_square_steps_row;
  const AddSquareMomentsRowFn add_moments = kernels.add_square_moments_row;
  SquareStepPlanner planner(centre.r, tables, tuning.moment_runs);
  SquareSums sums;
  for (int i = 0; i < count;) {
    int64_t literal = -1;  // most pixels for the literal additions (-1: any)
    if (tuning.counted_steps) {
      // Whole steps per byte while every accumulator keeps its binade.
      const SquareStepPlanner::Run run = planner.Plan(sums, count - i);
      const int n = static_cast<int>(run.pixels);
      if (n > 0 && run.moments) {
        SquareMoments moments;
        const int added =
            add_moments(Pixel(data, i), n, planner.cuts(), planner.tables(), &moments);
        if (planner.CommitMoments(moments, added, &sums)) {
          i += added;
          if (added == n) continue;
          // The group with a tie; where ties come in a row, a few more.
          literal = added > 0 ? kMomentGroup : kStdMinRun;
        } else if (run.reached) {
          continue;  // planned again within the bound
        }
      } else if (n > 0) {
        int64_t steps[4] = {0, 0, 0, 0};
        add_steps(Pixel(data, i), n, planner.tables(), steps);
        if (planner.Commit(steps, n, &sums)) {
          i += n;
          continue;
        }
      }
    }
    const int left = count - i;
    double offset = 0.0;  // left unset where red has no binade yet
    int n = BiasedRedPixels(sums.red, max_square, &offset);
    if (n < std::min(left, kStdMinRun)) {
      // Near the top of red's binade (or before red has one): literal steps.
      offset = 0.0;
      n = kStdMinRun;
    }
    n = std::min(n, left);
    if (literal > 0) n = static_cast<int>(std::min<int64_t>(n, literal));
    const uint8_t* pixels = Pixel(data, i);
    i += n;
    if (offset != tables_offset) {
      FillRedSquares(centre.r, offset, &tables);
      tables_offset = offset;
    }
    if (offset == 0.0) {
      add_squares(pixels, n, tables, false, &sums);
      continue;
    }
    // 1.5 * 2^52 single-precision steps of red: a double whose step is
    // red's, so that one addition rounds as red's two roundings do.
    const double bias = offset * 0x1.8p29;
    sums.biased_red = static_cast<double>(sums.red) + bias;
    add_squares(pixels, n, tables, true, &sums);
    sums.red = static_cast<float>(sums.biased_red - bias);
  }
  sums.biased_red = 0.0;
  return sums;
}

StdStats ComputeDeviations(const uint8_t* data, int count, const MeanStats& centre) {
  const SquareSums sums = SumSquares(data, count, centre);
  StdStats d;
  const float n = static_cast<float>(count);
  d.r = std::sqrt(NanAsX86(sums.red / n, sums.red, n));
  const auto deviation = [](double sum, double samples) {
    return static_cast<float>(std::sqrt(NanAsX86(sum / samples, sum, samples)));
  };
  d.g = deviation(sums.green, count);
  d.b = deviation(sums.blue, count);
  // Three samples per pixel. The product is formed in double: for every
  // count whose pixels can exist it is the same value as the 32-bit one, and
  // a count near INT32_MIN (no pixels, an empty loop) cannot overflow it.
  d.gray = deviation(sums.gray, 3.0 * count);
  return d;
}

MinMaxStats ComputeExtremes(const uint8_t* data, int count) {
  MinMaxStats e;
  if (count <= 0) {
    // No pixel to seed the extremes from.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    e.min_r = e.max_r = e.min_g = e.max_g = e.min_b = e.max_b = nan;
    e.min_all = e.max_all = nan;
    return e;
  }
  uint8_t lo[3], hi[3];
  StatsKernelsFor(ActiveIsa()).min_max_row(data, count, lo, hi);
  e.min_b = lo[0];
  e.max_b = hi[0];
  e.min_g = lo[1];
  e.max_g = hi[1];
  e.min_r = lo[2];
  e.max_r = hi[2];
  e.min_all = std::min({lo[0], lo[1], lo[2]});
  e.max_all = std::max({hi[0], hi[1], hi[2]});
  return e;
}

}  // namespace pixelprep::detail
