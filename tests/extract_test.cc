// The two float extractions as a host calls them: checks and their order,
// the worked values, and every mode combination against the literal model on
// every kernel set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dispatch.h"
#include "extract/extract_kernels.h"
#include "pixelprep.h"
#include "reference/extract_model.h"
#include "support/failing_allocator.h"
#include "support/float_bits.h"
#include "support/forced_isa.h"
#include "support/guarded_array.h"

namespace {

using pixelprep::reference::ModelExtractColor;
using pixelprep::reference::ModelExtractGray;
using pixelprep::test::Bits;
using pixelprep::test::FailingAllocatorScope;
using pixelprep::test::FromBits;
using pixelprep::test::GuardedArray;
using pixelprep::test::SameBits;

using ExtractFn = int (*)(const ImageBuffer*, float*, const ExtractParams*);

struct EntryPoint {
  const char* name;
  ExtractFn library;
  ExtractFn model;
  int values_per_pixel;
};

const EntryPoint kGray{"ExtractRGB24AsGray", ExtractRGB24AsGray, ModelExtractGray, 1};
const EntryPoint kColor{"ExtractRGB24AsColor", ExtractRGB24AsColor, ModelExtractColor, 3};

ExtractParams Params(int mean_mode, int std_mode, int range_mode, int layout = LayoutPlanar,
                     uint8_t keep = 1) {
  ExtractParams p;
  std::memset(&p, 0, sizeof p);
  p.meanMode = mean_mode;
  p.stdMode = std_mode;
  p.rangeMode = range_mode;
  p.layout = layout;
  p.keepChannelOrder = keep;
  return p;
}

std::string Describe(const ExtractParams& p) {
  return "meanMode " + std::to_string(p.meanMode) + " stdMode " + std::to_string(p.stdMode) +
         " rangeMode " + std::to_string(p.rangeMode) + " layout " + std::to_string(p.layout) +
         " keep " + std::to_string(p.keepChannelOrder);
}

// A NaN with a payload of its own, which no arithmetic here produces.
const float kSentinel = FromBits(0x7FA5A5A5u);

// Runs the library's entry point on a copy of the pixels and returns what it
// wrote into an output array of the entry point's size.
std::vector<float> Extract(const EntryPoint& e, std::vector<uint8_t> pixels, int width, int height,
                           const ExtractParams& p) {
  ImageBuffer image{width, height, 3, pixels.data()};
  std::vector<float> out(static_cast<size_t>(width) * height * e.values_per_pixel);
  EXPECT_EQ(e.library(&image, out.data(), &p), PIXELPREP_OK) << Describe(p);
  return out;
}

// ---------------------------------------------------------------------------
// Validation.

struct CheckCase {
  int channels, mean_mode, std_mode, range_mode, layout;
  int want;
};

TEST(ExtractValidation, ChecksRunInOrderAndLeaveOutAndTheRecordAlone) {
  const CheckCase cases[] = {
      {4, 4, -1, 3, 2, PIXELPREP_ERR_CHANNELS},  // channels come first
      {1, 0, 0, 0, 0, PIXELPREP_ERR_CHANNELS},    {0, 0, 0, 0, 0, PIXELPREP_ERR_CHANNELS},
      {-3, 0, 0, 0, 0, PIXELPREP_ERR_CHANNELS},   {3, 4, -1, 3, 2, PIXELPREP_ERR_MEAN_MODE},
      {3, -1, 0, 0, 0, PIXELPREP_ERR_MEAN_MODE},  {3, 0, 4, 3, 2, PIXELPREP_ERR_STD_MODE},
      {3, 3, -1, 0, 0, PIXELPREP_ERR_STD_MODE},   {3, 0, 0, 3, 2, PIXELPREP_ERR_RANGE_MODE},
      {3, 0, 3, -1, 0, PIXELPREP_ERR_RANGE_MODE}, {3, 0, 0, 0, 2, PIXELPREP_ERR_LAYOUT},
      {3, 3, 3, 2, -1, PIXELPREP_ERR_LAYOUT},
  };
  std::vector<uint8_t> pixels(2 * 2 * 4, 50);
  for (const EntryPoint& e : {kGray, kColor}) {
    for (const CheckCase& c : cases) {
      ExtractParams p = Params(c.mean_mode, c.std_mode, c.range_mode, c.layout);
      p.mean[0] = 1.5f;
      p.stdDev[2] = 2.5f;
      unsigned char before[sizeof p];
      std::memcpy(before, &p, sizeof p);
      ImageBuffer image{2, 2, c.channels, pixels.data()};
      GuardedArray<float> out(2 * 2 * 3);
      EXPECT_EQ(e.library(&image, out.data(), &p), c.want)
          << e.name << " " << Describe(p) << " channels " << c.channels;
      EXPECT_EQ(e.model(&image, out.data(), &p), c.want);
      EXPECT_TRUE(out.Untouched()) << e.name;
      EXPECT_EQ(0, std::memcmp(before, &p, sizeof p)) << e.name;
    }
  }
}

TEST(ExtractValidation, KeepChannelOrderIsNotCheckedAndAnyNonZeroByteKeeps) {
  const uint8_t pixel[3] = {10, 20, 30};
  for (uint8_t keep : {1, 2, 0x80, 0xFF}) {
    const ExtractParams p = Params(0, 0, 0, LayoutInterleaved, keep);
    const std::vector<uint8_t> px(pixel, pixel + 3);
    EXPECT_EQ(Extract(kColor, px, 1, 1, p), (std::vector<float>{10, 20, 30})) << int{keep};
  }
}

TEST(ExtractValidation, TheRecordHoldsTheSameBytesAfterEverySuccessfulCall) {
  std::vector<uint8_t> pixels = {0, 10, 20, 30, 40, 50, 60, 70, 80};
  for (const EntryPoint& e : {kGray, kColor}) {
    for (int mean_mode = 0; mean_mode < 4; ++mean_mode) {
      for (int std_mode = 0; std_mode < 4; ++std_mode) {
        ExtractParams p = Params(mean_mode, std_mode, RangePerChannel);
        p.mean[0] = 7;
        p.mean[1] = 8;
        p.mean[2] = 9;
        p.stdDev[0] = 2;
        unsigned char before[sizeof p];
        std::memcpy(before, &p, sizeof p);
        Extract(e, pixels, 3, 1, p);
        EXPECT_EQ(0, std::memcmp(before, &p, sizeof p)) << Describe(p);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Images without pixels.

TEST(ExtractEmpty, RecordsWithoutPixelsWriteNothingInAnyMode) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{0, 0}, {0, 4}, {4, 0}, {-2, 3}, {3, -2}, {-2, -3}, {-1, -1}};
  uint8_t pixels[3] = {1, 2, 3};
  for (const EntryPoint& e : {kGray, kColor}) {
    for (const Size& s : sizes) {
      for (int mode = 0; mode < 4; ++mode) {
        const ExtractParams p = Params(mode, mode, mode % 3);
        ImageBuffer image{s.width, s.height, 3, pixels};
        GuardedArray<float> out(16);
        EXPECT_EQ(e.library(&image, out.data(), &p), PIXELPREP_OK)
            << e.name << " " << s.width << "x" << s.height;
        EXPECT_TRUE(out.Untouched()) << e.name;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Worked values of the gray extraction.

TEST(ExtractGray, PlainWeightingOfAPureRedPixel) {
  const std::vector<float> out = Extract(kGray, {0, 0, 255}, 1, 1, Params(0, 0, 0));
  EXPECT_EQ(out[0], 76.2449951171875f);
}

TEST(ExtractGray, GlobalRangeCanStepJustAboveOne) {
  const std::vector<float> out =
      Extract(kGray, {15, 15, 15, 0, 0, 0}, 2, 1, Params(0, 0, RangeGlobal));
  EXPECT_EQ(Bits(out[0]), Bits(1.0000001192092896f));
  EXPECT_EQ(out[1], 0.0f);
}

TEST(ExtractGray, GivenMeanShiftsByTheGrayValueOfTheTriple) {
  std::vector<uint8_t> pixels = {10, 200, 30, 255, 0, 128};
  ExtractParams p = Params(StatGiven, 0, 0);
  p.mean[0] = 100;  // red
  p.mean[1] = 50;   // green
  p.mean[2] = 25;   // blue
  const std::vector<float> out = Extract(kGray, pixels, 2, 1, p);
  const float shift = PixelRGBToGray(100, 50, 25);
  EXPECT_EQ(out[0], PixelRGBToGray(30, 200, 10) - shift);
  EXPECT_EQ(out[1], PixelRGBToGray(128, 0, 255) - shift);
}

TEST(ExtractGray, FullRangeImageScalesByOneOver255) {
  std::vector<uint8_t> pixels = {0, 17, 99, 255, 3, 40, 7, 7, 7};
  const std::vector<float> out = Extract(kGray, pixels, 3, 1, Params(0, 0, RangeGlobal));
  for (int p = 0; p < 3; ++p) {
    const uint8_t* px = &pixels[3 * p];
    EXPECT_EQ(out[p], PixelRGBToGray(px[2], px[1], px[0]) / 255.0f) << p;
  }
}

TEST(ExtractGray, ModesThatMeanTheSameForGrayGiveTheSameBits) {
  std::mt19937 rng(7);
  std::vector<uint8_t> pixels(5 * 4 * 3);
  for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng());
  const std::vector<float> base = Extract(kGray, pixels, 5, 4, Params(2, 2, 1, 0, 1));
  EXPECT_EQ(Extract(kGray, pixels, 5, 4, Params(3, 3, 1)), base);
  EXPECT_EQ(Extract(kGray, pixels, 5, 4, Params(2, 2, 2)), base);
  EXPECT_EQ(Extract(kGray, pixels, 5, 4, Params(2, 2, 1, LayoutInterleaved, 0)), base);
}

// ---------------------------------------------------------------------------
// The color extraction's modes on small fixtures.

// Two pixels, bytes blue, green, red.
const std::vector<uint8_t> kTwoPixels = {10, 20, 30, 40, 50, 60};

TEST(ExtractColor, PlainValuesInEveryLayoutAndOrder) {
  struct Case {
    int layout;
    uint8_t keep;
    std::vector<float> want;
  };
  const Case cases[] = {
      {LayoutInterleaved, 1, {10, 20, 30, 40, 50, 60}},
      {LayoutInterleaved, 0, {30, 20, 10, 60, 50, 40}},
      {LayoutPlanar, 1, {10, 40, 20, 50, 30, 60}},
      {LayoutPlanar, 0, {30, 60, 20, 50, 10, 40}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Extract(kColor, kTwoPixels, 2, 1, Params(0, 0, 0, c.layout, c.keep)), c.want)
        << c.layout << " " << int{c.keep};
  }
}

TEST(ExtractColor, GivenMeansShiftEachChannelAndImageGrayShiftsAllByOne) {
  ExtractParams p = Params(StatGiven, 0, 0, LayoutInterleaved);
  p.mean[0] = 3;  // red
  p.mean[1] = 2;  // green
  p.mean[2] = 1;  // blue
  EXPECT_EQ(Extract(kColor, kTwoPixels, 2, 1, p), (std::vector<float>{9, 18, 27, 39, 48, 57}));

  float mr, mg, mb, gray;
  CalcMean(kTwoPixels.data(), 2, mr, mg, mb, gray);
  p.meanMode = StatImageGray;
  const std::vector<float> out = Extract(kColor, kTwoPixels, 2, 1, p);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], kTwoPixels[i] - gray) << i;
}

TEST(ExtractColor, ImageDeviationsDivideByGrayOrByEachChannelsOwn) {
  std::vector<uint8_t> pixels = {10, 20, 30, 40, 80, 160, 0, 5, 9};
  // With meanMode 0 no mean is subtracted, but the deviations are still
  // centred on the caller's triple and its gray value, not on 0 and not on
  // the image's own means.
  const float given[3] = {70, 9, 33};  // red, green, blue
  float sr, sg, sb, gray;
  CalcStd(pixels.data(), 3, given[0], given[1], given[2],
          PixelRGBToGray(given[0], given[1], given[2]), sr, sg, sb, gray);
  float zr, zg, zb, zero_gray;
  CalcStd(pixels.data(), 3, 0, 0, 0, 0, zr, zg, zb, zero_gray);
  ASSERT_NE(Bits(gray), Bits(zero_gray));
  ASSERT_NE(Bits(sr), Bits(zr));
  const float own[3] = {sb, sg, sr};  // byte order
  ExtractParams by_gray_params = Params(0, 2, 0, 1);
  std::memcpy(by_gray_params.mean, given, sizeof given);
  ExtractParams by_own_params = Params(0, 3, 0, 1);
  std::memcpy(by_own_params.mean, given, sizeof given);
  const std::vector<float> by_gray = Extract(kColor, pixels, 3, 1, by_gray_params);
  const std::vector<float> by_own = Extract(kColor, pixels, 3, 1, by_own_params);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(Bits(by_gray[i]), Bits(pixels[i] / gray)) << i;
    EXPECT_EQ(Bits(by_own[i]), Bits(pixels[i] / own[i % 3])) << i;
  }
}

// Per channel (byte position), the smallest and largest output value.
void ChannelExtremes(const std::vector<float>& interleaved, float lo[3], float hi[3]) {
  for (int k = 0; k < 3; ++k) {
    lo[k] = INFINITY;
    hi[k] = -INFINITY;
  }
  for (size_t i = 0; i < interleaved.size(); ++i) {
    lo[i % 3] = std::fmin(lo[i % 3], interleaved[i]);
    hi[i % 3] = std::fmax(hi[i % 3], interleaved[i]);
  }
}

TEST(ExtractColor, PerChannelRangeMapsEachChannelOntoZeroToOne) {
  // The bounds take the same shift and division as the samples, so every
  // channel's darkest sample lands on 0 and its brightest on 1 exactly, in
  // the modes that shift and divide each channel by its own statistics.
  std::vector<uint8_t> pixels = {12, 200, 31, 90, 7, 64, 45, 128, 250, 3, 99, 100};
  for (int stat_mode : {0, 1, 3}) {
    ExtractParams p = Params(stat_mode, stat_mode, RangePerChannel, LayoutInterleaved);
    p.mean[0] = 5;
    p.mean[1] = 60;
    p.mean[2] = 20;
    p.stdDev[0] = 3;
    p.stdDev[1] = 0.5f;
    p.stdDev[2] = 7;
    float lo[3], hi[3];
    ChannelExtremes(Extract(kColor, pixels, 4, 1, p), lo, hi);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(lo[k], 0.0f) << Describe(p) << " byte " << k;
      EXPECT_EQ(hi[k], 1.0f) << Describe(p) << " byte " << k;
    }
  }
}

TEST(ExtractColor, GlobalRangeMapsTheImagesExtremesOntoZeroAndOne) {
  std::vector<uint8_t> pixels = {12, 200, 31, 90, 7, 64, 45, 128, 250};
  const std::vector<float> out = Extract(kColor, pixels, 3, 1, Params(0, 0, 1, LayoutInterleaved));
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(out[i], (pixels[i] - 7.0f) / (250.0f - 7.0f)) << i;
  }
  EXPECT_EQ(out[4], 0.0f);
  EXPECT_EQ(out[8], 1.0f);
}

TEST(ExtractColor, RangeBoundsMoveWithStatisticsOtherThanTheSamples) {
  // Global range, channel means: samples shift by their channel's mean but
  // the shared bounds by the gray mean. Per-channel range, gray mean: the
  // other way round.
  std::vector<uint8_t> pixels = {12, 200, 31, 90, 7, 64, 45, 128, 250};
  float m[3], gray;
  CalcMean(pixels.data(), 3, m[0], m[1], m[2], gray);
  float cmin[3], cmax[3], min_all, max_all;
  CalcMinMax(pixels.data(), 3, cmin[0], cmax[0], cmin[1], cmax[1], cmin[2], cmax[2], min_all,
             max_all);
  const std::vector<float> global =
      Extract(kColor, pixels, 3, 1, Params(3, 0, 1, LayoutInterleaved));
  const std::vector<float> own = Extract(kColor, pixels, 3, 1, Params(2, 0, 2, LayoutInterleaved));
  // The same with the caller's means: the bounds shift by their gray value.
  const float given[3] = {50, 120, 9};  // red, green, blue
  const float given_gray = PixelRGBToGray(given[0], given[1], given[2]);
  ExtractParams given_params = Params(StatGiven, 0, 1, LayoutInterleaved);
  std::memcpy(given_params.mean, given, sizeof given);
  const std::vector<float> global_given = Extract(kColor, pixels, 3, 1, given_params);
  for (int i = 0; i < 9; ++i) {
    const int c = 2 - i % 3;  // red, green, blue index of byte position i % 3
    const float all_lower = min_all - gray, all_upper = max_all - gray;
    EXPECT_EQ(Bits(global[i]), Bits(((pixels[i] - m[c]) - all_lower) / (all_upper - all_lower)))
        << i;
    const float lower = cmin[c] - m[c], upper = cmax[c] - m[c];
    EXPECT_EQ(Bits(own[i]), Bits(((pixels[i] - gray) - lower) / (upper - lower))) << i;
    const float given_lower = min_all - given_gray;
    const float given_upper = max_all - given_gray;
    EXPECT_EQ(Bits(global_given[i]),
              Bits(((pixels[i] - given[c]) - given_lower) / (given_upper - given_lower)))
        << i;
  }
}

// ---------------------------------------------------------------------------
// Scratch memory.

// The checks run outside the allocator scopes: a failing expectation
// allocates its message.
TEST(ExtractScratch, ColorTablesAreTheOnlyAllocationAndTheirFailureIs101) {
  std::vector<uint8_t> pixels(4 * 3 * 3, 9);
  ImageBuffer image{4, 3, 3, pixels.data()};
  for (int layout : {0, 1}) {
    const ExtractParams p = Params(3, 3, 2, layout);
    GuardedArray<float> out(4 * 3 * 3);
    int failed_status = 0;
    {
      FailingAllocatorScope fail(0);
      failed_status = ExtractRGB24AsColor(&image, out.data(), &p);
    }
    EXPECT_EQ(failed_status, PIXELPREP_ERR_NO_MEMORY);
    EXPECT_TRUE(out.Untouched());
    int status = -1;
    long allocations = 0;
    {
      FailingAllocatorScope count(-1);
      status = ExtractRGB24AsColor(&image, out.data(), &p);
      allocations = count.allocations();
    }
    EXPECT_EQ(status, PIXELPREP_OK);
    EXPECT_EQ(allocations, 1);
  }
}

TEST(ExtractScratch, GrayObtainsNoMemory) {
  std::vector<uint8_t> pixels(4 * 3 * 3, 9);
  ImageBuffer image{4, 3, 3, pixels.data()};
  const ExtractParams p = Params(3, 3, 2);
  std::vector<float> out(12);
  int status = -1;
  long allocations = 0;
  {
    FailingAllocatorScope fail(0);
    status = ExtractRGB24AsGray(&image, out.data(), &p);
    allocations = fail.allocations();
  }
  EXPECT_EQ(status, PIXELPREP_OK);
  EXPECT_EQ(allocations, 0);
}

// ---------------------------------------------------------------------------
// Every mode combination against the model, on every kernel set.

// Whole calls on every kernel set.
class ExtractMatchesModel : public pixelprep::test::ForcedIsaTest {};

struct Given {
  float mean[3];
  float std_dev[3];
};

// Ordinary statistics, then ones that make the divisions give infinities
// and NaN (zero deviations) and signed zeros.
const Given kGivens[] = {
    {{123.5f, 116.25f, 103.5f}, {58.4f, 57.1f, 57.4f}},
    {{0, 0, 0}, {0, 0, 0}},
    {{255, 0, 128}, {-2, 0, 1e-30f}},
};

// Compares library and model over all 48 mode combinations, both layouts
// and both orders; returns the number of calls compared.
int CompareAllModes(const std::vector<uint8_t>& pixels, int width, int height, const Given& given) {
  int compared = 0;
  for (const EntryPoint& e : {kGray, kColor}) {
    const size_t values = static_cast<size_t>(width) * height * e.values_per_pixel;
    GuardedArray<uint8_t> src(pixels.size());
    std::copy(pixels.begin(), pixels.end(), src.data());
    GuardedArray<float> out(values);
    std::vector<float> want(values);
    for (int mean_mode = 0; mean_mode < 4; ++mean_mode)
      for (int std_mode = 0; std_mode < 4; ++std_mode)
        for (int range_mode = 0; range_mode < 3; ++range_mode)
          for (int layout = 0; layout < 2; ++layout)
            for (uint8_t keep : {0, 1}) {
              ExtractParams p = Params(mean_mode, std_mode, range_mode, layout, keep);
              std::memcpy(p.mean, given.mean, sizeof p.mean);
              std::memcpy(p.stdDev, given.std_dev, sizeof p.stdDev);
              ImageBuffer image{width, height, 3, src.data()};
              std::fill_n(out.data(), values, kSentinel);
              std::fill_n(want.data(), values, kSentinel);
              EXPECT_EQ(e.library(&image, out.data(), &p), PIXELPREP_OK);
              EXPECT_EQ(e.model(&image, want.data(), &p), PIXELPREP_OK);
              EXPECT_TRUE(SameBits(out.data(), want.data(), values))
                  << e.name << " " << width << "x" << height << " " << Describe(p);
              ++compared;
            }
    EXPECT_TRUE(out.FrontGuardIntact());
  }
  return compared;
}

TEST_P(ExtractMatchesModel, RandomImagesEndingOnEveryVectorTail) {
  std::mt19937 rng(1234);
  int compared = 0;
  // Single rows of 0 to 19 pixels end on every tail of the four- and
  // eight-pixel blocks; a few larger images cover whole blocks and rows.
  std::vector<std::pair<int, int>> sizes;
  for (int w = 0; w <= 19; ++w) sizes.push_back({w, 1});
  sizes.insert(sizes.end(), {{7, 5}, {33, 3}, {64, 9}});
  for (const auto& [width, height] : sizes) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng());
    compared += CompareAllModes(pixels, width, height, kGivens[(width + height) % 3]);
  }
  EXPECT_EQ(compared, static_cast<int>(sizes.size()) * 2 * 192);
}

