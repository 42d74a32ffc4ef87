/*
 * Checks the placement arithmetic on a table of sizes, then the pixels and floats that Letterbox
 * produces. The fixture holds a small flat image whose result can be worked out by hand; each test
 * changes options_ or image_ first and then calls Run, which fills canvas_, tensor_ and
 * placement_. Floats are compared bit for bit, so the expected values must be computed with the
 * same operations in the same order as the code under test.
 */
#include "letterbox.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "pixelprep.h"

namespace pixelprep::letterbox {
namespace {

TEST(PlaceInSquare, FitsTheLongerSideAndCentresTheShorter) {
  struct Case {
    int width, height, size;
    int resized_width, resized_height, offset_x, offset_y;
  };
  // In the first row the scale is min(640 / 600, 640 / 400) = 1.0667, so the height is 426.67,
  // rounded to 427. That leaves 213 rows of slack: 106 go above and 107 below.
  const Case cases[] = {
      {600, 400, 640, 640, 427, 0, 106},  // 426.67 rounds up
      {400, 600, 640, 427, 640, 106, 0},
      {640, 640, 640, 640, 640, 0, 0},
      {451, 300, 224, 224, 149, 0, 37},
      {3, 3, 8, 8, 8, 0, 0},                // upscaled
      {1, 1000, 10, 1, 10, 4, 0},           // never narrower than a pixel
      {100, 100, 1, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const Placement p = PlaceInSquare(c.width, c.height, c.size);
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.size);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    // Exact equality holds only if PlaceInSquare does the same divisions in double.
    EXPECT_EQ(p.scale, std::min(static_cast<double>(c.size) / c.width,
                                static_cast<double>(c.size) / c.height));
    EXPECT_EQ(p.resized_width, c.resized_width);
    EXPECT_EQ(p.resized_height, c.resized_height);
    EXPECT_EQ(p.offset_x, c.offset_x);
    EXPECT_EQ(p.offset_y, c.offset_y);
  }
}

// A 4 x 2 image of one colour, letterboxed into 8 x 8: it becomes 8 x 4 at
// rows 2 to 5, since the bilinear filter keeps a flat image flat.
class LetterboxFlatImage : public testing::Test {
 protected:
  static constexpr int kSize = 8;
  // Blue first, with three different values, so that swapped channels show up.
  static constexpr uint8_t kBgr[3] = {10, 20, 30};

  void SetUp() override {
    image_.width = 4;
    image_.height = 2;
    for (int p = 0; p < 8; ++p) image_.pixels.insert(image_.pixels.end(), kBgr, kBgr + 3);
    options_.size = kSize;
  }

  void Run() {
    // No expected value is -1, so a float that Letterbox failed to write is caught.
    tensor_.assign(TensorFloats(options_), -1.0f);
    std::string error;
    // A failed ASSERT leaves Run only; the calling test carries on.
    ASSERT_TRUE(Letterbox(image_, options_, &canvas_, tensor_.data(), &placement_, &error))
        << error;
  }

  // The scale is min(8 / 4, 8 / 2) = 2, which makes the image 4 rows high with (8 - 4) / 2 = 2 pad
  // rows above it.
  static bool InImage(int y) { return y >= 2 && y < 6; }

  // Bit-for-bit float comparison.
  static void ExpectBits(float actual, float expected, int index) {
    // Stricter than ==, since 0.0 and -0.0 differ here.
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
        << "at " << index << ": " << actual << " != " << expected;
  }

  io::Bgr8Image image_;
  Options options_;
  io::Bgr8Image canvas_;
  std::vector<float> tensor_;
  Placement placement_;
};

TEST_F(LetterboxFlatImage, CanvasHoldsThePadAroundTheResizedImage) {
  options_.pad_rgb[0] = 1;  // red
  options_.pad_rgb[1] = 2;
  options_.pad_rgb[2] = 3;
  Run();
  ASSERT_EQ(canvas_.width, kSize);
  ASSERT_EQ(canvas_.height, kSize);
  EXPECT_EQ(placement_.offset_y, 2);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const uint8_t* px = &canvas_.pixels[(y * kSize + x) * 3];
      // The pad is given as red 1, green 2, blue 3 but the canvas stores blue first, so its bytes
      // read 3, 2, 1.
      const uint8_t expected[3] = {static_cast<uint8_t>(InImage(y) ? 10 : 3),
                                   static_cast<uint8_t>(InImage(y) ? 20 : 2),
                                   static_cast<uint8_t>(InImage(y) ? 30 : 1)};
      EXPECT_EQ(std::memcmp(px, expected, 3), 0) << "pixel " << x << "," << y;
    }
  }
}

