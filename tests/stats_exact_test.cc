// The rounding rules the fast statistics stand on, each kernel at every
// rounding step, and whole calls of every kernel set against the literal
// model where the counting is easiest to get wrong: where a sum's rounding
// step changes, at ties, with means that are not the image's own.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dispatch.h"
#include "pixelprep.h"
#include "reference/stats_model.h"
#include "stats/square_moments.h"
#include "stats/stats_internal.h"
#include "stats/stats_kernels.h"
#include "support/kernel_sets.h"
#include "support/photo.h"
#include "support/stats_cases.h"

namespace {

using pixelprep::detail::ForceKernelsForTest;
using pixelprep::detail::Isa;
using pixelprep::detail::ResetKernelsForTest;
using pixelprep::detail::StatsKernels;
using pixelprep::detail::StatsKernelsFor;
using pixelprep::reference::Deviations;
using pixelprep::reference::Extremes;
using pixelprep::reference::Means;
using pixelprep::reference::ModelMean;
using pixelprep::reference::ModelMinMax;
using pixelprep::reference::ModelStd;
using pixelprep::test::Bits;
using pixelprep::test::IsaName;
using pixelprep::test::kEveryIsa;
using pixelprep::test::RandomPixels;
using pixelprep::test::RepeatedPixel;
using pixelprep::test::SameBits;

// Random cases compared with the model, reported at the end.
int random_cases = 0;

// What each kernel set's entry points give, compared with the model once.
struct Expected {
  Means mean;
  Deviations own, given;
  Extremes extremes;
};

void ExpectEveryIsaMatches(const std::vector<unsigned char>& px, int count, const Means& given,
                           const std::string& what) {
  Expected want;
  want.mean = ModelMean(px.data(), count);
  const Means& own = want.mean;
  want.own = ModelStd(px.data(), count, own.r, own.g, own.b, own.gray);
  want.given = ModelStd(px.data(), count, given.r, given.g, given.b, given.gray);
  want.extremes = ModelMinMax(px.data(), count);
  for (const Isa isa : kEveryIsa) {
    if (!ForceKernelsForTest(isa)) continue;
    Means m;
    CalcMean(px.data(), count, m.r, m.g, m.b, m.gray);
    Deviations d, e;
    CalcStd(px.data(), count, own.r, own.g, own.b, own.gray, d.r, d.g, d.b, d.gray);
    CalcStd(px.data(), count, given.r, given.g, given.b, given.gray, e.r, e.g, e.b, e.gray);
    Extremes x;
    CalcMinMax(px.data(), count, x.min_r, x.max_r, x.min_g, x.max_g, x.min_b, x.max_b, x.min_all,
               x.max_all);
    const std::string where = what + " count " + std::to_string(count) + " " + IsaName(isa);
    EXPECT_TRUE(SameBits(want.mean, m)) << where << " mean";
    EXPECT_TRUE(SameBits(want.own, d)) << where << " std (own means)";
    EXPECT_TRUE(SameBits(want.given, e)) << where << " std (given means)";
    EXPECT_TRUE(SameBits(want.extremes, x)) << where << " extremes";
  }
  ResetKernelsForTest();
}

Means GrayOf(float r, float g, float b) { return Means{r, g, b, PixelRGBToGray(r, g, b)}; }

// --- The rounding steps the rows count, checked against the processor's
// own arithmetic. ---

// A single-precision sum s holding an integer, plus a byte, in steps of
// u = 2^k: floor(a / u) steps, one more above half a step, and at exactly
// half the even count of steps. The scalar row states that rule; here it
// meets the processor's own additions at every step and both parities.
TEST(SumRule, MatchesSinglePrecisionAdditionAtEveryStepAndParity) {
  for (int k = 0; k <= 10; ++k) {
    const uint64_t bottom = k == 0 ? 0 : uint64_t{1} << (23 + k);
    const uint64_t top = uint64_t{1} << (24 + k);
    const uint64_t u = uint64_t{1} << k;
    // Both parities, at the bottom, inside and as high as a byte can go
    // without leaving the binade.
    const uint64_t starts[] = {bottom,           bottom + u,    bottom + 777 * u,
                               bottom + 778 * u, top - 512 * u, top - 511 * u};
    for (uint64_t s : starts) {
      for (int a = 0; a <= 255; ++a) {
        if (s + a >= top) continue;
        const float want = static_cast<float>(s) + static_cast<float>(a);
        const unsigned char pixel[3] = {static_cast<unsigned char>(a),
                                        static_cast<unsigned char>(a),
                                        static_cast<unsigned char>(a)};
        const int shift[3] = {k, k, k};
        uint64_t sums[3] = {s, s, s};
        pixelprep::detail::SumRow_C(pixel, 1, shift, sums);
        ASSERT_EQ(Bits(want), Bits(static_cast<float>(sums[0])))
            << "k " << k << " s " << s << " a " << a;
      }
    }
  }
}

// red = float(double(red) + square) equals one double addition of the
// square, first rounded to red's double-precision step, to red biased so
// that its step is red's single-precision step, while the sum stays in
// red's binade [2^e, 2^(e+1)) and square < 2^e.
TEST(RedRule, OneBiasedAdditionEqualsTheTwoRoundings) {
  std::mt19937_64 rng(7);
  int checked = 0;
  for (int e : {-20, 0, 5, 23, 24, 30, 40}) {
    const double bottom = std::ldexp(1.0, e);
    const double u = std::ldexp(1.0, e - 23);  // single-precision step
    const double w = std::ldexp(1.0, e - 52);  // double-precision step
    const double bias = bottom * 0x1.8p29;
    std::uniform_int_distribution<int64_t> steps(0, (int64_t{1} << 23) - 1);
    for (int i = 0; i < 20000; ++i) {
      const float red = static_cast<float>(bottom + steps(rng) * u);
      double square;
      switch (i % 4) {
        case 0:  // arbitrary
          square = std::ldexp(static_cast<double>(rng() >> 11), e - 60 - i % 20);
          break;
        case 1:  // exactly half a single-precision step
          square = (steps(rng) % 4096) * u + u / 2;
          break;
        case 2:  // exactly half a double-precision step
          square = (steps(rng) % 4096) * u + (rng() % 1000) * w + w / 2;
          break;
        default:  // half a single step, missed by a double step
          square = (steps(rng) % 4096) * u + u / 2 + ((i & 8) ? w : -w);
          break;
      }
      if (!(square < bottom) || red + square >= 2 * bottom) continue;
      const float want = static_cast<float>(static_cast<double>(red) + square);
      const double rounded = (square + bottom) - bottom;
      const float got = static_cast<float>(((red + bias) + rounded) - bias);
      ASSERT_EQ(Bits(want), Bits(got)) << "e " << e << " red " << red << " square " << square;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100000);
}

// --- Each kernel at every rounding step, against literal steps. ---

TEST(SumRow, EveryKernelMatchesLiteralStepsAtEveryShift) {
  std::mt19937 rng(11);
  for (const Isa isa : kEveryIsa) {
    if (!pixelprep::detail::CpuSupports(isa)) continue;
    const StatsKernels& kernels = StatsKernelsFor(isa);
    for (int trial = 0; trial < 300; ++trial) {
      const int pixels = kernels.sum_group * (1 + trial % 40);
      // Bytes drawn from a narrow band, every value, or only ties.
      const int band = trial % 3;
      const std::vector<unsigned char> px =
          RandomPixels(pixels, &rng, band == 0 ? 120 : 0, band == 0 ? 136 : 255);
      int shift[3];
      uint64_t sums[3], want[3];
      for (int c = 0; c < 3; ++c) {
        shift[c] = (trial / 3 + 4 * c) % 11;  // 0 .. 10, channels differ
        const int s = shift[c];
        const uint64_t bottom = s == 0 ? 0 : uint64_t{1} << (23 + s);
        const uint64_t span = (uint64_t{1} << (23 + (s == 0 ? 1 : s))) -
                              static_cast<uint64_t>(pixels) * (255 + (uint64_t{1} << s)) - 1;
        sums[c] = (bottom + rng() % span) >> s << s;
        want[c] = sums[c];
      }
      for (int i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) {
          float f = static_cast<float>(want[c]);
          f += static_cast<float>(px[3 * i + c]);
          want[c] = static_cast<uint64_t>(f);
        }
      }
      kernels.sum_row(px.data(), pixels, shift, sums);
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(want[c], sums[c])
            << IsaName(isa) << " trial " << trial << " channel " << c << " shift " << shift[c];
      }
      ++random_cases;
    }
  }
}