// The color output computes each value directly below a count, through the
// table from it on, and through a lane row (where the set has one) from a
// larger count: rows of pixel counts on both sides of the set's thresholds
// and at them.
TEST_P(ExtractMatchesModel, CountsAroundThePlanThresholds) {
  const pixelprep::detail::ExtractTuning& tuning = pixelprep::detail::ExtractTuningFor(GetParam());
  std::mt19937 rng(4321);
  int compared = 0, sizes = 0;
  for (const int t : {tuning.direct_pixels, tuning.lane_pixels}) {
    for (const int width : {t - 1, t, t + 1}) {
      if (width < 1) continue;
      std::vector<uint8_t> pixels(static_cast<size_t>(width) * 3);
      for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng());
      compared += CompareAllModes(pixels, width, 1, kGivens[width % 3]);
      ++sizes;
    }
  }
  EXPECT_EQ(compared, sizes * 2 * 192);
}

TEST_P(ExtractMatchesModel, InfinitiesAndNaNFromZeroDivisorsAreBitIdentical) {
  // A flat image has zero deviations and equal bounds in every channel;
  // with the given zero deviations too, every division by zero occurs.
  for (int width : {1, 5, 8, 13}) {
    const std::vector<uint8_t> flat(static_cast<size_t>(width) * 2 * 3, 77);
    for (const Given& given : kGivens) CompareAllModes(flat, width, 2, given);
  }
  // The divisions really do give NaN and infinities here.
  std::vector<uint8_t> flat(3 * 9, 77);
  const std::vector<float> nan_out = Extract(kColor, flat, 9, 1, Params(0, 0, 2));
  for (float v : nan_out) EXPECT_TRUE(std::isnan(v));
  const std::vector<float> inf_out = Extract(kGray, flat, 9, 1, Params(0, 1, 0));
  for (float v : inf_out) EXPECT_TRUE(std::isinf(v));
}

TEST_P(ExtractMatchesModel, StatisticsForEveryQuotientTierAreBitIdentical) {
  // Where the AVX2 set computes the color values in lanes, deviations with
  // exact reciprocals take the multiply, ordinary ones the corrected
  // quotient, and a tiny one (huge values) or a negative one the same
  // checks; each call must still give the model's bits.
  const Given givens[] = {
      {{0.5f, 17.0f, 250.0f}, {2.0f, 0.25f, 4.0f}},
      {{123.675f, 116.28f, 103.53f}, {58.395f, 57.12f, 57.375f}},
      {{0, 0, 0}, {255.0f, 255.0f, 255.0f}},
      {{-3.5f, 300.0f, 1e6f}, {-0.7f, 3e-6f, 1e4f}},
  };
  std::mt19937 rng(4321);
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{37, 3}, {5, 1}, {64, 2}}) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng());
    for (const Given& given : givens) {
      EXPECT_EQ(CompareAllModes(pixels, width, height, given), 2 * 192);
    }
  }
}

PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(ExtractMatchesModel);

}  // namespace