TEST_F(LetterboxFlatImage, PlanarTensorIsRedGreenBlueOver255) {
  Run();
  const float image_rgb[3] = {30.0f, 20.0f, 10.0f};
  for (int c = 0; c < 3; ++c) {
    for (int p = 0; p < kSize * kSize; ++p) {
      const float v = InImage(p / kSize) ? image_rgb[c] : 114.0f;
      // Planes follow one another: green (c = 1) at pixel 20, which is row 2, column 4, is float
      // 64 + 20 = 84.
      const int index = c * kSize * kSize + p;
      ExpectBits(tensor_[index], v / 255.0f, index);
    }
  }
}

TEST_F(LetterboxFlatImage, ImageNetNormalisationWorksOnTheByteScale) {
  options_.subtract_mean = true;
  const float mean[3] = {0.485f, 0.456f, 0.406f};
  const float std_dev[3] = {0.229f, 0.224f, 0.225f};
  std::memcpy(options_.mean_rgb, mean, sizeof mean);
  std::memcpy(options_.std_rgb, std_dev, sizeof std_dev);
  options_.interleaved = true;
  Run();
  const float image_rgb[3] = {30.0f, 20.0f, 10.0f};
  for (int p = 0; p < kSize * kSize; ++p) {
    for (int c = 0; c < 3; ++c) {
      const float v = InImage(p / kSize) ? image_rgb[c] : 114.0f;
      // Dividing v by 255 first would be equal on paper but can round differently and fail the bit
      // comparison. Red in the image is (30 - 123.675) / 58.395, about -1.604.
      const float shifted = v - 255.0f * mean[c];
      ExpectBits(tensor_[p * 3 + c], shifted / (255.0f * std_dev[c]), p * 3 + c);
    }
  }
}

TEST_F(LetterboxFlatImage, GrayTensorIsOnePlaneOfWeightedGray) {
  options_.gray = true;
  Run();
  ASSERT_EQ(tensor_.size(), static_cast<size_t>(kSize * kSize));
  // The weights come from the library's own function, so the test pins the channel order and
  // scaling, not the weights.
  const float image_gray = PixelRGBToGray(30.0f, 20.0f, 10.0f);
  const float pad_gray = PixelRGBToGray(114.0f, 114.0f, 114.0f);
  for (int p = 0; p < kSize * kSize; ++p) {
    const float v = InImage(p / kSize) ? image_gray : pad_gray;
    ExpectBits(tensor_[p], v / 255.0f, p);
  }
}

TEST_F(LetterboxFlatImage, AnImageOfTheCanvasSizeIsPastedUnchanged) {
  image_.width = kSize;
  image_.height = kSize;
  image_.pixels.resize(kSize * kSize * 3);
  for (size_t i = 0; i < image_.pixels.size(); ++i) {
    // The cast wraps modulo 256 (i = 7 gives 270, stored as 14), and neighbouring bytes differ, so
    // a shifted or filtered copy would not match.
    image_.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
  }
  Run();
  EXPECT_EQ(canvas_.pixels, image_.pixels);
  EXPECT_EQ(placement_.scale, 1.0);
}

TEST_F(LetterboxFlatImage, RefusesAnImageTooLargeForTheLibrary) {
  io::Bgr8Image huge;  // never allocated: the size is checked first
  huge.width = 40000;
  huge.height = 20000;
  std::vector<float> tensor(TensorFloats(options_));
  std::string error;
  // pixels is empty while the size claims 800 million pixels, so the refusal has to come before
  // any pixel is read. The reason carries no path; LetterboxFile adds it.
  EXPECT_FALSE(Letterbox(huge, options_, &canvas_, tensor.data(), &placement_, &error));
  EXPECT_EQ(error, "image too large (40000x20000)");
}

}  // namespace
}  // namespace pixelprep::letterbox