// The deviation rows add the same squares in the same order as the scalar
// row: bit for bit the same four sums, plain and biased, for every count
// 0 to 40 and some longer runs, from random centres (integer, half and
// arbitrary) and random starting sums.
TEST(AddSquaresRow, EveryKernelMatchesTheScalarRowForEveryCount) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> centre(-20.0f, 275.0f);
  for (const Isa isa : pixelprep::test::kVectorIsas) {
    if (!pixelprep::detail::CpuSupports(isa)) continue;
    const pixelprep::detail::AddSquaresRowFn row = StatsKernelsFor(isa).add_squares_row;
    for (int trial = 0; trial < 400; ++trial) {
      const int count = trial < 41 * 4 ? trial / 4 : 41 + static_cast<int>(rng() % 3000);
      const bool biased = trial % 2 == 1;
      float mean[3], gray;
      for (float& m : mean) m = centre(rng);
      gray = centre(rng);
      if (trial % 4 >= 2) {  // integer and half centres: many exact squares
        for (float& m : mean) m = std::round(2 * m) / 2;
        gray = std::round(gray);
      } else if (trial % 8 == 1) {
        // Small centres: squares of far more than 26 bits whose sums round,
        // so that only the order of the additions gives the same bits.
        for (float& m : mean) m = std::ldexp(centre(rng), -8);
        gray = std::ldexp(centre(rng), -8);
      }
      pixelprep::detail::SquareTables tables;
      pixelprep::detail::FillSquareTables(mean, gray, &tables);
      // Starting sums from 0 (every addition's low bits kept) to 2^32.
      const auto start_sum = [&rng] {
        return std::ldexp(static_cast<double>(rng() >> 8), 8 - static_cast<int>(rng() % 48));
      };
      pixelprep::detail::SquareSums start;
      start.blue = start_sum();
      start.green = start_sum();
      start.gray = trial % 3 == 0 ? 0.0 : start_sum();
      start.red = static_cast<float>(rng() % 100000);
      if (biased) {
        const double offset = std::ldexp(1.0, 30 + static_cast<int>(rng() % 4));
        pixelprep::detail::FillRedSquares(mean[2], offset, &tables);
        start.biased_red = offset * 0x1.8p29 + static_cast<double>(start.red);
      }
      const std::vector<unsigned char> px = RandomPixels(count, &rng);
      pixelprep::detail::SquareSums want = start, got = start;
      pixelprep::detail::AddSquaresRow_C(px.data(), count, tables, biased, &want);
      row(px.data(), count, tables, biased, &got);
      const double w[] = {want.blue, want.green, want.gray, want.biased_red};
      const double g[] = {got.blue, got.green, got.gray, got.biased_red};
      ASSERT_EQ(0, std::memcmp(w, g, sizeof w))
          << IsaName(isa) << " count " << count << " biased " << biased;
      ASSERT_EQ(Bits(want.red), Bits(got.red)) << IsaName(isa) << " count " << count;
      ++random_cases;
    }
    // One pixel onto a zero gray sum gives its gray term itself, unrounded
    // by a large sum, so the order of its three additions shows; around a
    // small centre the three squares differ enough in size that the order
    // matters for some pixels in ten thousand.
    const float mean[3] = {0.37f, 0.2f, 0.9f};
    pixelprep::detail::SquareTables tables;
    pixelprep::detail::FillSquareTables(mean, 0.41f, &tables);
    pixelprep::detail::FillRedSquares(mean[2], 0x1p30, &tables);
    const std::vector<unsigned char> px = RandomPixels(100000, &rng);
    for (int i = 0; i < 100000; ++i) {
      pixelprep::detail::SquareSums want, got;
      want.biased_red = got.biased_red = 0x1p30 * 0x1.8p29;
      pixelprep::detail::AddSquaresRow_C(&px[3 * i], 1, tables, true, &want);
      row(&px[3 * i], 1, tables, true, &got);
      ASSERT_EQ(0, std::memcmp(&want.gray, &got.gray, sizeof want.gray))
          << IsaName(isa) << " pixel " << i;
    }
  }
}

