#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "pixelprep.h"
#include "support/guarded_array.h"

namespace {

using pixelprep::test::GuardedArray;

// Literal fill: every pixel index in order, every channel in order.
std::vector<uint8_t> ModelFill(int width, int height, int channels,
                               const uint8_t* value) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * channels);
  for (int p = 0; p < width * height; ++p)
    for (int k = 0; k < channels; ++k) out[p * channels + k] = value[k];
  return out;
}

TEST(FillWithPadValue, WritesTheTupleIntoEveryPixelForEachChannelCount) {
  const uint8_t value[8] = {11, 22, 33, 44, 55, 66, 77, 88};
  for (int channels = 1; channels <= 8; ++channels) {
    for (int width : {1, 2, 3, 7, 16, 33, 100}) {
      for (int height : {1, 2, 5}) {
        GuardedArray<uint8_t> buffer(width * height * channels);
        ImageBuffer image{width, height, channels, buffer.data()};
        ASSERT_EQ(FillWithPadValue(&image, value), PIXELPREP_OK);
        const std::vector<uint8_t> want =
            ModelFill(width, height, channels, value);
        ASSERT_EQ(std::vector<uint8_t>(buffer.data(),
                                       buffer.data() + buffer.size()),
                  want)
            << width << "x" << height << "x" << channels;
        EXPECT_TRUE(buffer.FrontGuardIntact());
      }
    }
  }
}

TEST(FillWithPadValue, TwoByOneThreeChannelImageHoldsTheTupleTwice) {
  uint8_t pixels[6] = {0, 0, 0, 0, 0, 0};
  const uint8_t value[3] = {1, 2, 3};
  ImageBuffer image{2, 1, 3, pixels};
  EXPECT_EQ(FillWithPadValue(&image, value), PIXELPREP_OK);
  const uint8_t want[6] = {1, 2, 3, 1, 2, 3};
  EXPECT_EQ(0, memcmp(pixels, want, sizeof want));
}

TEST(FillWithPadValue, RecordsWithoutPixelsAreLeftUntouched) {
  struct Case {
    int width, height, channels;
  };
  const Case cases[] = {{0, 0, 3},  {0, 5, 3},  {5, 0, 3},   {4, 4, 0},
                        {-2, 3, 3}, {3, -2, 3}, {-2, -3, 3}, {-1, -1, 1},
                        {4, 4, -3}};
  const uint8_t value[3] = {1, 2, 3};
  for (const Case& c : cases) {
    GuardedArray<uint8_t> buffer(64);
    ImageBuffer image{c.width, c.height, c.channels, buffer.data()};
    EXPECT_EQ(FillWithPadValue(&image, value), PIXELPREP_OK);
    EXPECT_TRUE(buffer.Untouched())
        << c.width << "x" << c.height << "x" << c.channels;
  }
}

}  // namespace
