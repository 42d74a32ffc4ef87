// The statistics against their worked values and against the literal model,
// bit for bit, under every kernel set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pixelprep.h"
#include "reference/stats_model.h"
#include "support/forced_isa.h"
#include "support/guarded_array.h"
#include "support/stats_cases.h"

namespace {

using pixelprep::reference::Deviations;
using pixelprep::reference::Extremes;
using pixelprep::reference::Means;
using pixelprep::reference::ModelMean;
using pixelprep::reference::ModelMinMax;
using pixelprep::reference::ModelStd;
using pixelprep::test::Bits;
using pixelprep::test::GuardedArray;
using pixelprep::test::RandomPixels;
using pixelprep::test::RepeatedPixel;
using pixelprep::test::SameBits;

// Compares the gray conversion and the mean, deviation and extreme calculations as bit patterns,
// so even a last-place rounding difference fails. The three wrappers gather the library's
// reference outputs into the model's structs, so one SameBits call can judge a whole result. Pixel
// bytes run blue, green, red while the structs list red first: bytes 10, 20, 30 give a red minimum
// of 30. Deviations need means as input, so those are chosen by hand or computed first.
Means LibraryMean(const unsigned char* data, int count) {
  Means m;
  CalcMean(data, count, m.r, m.g, m.b, m.gray);
  return m;
}

Deviations LibraryStd(const unsigned char* data, int count, const Means& c) {
  Deviations d;
  CalcStd(data, count, c.r, c.g, c.b, c.gray, d.r, d.g, d.b, d.gray);
  return d;
}

Extremes LibraryMinMax(const unsigned char* data, int count) {
  Extremes e;
  CalcMinMax(data, count, e.min_r, e.max_r, e.min_g, e.max_g, e.min_b, e.max_b, e.min_all,
             e.max_all);
  return e;
}

TEST(PixelRGBToGray, WorkedValues) {
  struct Case {
    float r, g, b, want;
  };
  // The three single-channel results add up to just under 255 (about 254.9999924), yet white must
  // give exactly 255.
  const Case cases[] = {{255, 0, 0, 76.2449951171875f},
                        {0, 255, 0, 149.68499755859375f},
                        {0, 0, 255, 29.06999969482422f},
                        {255, 255, 255, 255.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(PixelRGBToGray(c.r, c.g, c.b)), Bits(c.want))
        << c.r << ", " << c.g << ", " << c.b;
  }
}

// Every whole-call test runs once per kernel set.
class Stats : public pixelprep::test::ForcedIsaTest {};

TEST_P(Stats, WorkedMeans) {
  const unsigned char two[] = {0, 0, 0, 2, 4, 6};
  const Means m = LibraryMean(two, 2);
  EXPECT_TRUE(SameBits(Means{3, 2, 1, PixelRGBToGray(3, 2, 1)}, m));

  // 70001 x 255 is 17850255, above 2^24, where a float can hold only even integers. Adding an odd
  // value there rounds at nearly every step, so blue drifts up to 255.06 and red, at 253, down to
  // 252.95. Green adds 254, which stays even, and is exact. These drifted values are the required
  // results, so a wider accumulator would fail here.
  const std::vector<unsigned char> many = RepeatedPixel(70001, 255, 254, 253);
  const Means big = LibraryMean(many.data(), 70001);
  EXPECT_TRUE(SameBits(Means{252.94735717773438f, 254.0f, 255.06007385253906f,
                             PixelRGBToGray(252.94735717773438f, 254.0f, 255.06007385253906f)},
                       big));
  std::printf("70001 x (255, 254, 253): meanB %.17g meanG %.17g meanR %.17g\n", big.b, big.g,
              big.r);

  const Means none = LibraryMean(nullptr, 0);
  EXPECT_TRUE(std::isnan(none.r) && std::isnan(none.g) && std::isnan(none.b) &&
              std::isnan(none.gray));
  // NaN never compares equal, even to itself, so agreement with the model has to be checked on the
  // bits.
  EXPECT_TRUE(SameBits(ModelMean(nullptr, 0), none));
}

TEST_P(Stats, WorkedDeviations) {
  const unsigned char two[] = {0, 0, 0, 2, 2, 2};
  // The squares are 1 and 1 over two pixels, and sqrt(2 / 2) is 1. The divisor is the count
  // itself; count - 1 would give sqrt(2).
  EXPECT_TRUE(SameBits(Deviations{1, 1, 1, 1}, LibraryStd(two, 2, Means{1, 1, 1, 1})));

  for (int v : {0, 1, 77, 128, 255}) {
    const unsigned char one[] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v),
                                 static_cast<unsigned char>(v)};
    const float f = static_cast<float>(v);
    EXPECT_TRUE(SameBits(Deviations{0, 0, 0, 0}, LibraryStd(one, 1, Means{f, f, f, f}))) << v;
  }

  // Every sample is measured from the one gray mean: the three squares are
  // 100, 0 and 100 over three samples.
  const unsigned char pixel[] = {10, 20, 30};
  const Deviations d = LibraryStd(pixel, 1, Means{30, 20, 10, 20});
  const float gray = static_cast<float>(std::sqrt(200.0 / 3.0));
  EXPECT_TRUE(SameBits(Deviations{0, 0, 0, gray}, d));
  EXPECT_NEAR(d.gray, 8.164966f, 1e-6f);
  std::printf("single pixel (10, 20, 30): stdGray %.9g\n", d.gray);
}