// The counted deviation rows sum the same table entries as the scalar one,
// for every count 0 to 40 and longer runs, from entries up to 2^52 (the
// largest a binade allows) and with tie marks.
TEST(AddSquareStepsRow, EveryKernelMatchesTheScalarRowForEveryCount) {
  std::mt19937_64 rng(29);
  for (const Isa isa : pixelprep::test::kVectorIsas) {
    if (!pixelprep::detail::CpuSupports(isa)) continue;
    const pixelprep::detail::AddSquareStepsRowFn row = StatsKernelsFor(isa).add_square_steps_row;
    ASSERT_NE(row, nullptr) << IsaName(isa);
    pixelprep::detail::SquareStepTables tables;
    for (int trial = 0; trial < 200; ++trial) {
      const int shift = 12 + static_cast<int>(rng() % 41);  // entries below 2^(64-shift)
      for (auto& channel : tables.channel) {
        for (auto& entry : channel) {
          entry[0] = static_cast<int64_t>(rng() >> shift);
          entry[1] = static_cast<int64_t>(rng() >> shift);
        }
      }
      const int count = trial < 41 ? trial : 41 + static_cast<int>(rng() % 500);
      std::mt19937 bytes(static_cast<unsigned>(trial));
      const std::vector<unsigned char> px = RandomPixels(count, &bytes);
      int64_t want[4] = {1, 2, 3, 4}, got[4] = {1, 2, 3, 4};
      pixelprep::detail::AddSquareStepsRow_C(px.data(), count, tables, want);
      row(px.data(), count, tables, got);
      ASSERT_EQ(0, std::memcmp(want, got, sizeof want)) << IsaName(isa) << " count " << count;
    }
  }
}

