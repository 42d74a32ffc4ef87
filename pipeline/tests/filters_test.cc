#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cv_resize.h"
#include "filter.h"
#include "pil_resample.h"

namespace pixelprep::filters {
namespace {

std::vector<int32_t> PilRow(const PilTable& t, int i) {
  return {t.weights.begin() + i * t.taps, t.weights.begin() + i * t.taps + t.count[i]};
}

std::vector<int16_t> CvRow(const CvTable& t, int i) {
  return {t.weights.begin() + i * t.taps, t.weights.begin() + (i + 1) * t.taps};
}

// Halving with the triangle stretched to support 2, worked out by hand: the
// first output's window is cut at 0 (3/7, 3/7, 1/7 of 2^22), an inner one
// takes 1/8, 3/8, 3/8, 1/8 of four inputs.
TEST(PilCoefficients, BilinearHalvingIsTheStretchedTriangle) {
  const PilTable t = PilCoefficients(10, 5, PilKernel::kBilinear);
  EXPECT_EQ(t.taps, 5);
  EXPECT_EQ(t.first[0], 0);
  EXPECT_EQ(PilRow(t, 0), (std::vector<int32_t>{1797559, 1797559, 599186}));
  EXPECT_EQ(t.first[2], 3);
  EXPECT_EQ(PilRow(t, 2), (std::vector<int32_t>{524288, 1572864, 1572864, 524288}));
  EXPECT_EQ(t.first[4], 7);
  EXPECT_EQ(PilRow(t, 4), (std::vector<int32_t>{599186, 1797559, 1797559}));
}

// Every window lies inside the input and its weights add up to one, to the
// rounding of each weight, for every kernel at extreme ratios both ways.
TEST(PilCoefficients, WindowsStayInsideAndWeightsSumToOne) {
  const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {4000, 3}, {3, 4000}, {97, 31}, {31, 97}};
  for (PilKernel kernel : {PilKernel::kBox, PilKernel::kBilinear, PilKernel::kHamming,
                           PilKernel::kBicubic, PilKernel::kLanczos}) {
    for (const auto& size : sizes) {
      const PilTable t = PilCoefficients(size[0], size[1], kernel);
      for (int i = 0; i < size[1]; ++i) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(kernel) << " " << size[0] << "->"
                                        << size[1] << " output " << i);
        ASSERT_GE(t.first[i], 0);
        ASSERT_GE(t.count[i], 1);
        ASSERT_LE(t.count[i], t.taps);
        ASSERT_LE(t.first[i] + t.count[i], size[0]);
        int64_t sum = 0;
        for (int32_t w : PilRow(t, i)) sum += w;
        EXPECT_LE(std::llabs(sum - (int64_t{1} << kPilPrecisionBits)), t.count[i]);
      }
    }
  }
}

// A 2x enlargement: across, the edge outputs hold the edge pixels whole;
// down, the first output keeps its fraction over two clamped rows, as
// OpenCV's passes do.
TEST(CvCoefficients, LinearEdgesAcrossAreWholeAndDownAreFractions) {
  const CvTable across = CvCoefficients(4, 8, CvInterpolation::kLinear, false, true);
  EXPECT_EQ(across.first[0], 0);
  EXPECT_EQ(CvRow(across, 0), (std::vector<int16_t>{2048, 0}));
  EXPECT_EQ(CvRow(across, 1), (std::vector<int16_t>{1536, 512}));
  EXPECT_EQ(across.first[7], 3);
  EXPECT_EQ(CvRow(across, 7), (std::vector<int16_t>{2048, 0}));
  const CvTable down = CvCoefficients(4, 8, CvInterpolation::kLinear, false, false);
  EXPECT_EQ(down.first[0], -1);
  EXPECT_EQ(CvRow(down, 0), (std::vector<int16_t>{512, 1536}));
}

// Keys' cubic with a = -0.75 at a quarter past a pixel, by hand:
// -0.10546875, 0.87890625, 0.26171875, -0.03515625 of 2048.
TEST(CvCoefficients, CubicWeightsAreKeysKernelAtMinusThreeQuarters) {
  const CvTable t = CvCoefficients(4, 8, CvInterpolation::kCubic, false, true);
  EXPECT_EQ(t.first[1], -1);
  EXPECT_EQ(CvRow(t, 1), (std::vector<int16_t>{-216, 1800, 536, -72}));
}

// INTER_AREA enlarging: output 1 of a 2x enlargement starts inside input 0
// and takes no share of input 1 (its cell ends on the pixel boundary).
TEST(CvCoefficients, AreaEnlargingUsesTheCellOverlap) {
  const CvTable t = CvCoefficients(4, 8, CvInterpolation::kLinear, true, true);
  EXPECT_EQ(CvRow(t, 0), (std::vector<int16_t>{2048, 0}));
  EXPECT_EQ(CvRow(t, 1), (std::vector<int16_t>{2048, 0}));
  const CvTable third = CvCoefficients(2, 3, CvInterpolation::kLinear, true, true);
  EXPECT_EQ(third.first[1], 0);
  EXPECT_EQ(CvRow(third, 1), (std::vector<int16_t>{1024, 1024}));
}

TEST(FilterNames, EveryNameReadsBackToItsFilter) {
  for (int i = 0; i < kFilterCount; ++i) {
    Filter filter;
    ASSERT_TRUE(FilterByName(FilterName(i), &filter)) << i;
    EXPECT_EQ(static_cast<int>(filter), i);
  }
  Filter filter = Filter::kCvArea;
  EXPECT_FALSE(FilterByName("bicubic", &filter));
  EXPECT_EQ(filter, Filter::kCvArea);
  EXPECT_EQ(FilterName(kFilterCount), nullptr);
  EXPECT_EQ(FilterName(-1), nullptr);
}

}  // namespace
}  // namespace pixelprep::filters