TEST_P(Stats, WorkedExtremes) {
  const unsigned char pixel[] = {10, 20, 30};
  EXPECT_TRUE(SameBits(Extremes{30, 30, 20, 20, 10, 10, 10, 30}, LibraryMinMax(pixel, 1)));
}

// With no pixel to seed the extremes from, nothing is read and every
// output is NaN: the buffer ends at a guard page.
TEST_P(Stats, MinMaxWithoutPixelsReadsNothing) {
  GuardedArray<unsigned char> one_byte(1);
  GuardedArray<unsigned char> empty(0);
  // Neither guarded buffer holds a full three-byte pixel, so reading one to seed the extremes
  // would run past the end.
  const unsigned char* buffers[] = {nullptr, one_byte.data(), empty.data()};
  for (const unsigned char* data : buffers) {
    for (int count : {0, -1, -1000}) {
      const Extremes e = LibraryMinMax(data, count);
      const float* f = &e.min_r;
      for (int i = 0; i < 8; ++i) EXPECT_TRUE(std::isnan(f[i])) << count << " " << i;
      EXPECT_TRUE(SameBits(ModelMinMax(data, count), e));
    }
  }
}

// Random images against the model, large enough for the single-precision
// sums to pass 2^24 and 2^25, with means that are not integers.
TEST_P(Stats, RandomImagesMatchTheModel) {
  struct Case {
    int count, low, high;
  };
  // 65793 pixels of 255 total 16777215, one below 2^24. At an average of 128, 140000 pixels reach
  // 17.9 million and 300000 reach 38.4 million, past 2^24 and 2^25.
  const Case cases[] = {{1, 0, 255},        {2, 0, 255},      {17, 0, 255},       {1000, 0, 255},
                        {65793, 250, 255},  {140000, 0, 255}, {140000, 200, 255}, {300000, 0, 255},
                        {300000, 128, 255}, {600000, 0, 255}, {9999, 0, 3}};
  std::mt19937 rng(1);
  for (const Case& c : cases) {
    const std::vector<unsigned char> px = RandomPixels(c.count, &rng, c.low, c.high);
    // The model's means feed both deviation calls, so an error in CalcMean cannot also show up as
    // a deviation mismatch.
    const Means own = ModelMean(px.data(), c.count);
    EXPECT_TRUE(SameBits(own, LibraryMean(px.data(), c.count))) << c.count;
    EXPECT_TRUE(SameBits(ModelStd(px.data(), c.count, own.r, own.g, own.b, own.gray),
                         LibraryStd(px.data(), c.count, own)))
        << c.count;
    EXPECT_TRUE(SameBits(ModelMinMax(px.data(), c.count), LibraryMinMax(px.data(), c.count)))
        << c.count;
  }
}

PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(Stats);

}  // namespace