#if PIXELPREP_HAS_AVX2
// The moment row against the scalar row: every count 0-40 and counts across
// its blocks of 8192 pixels, every number of thresholds, with and without
// pixel classes, and ties of rare bytes (gray classes, blue, green, red) at
// random places, before whose group both must stop. Both builds of the
// vector row (AVX2 alone; with AVX-512's registers where the processor has
// them), whichever of them the kernel table picked.
TEST(AddSquareMomentsRow, VectorRowMatchesTheScalarRowForEveryCountAndStop) {
  if (!pixelprep::detail::CpuSupports(Isa::kAvx2)) GTEST_SKIP() << "no AVX2";
  const bool evex = pixelprep::detail::HasAvx512Registers();
  EXPECT_EQ(StatsKernelsFor(Isa::kAvx2).add_square_moments_row,
            evex ? pixelprep::detail::AddSquareMomentsRow_AVX2_EVEX
                 : pixelprep::detail::AddSquareMomentsRow_AVX2);
  std::vector<pixelprep::detail::AddSquareMomentsRowFn> rows = {
      pixelprep::detail::AddSquareMomentsRow_AVX2};
  if (evex) rows.push_back(pixelprep::detail::AddSquareMomentsRow_AVX2_EVEX);
  for (const pixelprep::detail::AddSquareMomentsRowFn row : rows) {
    std::mt19937_64 rng(61);
    pixelprep::detail::SquareStepTables tables;
    for (int trial = 0; trial < 600; ++trial) {
      // Red entries as the planner makes them: below 2^47, some of the rare
      // high bytes marked as ties.
      const int shift = 17 + static_cast<int>(rng() % 41);
      const bool red_ties = rng() % 4 == 0;
      for (int v = 0; v < 256; ++v) {
        int64_t& entry = tables.channel[2][v][0];
        entry = static_cast<int64_t>(rng() >> shift);
        if (red_ties && v >= 240 && rng() % 4 == 0) entry += pixelprep::detail::kTieMark;
      }
      const int count = trial <= 40 ? trial : 41 + static_cast<int>(rng() % 20000);
      std::mt19937 bytes(static_cast<unsigned>(trial));
      // Bytes mostly below 240, a few of them above: ties at the high
      // thresholds come rarely, at varying places.
      std::vector<unsigned char> px = RandomPixels(count, &bytes, 0, 239);
      for (int k = 0; k < count / 500 + 1 && count > 0; ++k) {
        px[bytes() % px.size()] = static_cast<unsigned char>(240 + bytes() % 16);
      }
      pixelprep::detail::MomentCuts cuts;
      const auto threshold = [&rng] {
        return static_cast<uint8_t>(rng() % 4 == 0 ? 238 + rng() % 17 : rng() % 255);
      };
      cuts.gray = static_cast<int>(rng() % 3);
      cuts.own = static_cast<int>(rng() % 3);
      cuts.classes = cuts.gray > 0 && rng() % 2 == 0;
      for (int k = 0; k < cuts.gray; ++k) cuts.gray_above[k] = threshold();
      for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < cuts.own; ++k) cuts.own_above[c][k] = rng() % 5 ? threshold() : 255;
        if (cuts.own > 0 && rng() % 3 == 0) cuts.own_tie[c] = static_cast<int>(rng() % cuts.own);
      }
      if (cuts.gray > 0 && rng() % 3 == 0) cuts.gray_ties = static_cast<unsigned>(rng() % 16);
      pixelprep::detail::SquareMoments want, got;
      want.sum[1] = got.sum[1] = 5;  // added to, not overwritten
      const int want_pixels =
          pixelprep::detail::AddSquareMomentsRow_C(px.data(), count, cuts, tables, &want);
      const int got_pixels = row(px.data(), count, cuts, tables, &got);
      const std::string where = "trial " + std::to_string(trial) + " count " +
                                std::to_string(count) + " cuts " + std::to_string(cuts.gray) + "/" +
                                std::to_string(cuts.own);
      ASSERT_EQ(want_pixels, got_pixels) << where;
      ASSERT_EQ(0, std::memcmp(&want, &got, sizeof want)) << where;
    }
  }
}
#endif

// Tables of the fitted form (a quadratic with up to two linear corrections,
// from 3 on and two or more apart: at 3, inside, at 255 alone; odd entries,
// as at ties) are fitted and every entry is given back; tables with a third
// correction or a cubic are not.
TEST(PiecewiseQuadratic, FitsTheTablesOfItsFormAndNoOthers) {
  using pixelprep::detail::PiecewiseQuadratic;
  std::mt19937_64 rng(67);
  struct Form {
    int64_t a, b, c;
    std::vector<std::array<int64_t, 3>> cuts;  // at, b, c
    int64_t cubic;
  };
  const auto table = [](const Form& f, int64_t twice[256]) {
    for (int64_t x = 0; x < 256; ++x) {
      twice[x] = (f.a * x + f.b) * x + f.c + f.cubic * x * x * x;
      for (const auto& cut : f.cuts) {
        if (x >= cut[0]) twice[x] += cut[1] * x + cut[2];
      }
    }
  };
  std::vector<Form> forms = {
      {2, -100, 1 << 20, {}, 0},
      {1, 1, 0, {}, 0},  // odd second difference
      {1 << 20, -(int64_t{1} << 28), int64_t{1} << 40, {{200, -5000, 7}}, 0},
      {6, -3000, 1 << 24, {{3, 1, 1}}, 0},
      {6, -3000, 1 << 24, {{255, 0, 3}}, 0},
      {4, -900, 1 << 22, {{100, -7, 11}, {200, 3, -1}}, 0},
      {4, -900, 1 << 22, {{100, -7, 11}, {102, 3, -1}}, 0},
  };
  for (int k = 0; k < 200; ++k) {
    Form f{static_cast<int64_t>(rng() % 4096),
           -static_cast<int64_t>(rng() % 1000000),
           int64_t{1} << 40,
           {},
           0};
    const int cuts = static_cast<int>(rng() % 3);
    const int64_t first = 3 + static_cast<int64_t>(rng() % 251);
    for (int i = 0; i < cuts; ++i) {
      // Two or more apart, so that each correction has two entries.
      const int64_t at = i == 0 ? first : first + 2 + static_cast<int64_t>(rng() % (254 - first));
      f.cuts.push_back({at, static_cast<int64_t>(rng() % 2001) - 1000,
                        static_cast<int64_t>(rng() % 2001) - 1000});
    }
    forms.push_back(f);
  }
  for (const Form& f : forms) {
    int64_t twice[256];
    table(f, twice);
    PiecewiseQuadratic p;
    ASSERT_TRUE(pixelprep::detail::FitPiecewiseQuadratic(twice, 2, &p)) << f.a << " " << f.b;
    for (int x = 0; x < 256; ++x) {
      uint64_t counts[2], sums[2];
      for (int k = 0; k < 2; ++k) {
        counts[k] = k < p.cuts && x >= p.at[k];
        sums[k] = counts[k] * static_cast<uint64_t>(x);
      }
      const auto x2 = static_cast<uint64_t>(x) * static_cast<uint64_t>(x);
      ASSERT_TRUE(pixelprep::detail::TwiceTotal(p, x, x2, 1, counts, sums) == twice[x])
          << "x " << x;
    }
  }
  const std::vector<Form> refused = {
      {4, -900, 1 << 22, {{50, 1, 0}, {100, -7, 11}, {200, 3, -1}}, 0},
      {4, -900, 1 << 22, {{100, 0, 1}, {101, 0, -1}, {150, 0, 1}}, 0},
      {0, 0, 1 << 30, {}, 1},
  };
  for (const Form& f : refused) {
    int64_t twice[256];
    table(f, twice);
    PiecewiseQuadratic p;
    EXPECT_FALSE(pixelprep::detail::FitPiecewiseQuadratic(twice, 2, &p)) << f.cuts.size();
  }
}

// The four sums of squares as the literal loop leaves them.
pixelprep::detail::SquareSums LiteralSquareSums(const unsigned char* data, int count,
                                                const Means& c) {
  pixelprep::detail::SquareSums s;
  for (int64_t i = 0; i < count; ++i) {
    const unsigned char* p = data + 3 * i;
    const float b0 = p[0], b1 = p[1], b2 = p[2];
    const double db = b0 - c.b, dg = b1 - c.g, dr = b2 - c.r;
    const double hb = b0 - c.gray, hg = b1 - c.gray, hr = b2 - c.gray;
    s.blue = s.blue + db * db;
    s.green = s.green + dg * dg;
    s.red = static_cast<float>(static_cast<double>(s.red) + dr * dr);
    s.gray = s.gray + (hb * hb + (hg * hg + hr * hr));
  }
  return s;
}

::testing::AssertionResult SameSums(const pixelprep::detail::SquareSums& want,
                                    const pixelprep::detail::SquareSums& got) {
  const double w[] = {want.blue, want.green, want.gray}, g[] = {got.blue, got.green, got.gray};
  if (std::memcmp(w, g, sizeof w) == 0 && Bits(want.red) == Bits(got.red)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << std::hexfloat << "blue " << want.blue << " / " << got.blue << ", green " << want.green
         << " / " << got.green << ", red " << want.red << " / " << got.red << ", gray " << want.gray
         << " / " << got.gray;
}

// The sums of the set in force by the size-aware choice and by both of its
// paths, whatever the count: the planned runs also below the threshold, the
// literal additions also above it.
::testing::AssertionResult SumsOfEveryPath(const pixelprep::detail::SquareSums& want,
                                           const unsigned char* data, int count,
                                           const pixelprep::detail::MeanStats& centres) {
  using pixelprep::detail::DirectSquareSums;
  using pixelprep::detail::PlannedSquareSums;
  using pixelprep::detail::SumSquares;
  for (auto* path : {SumSquares, PlannedSquareSums, DirectSquareSums}) {
    ::testing::AssertionResult same = SameSums(want, path(data, count, centres));
    if (!same) {
      return same << (path == SumSquares          ? " (size-aware)"
                      : path == PlannedSquareSums ? " (planned)"
                                                  : " (direct)");
    }
  }
  return ::testing::AssertionSuccess();
}

// CalcStd of every kernel set against the literal model on images and
// centres chosen to meet the counted runs' every condition: all-equal and
// two-valued images, narrow bands, rare bytes among a constant (ties met
// late in a run), random images around every change of binade, and
// centres that are integers, halves, fine fractions, tiny, negative, huge
// or not finite.
TEST(StatsExact, DeviationsOfManyImagesAndCentres) {
  std::mt19937 rng(31);
  const auto centre = [&rng](int kind, float own) -> float {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    switch (kind) {
      case 0:
        return own;
      case 1:
        return std::floor(unit(rng) * 256.0f);
      case 2:
        return std::floor(unit(rng) * 512.0f) / 2.0f;
      case 3:
        return std::floor(unit(rng) * 16384.0f) / 64.0f;
      case 4:
        return unit(rng) * 255.0f;
      case 5:
        return unit(rng) * 1e-3f;
      case 6:
        return -unit(rng) * 300.0f;
      case 7:
        return 256.0f + unit(rng) * 1e5f;
      case 8:
        return unit(rng) < 0.5f ? 1e20f : -3e18f;
      default:
        return unit(rng) < 0.5f ? std::numeric_limits<float>::quiet_NaN()
                                : std::numeric_limits<float>::infinity();
    }
  };
  int cases = 0;
  for (int trial = 0; trial < 900; ++trial) {
    const int size_class = trial % 10;
    const int count = size_class < 4   ? 1 + static_cast<int>(rng() % 700)
                      : size_class < 9 ? 700 + static_cast<int>(rng() % 40000)
                                       : 100000 + static_cast<int>(rng() % 500000);
    std::vector<unsigned char> px(static_cast<size_t>(count) * 3);
    const int kind = (trial / 10) % 6;
    uint8_t a[3], b[3];
    for (int c = 0; c < 3; ++c) a[c] = rng() & 0xFF, b[c] = rng() & 0xFF;
    for (int i = 0; i < count; ++i) {
      for (int c = 0; c < 3; ++c) {
        uint8_t& v = px[3 * static_cast<size_t>(i) + c];
        switch (kind) {
          case 0:
            v = rng() & 0xFF;
            break;  // random
          case 1:
            v = a[c];
            break;  // constant
          case 2:
            v = (rng() & 1) ? a[c] : b[c];
            break;  // two values
          case 3:
            v = static_cast<uint8_t>(a[c] / 2 + rng() % 9);
            break;  // band
          case 4:
            v = rng() % 997 == 0 ? b[c] : a[c];
            break;  // rare bytes
          default:
            v = static_cast<uint8_t>((i * (c + 1)) / 7);
            break;  // ramps
        }
      }
    }
    const Means own = ModelMean(px.data(), count);
    Means given;
    const int centre_kind = static_cast<int>(rng() % 10);
    given.r = centre(centre_kind, own.r);
    given.g = centre(centre_kind, own.g);
    given.b = centre(centre_kind, own.b);
    given.gray =
        rng() % 2 ? PixelRGBToGray(given.r, given.g, given.b) : centre(centre_kind, own.gray);
    const Deviations want = ModelStd(px.data(), count, given.r, given.g, given.b, given.gray);
    // The sums themselves too: a few steps off in a double sum could hide
    // behind the rounding of the deviations to single precision.
    const pixelprep::detail::SquareSums want_sums = LiteralSquareSums(px.data(), count, given);
    for (const Isa isa : kEveryIsa) {
      if (!ForceKernelsForTest(isa)) continue;
      const pixelprep::detail::MeanStats centres{given.r, given.g, given.b, given.gray};
      ASSERT_TRUE(SumsOfEveryPath(want_sums, px.data(), count, centres))
          << IsaName(isa) << " trial " << trial << " image kind " << kind << " count " << count;
      Deviations d;
      CalcStd(px.data(), count, given.r, given.g, given.b, given.gray, d.r, d.g, d.b, d.gray);
      ASSERT_TRUE(SameBits(want, d))
          << IsaName(isa) << " trial " << trial << " image kind " << kind << " count " << count
          << " centre kind " << centre_kind << " centres " << given.r << " " << given.g << " "
          << given.b << " " << given.gray;
    }
    ResetKernelsForTest();
    ++cases;
    ++random_cases;
  }
  EXPECT_EQ(cases, 900);
}

// One centre not finite among finite ones: the counted runs must see the
// NaN or infinite squares of that one alone and leave every sum to the
// literal additions that carry it.
TEST(StatsExact, DeviationsWithOneCentreNotFinite) {
  std::mt19937 rng(47);
  const float kNotFinite[] = {std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()};
  for (const int count : {1, 40, 5000}) {
    std::vector<unsigned char> px(static_cast<size_t>(count) * 3);
    for (auto& v : px) v = rng() & 0xFF;
    const Means own = ModelMean(px.data(), count);
    for (int which = 0; which < 4; ++which) {  // red, green, blue, gray
      for (const float odd : kNotFinite) {
        float c[4] = {own.r, own.g, own.b, own.gray};
        c[which] = odd;
        const Means given{c[0], c[1], c[2], c[3]};
        const Deviations want = ModelStd(px.data(), count, c[0], c[1], c[2], c[3]);
        const pixelprep::detail::SquareSums want_sums = LiteralSquareSums(px.data(), count, given);
        for (const Isa isa : kEveryIsa) {
          if (!ForceKernelsForTest(isa)) continue;
          const pixelprep::detail::MeanStats centres{c[0], c[1], c[2], c[3]};
          EXPECT_TRUE(SumsOfEveryPath(want_sums, px.data(), count, centres))
              << IsaName(isa) << " count " << count << " centre " << which << " " << odd;
          Deviations d;
          CalcStd(px.data(), count, c[0], c[1], c[2], c[3], d.r, d.g, d.b, d.gray);
          EXPECT_TRUE(SameBits(want, d))
              << IsaName(isa) << " count " << count << " centre " << which << " " << odd;
        }
        ResetKernelsForTest();
      }
    }
  }
}

// Centres over every range of the differences' rounding (one, two or three
// classes of bytes whose difference rounds alike), on random images and
// on images of few bright pixels, large enough that every sum passes
// binades where a class of bytes, or a class of pixels by their bright
// samples, sits at a tie: the four sums bit for bit with every kernel set.
TEST(StatsExact, DeviationsAroundCentresOfEveryRounding) {
  std::mt19937 rng(53);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float ranges[][2] = {{0.5f, 1}, {2, 4}, {16, 32}, {32, 64}, {64, 128}, {128, 256}};
  for (int trial = 0; trial < 300; ++trial) {
    const int count = 20000 + static_cast<int>(rng() % 200000);
    std::vector<unsigned char> px(static_cast<size_t>(count) * 3);
    const int bright = trial % 3;  // random; dark with bright pixels; one bright channel
    for (size_t i = 0; i < px.size(); ++i) {
      switch (bright) {
        case 0:
          px[i] = rng() & 0xFF;
          break;
        case 1:
          px[i] = rng() % 61 == 0 ? 230 + rng() % 26 : rng() % 160;
          break;
        default:
          px[i] = i % 3 == 1 ? 200 + rng() % 56 : rng() % 200;
          break;
      }
    }
    float c[4];
    for (float& v : c) {
      const auto& r = ranges[rng() % 6];
      v = r[0] + (r[1] - r[0]) * unit(rng);
    }
    const Means given{c[0], c[1], c[2], c[3]};
    const pixelprep::detail::SquareSums want = LiteralSquareSums(px.data(), count, given);
    for (const Isa isa : kEveryIsa) {
      if (!ForceKernelsForTest(isa)) continue;
      const pixelprep::detail::MeanStats centres{c[0], c[1], c[2], c[3]};
      ASSERT_TRUE(SumsOfEveryPath(want, px.data(), count, centres))
          << IsaName(isa) << " trial " << trial << " count " << count << " centres " << c[0] << " "
          << c[1] << " " << c[2] << " " << c[3];
    }
    ResetKernelsForTest();
    ++random_cases;
  }
}

// A moment run is planned on the last run's growth (none at first) and
// checked when committed. Two bright pixels put the sums just inside their
// binades, a quiet stretch keeps them there, then pixels whose blue squares
// are an eighth to a quarter of blue's sum while the other sums stay put: a
// first run of 16384 of them adds between 2^63 and 2^64 blue steps, which
// must be seen as leaving the binade, not wrap around.
TEST(StatsExact, RunsThatAddFarMoreThanTheirBinadeHolds) {
  for (const int blue : {91, 100, 127}) {
    for (const int other : {100, 200}) {
      for (const int quiet : {62, 300}) {
        const int count = 2 + quiet + 20000;
        const auto v = static_cast<unsigned char>(other);
        const unsigned char bright = other < 128 ? 255 : 0;
        std::vector<unsigned char> px;
        for (int i = 0; i < count; ++i) {
          const bool loud = i >= 2 + quiet;
          px.push_back(i < 2 ? 255 : loud ? static_cast<unsigned char>(blue) : 0);
          px.push_back(i < 2 ? bright : v);
          px.push_back(i < 2 ? bright : v);
        }
        const float o = static_cast<float>(other);
        const Means centre{o, o, 0.0f, o};
        const pixelprep::detail::SquareSums want = LiteralSquareSums(px.data(), count, centre);
        for (const Isa isa : kEveryIsa) {
          if (!ForceKernelsForTest(isa)) continue;
          EXPECT_TRUE(SumsOfEveryPath(want, px.data(), count, {o, o, 0.0f, o}))
              << IsaName(isa) << " blue " << blue << " others " << other << " quiet " << quiet;
        }
        ResetKernelsForTest();
      }
    }
  }
}

// --- Whole calls. ---

// Random images just past the pixel counts at which uniform bytes take the
// sums past 2^24, 2^25 and 2^26, so that the steps change at different
// places within a group, with the image's own means and with given ones.
TEST(StatsExact, RandomImagesAroundEveryChangeOfStep) {
  std::mt19937 rng(3);
  for (int j = 0; j < 3; ++j) {
    const int crossing = static_cast<int>(std::ldexp(1.0, 24 + j) / 127.5);
    for (int extra : {-300, 1, 31, 500}) {
      const int count = crossing + extra;
      const std::vector<unsigned char> px = RandomPixels(count, &rng);
      ExpectEveryIsaMatches(px, count, GrayOf(123.456f, 77.7f, 0.1f),
                            "random around 2^" + std::to_string(24 + j));
      ++random_cases;
    }
  }
}

// Integer and half-integer means make the squares integers and quarters:
// ties in the double sums and, past 2^24, in the single-precision red sum.
TEST(StatsExact, IntegerHalfAndArbitraryMeansWithManyTies) {
  std::mt19937 rng(5);
  const Means centres[] = {GrayOf(128, 128, 128),
                           GrayOf(100, 37, 201),
                           GrayOf(127.5f, 0.5f, 254.5f),
                           GrayOf(0, 0, 0),
                           GrayOf(255, 255, 255),
                           GrayOf(63.25f, 191.75f, 3.125f),
                           GrayOf(1e-3f, 99.999f, 128.0001f),
                           Means{7.0f, 8.5f, 9.0f, 200.0f}};
  for (const Means& c : centres) {
    for (int count : {1000, 70001, 300001}) {
      const std::vector<unsigned char> px = RandomPixels(count, &rng);
      ExpectEveryIsaMatches(px, count, c, "given means");
      ++random_cases;
    }
  }
}

// Images of one value: every addition of a byte is the same, so the sums
// meet the change of step exactly; the deviations from the own means stay
// zero all along.
TEST(StatsExact, ConstantImages) {
  for (int v : {0, 1, 2, 3, 127, 128, 129, 200, 254, 255}) {
    const unsigned char b = static_cast<unsigned char>(v);
    const unsigned char g = static_cast<unsigned char>(255 - v);
    for (int count : {1, 2, 33, 65793, 65794, 131587, 300000}) {
      ExpectEveryIsaMatches(RepeatedPixel(count, b, g, b), count, GrayOf(3.5f, 250.0f, 100.25f),
                            "constant " + std::to_string(v));
    }
  }
  const int count = 70001;
  ExpectEveryIsaMatches(RepeatedPixel(count, 255, 254, 253), count, GrayOf(253, 254, 255),
                        "255, 254, 253");
}

// Dark and bright bands: small bytes approach a change of step slowly,
// many literal steps in a row.
TEST(StatsExact, NarrowBandsOfBytes) {
  std::mt19937 rng(9);
  const int bands[][2] = {{0, 1}, {0, 7}, {250, 255}, {128, 128}, {64, 192}};
  for (const auto& band : bands) {
    const int count = 400000;
    ExpectEveryIsaMatches(RandomPixels(count, &rng, band[0], band[1]), count,
                          GrayOf(0.5f, 128.0f, 254.75f), "band");
    ++random_cases;
  }
}

TEST(StatsExact, FullHdPhotograph) {
  const std::vector<uint8_t> photo = pixelprep::test::PhotoContent(1920, 1080, 3);
  ExpectEveryIsaMatches(photo, 1920 * 1080, GrayOf(123.675f, 116.28f, 103.53f), "photo 1920x1080");
}

// No pixel: NaN from 0 / 0, or the signed zeros of a negative count.
TEST(StatsExact, OneZeroAndNegativeCounts) {
  const std::vector<unsigned char> one = {10, 200, 33};
  ExpectEveryIsaMatches(one, 1, GrayOf(1, 2, 3), "one pixel");
  ExpectEveryIsaMatches(one, 0, GrayOf(1, 2, 3), "no pixel");
  ExpectEveryIsaMatches(one, -1, GrayOf(1, 2, 3), "negative count");
}

// Extremes over every count up to a few vector groups, so that every tail
// length of every kernel is met.
TEST(StatsExact, ExtremesForEveryTail) {
  std::mt19937 rng(13);
  for (int count = 1; count <= 200; ++count) {
    const std::vector<unsigned char> px = RandomPixels(count, &rng, 5, 250);
    const Extremes want = ModelMinMax(px.data(), count);
    for (const Isa isa : kEveryIsa) {
      if (!ForceKernelsForTest(isa)) continue;
      Extremes x;
      CalcMinMax(px.data(), count, x.min_r, x.max_r, x.min_g, x.max_g, x.min_b, x.max_b, x.min_all,
                 x.max_all);
      EXPECT_TRUE(SameBits(want, x)) << count << " " << IsaName(isa);
    }
    ResetKernelsForTest();
    ++random_cases;
  }
}

// The statistics keep no state between calls: eight threads on their own
// images give each its model's bits.
TEST(StatsExact, ConcurrentCallsOnDisjointImages) {
  constexpr int kThreads = 8;
  std::vector<std::vector<unsigned char>> images;
  std::mt19937 rng(21);
  for (int t = 0; t < kThreads; ++t) {
    images.push_back(RandomPixels(20000 + 4099 * t, &rng));
  }
  bool same[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::vector<unsigned char>& px = images[t];
      const int count = static_cast<int>(px.size() / 3);
      const Means want = ModelMean(px.data(), count);
      bool ok = true;
      for (int round = 0; round < 5; ++round) {
        Means m;
        CalcMean(px.data(), count, m.r, m.g, m.b, m.gray);
        Deviations d;
        CalcStd(px.data(), count, m.r, m.g, m.b, m.gray, d.r, d.g, d.b, d.gray);
        Extremes x;
        CalcMinMax(px.data(), count, x.min_r, x.max_r, x.min_g, x.max_g, x.min_b, x.max_b,
                   x.min_all, x.max_all);
        ok = ok && SameBits(want, m) &&
             SameBits(ModelStd(px.data(), count, want.r, want.g, want.b, want.gray), d) &&
             SameBits(ModelMinMax(px.data(), count), x);
      }
      same[t] = ok;
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(same[t]) << "thread " << t;
}

// Past 2^32 a byte is less than half a step and the sums stop growing.
TEST(StatsExact, MeanWhereTheSumsStopGrowing) {
  std::mt19937 rng(17);
  const int count = 18000000;
  const std::vector<unsigned char> px = RandomPixels(count, &rng, 240, 255);
  const Means want = ModelMean(px.data(), count);
  for (const Isa isa : kEveryIsa) {
    if (!ForceKernelsForTest(isa)) continue;
    Means m;
    CalcMean(px.data(), count, m.r, m.g, m.b, m.gray);
    EXPECT_TRUE(SameBits(want, m)) << IsaName(isa);
  }
  ResetKernelsForTest();
  ++random_cases;
  std::printf("random cases compared with the model: %d\n", random_cases);
}

// Each set's size-aware plans take the literal steps below a count and the
// set's rows from it on (the deviations' direct_pixels, the means' row
// group): counts on both sides of every set's thresholds and at them, on
// random, constant and ramp images, give the model's bits on every set.
TEST(StatsExact, CountsAroundEveryPlanThreshold) {
  std::vector<int> counts = {1, 2, 7};
  for (const Isa isa : kEveryIsa) {
    if (!pixelprep::detail::CpuSupports(isa)) continue;
    for (const int t : {pixelprep::detail::StatsTuningFor(isa).direct_pixels,
                        pixelprep::detail::StatsKernelsFor(isa).sum_group}) {
      for (const int count : {t - 1, t, t + 1}) {
        if (count > 0) counts.push_back(count);
      }
    }
  }
  std::mt19937 rng(53);
  for (const int count : counts) {
    ExpectEveryIsaMatches(RandomPixels(count, &rng), count, GrayOf(117.25f, 99.5f, 130.0f),
                          "random");
    ExpectEveryIsaMatches(RepeatedPixel(count, 201, 17, 90), count, GrayOf(3.0f, 250.5f, 0.125f),
                          "constant");
    std::vector<unsigned char> ramp(3 * static_cast<size_t>(count));
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<unsigned char>(i * 7 / 3);
    ExpectEveryIsaMatches(ramp, count, GrayOf(128.0f, 128.0f, 128.0f), "ramp");
  }
}

}  // namespace
