/*
 * Checks where an image lands on a canvas and what samples come out of it. Place turns a size and
 * Options into a Placement, CanvasSamples gives the number of samples that needs, and Letterbox
 * then fills the canvas and the float tensor; they belong in this order, with unchanged options.
 * The Place tests compare with geometry worked out by hand. The fixture tests compare pixels and
 * samples, some on a flat image whose result is known, others against a plain model that resizes
 * and pastes apart.
 */
#include "letterbox.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "filter.h"
#include "pixelprep.h"
#include "presets.h"

namespace pixelprep::letterbox {
namespace {

// Leaves everything but the size at its default; the tests rely on those defaults being a centred
// letterbox with a pad of 114.
Options Canvas(int width, int height) {
  Options o;
  o.width = width;
  o.height = height;
  return o;
}

// A placement worked out by hand, but for the original size.
struct Geometry {
  // The whole image is scaled to the resized size, the crop box is the part of that which is kept,
  // and the offset is where the box's top left corner goes on the canvas. Without a crop the box
  // is the whole resized image.
  double scale_x, scale_y;
  int resized_width, resized_height;
  int crop_x, crop_y, crop_width, crop_height;
  int offset_x, offset_y, canvas_width, canvas_height;
};

// The scales are compared to within a few units in the last place, the integers exactly. The
// original size is not part of Geometry, so checking it is left to the caller.
void ExpectGeometry(const Placement& p, const Geometry& g) {
  EXPECT_DOUBLE_EQ(p.scale_x, g.scale_x);
  EXPECT_DOUBLE_EQ(p.scale_y, g.scale_y);
  EXPECT_EQ(p.resized_width, g.resized_width);
  EXPECT_EQ(p.resized_height, g.resized_height);
  EXPECT_EQ(p.crop_x, g.crop_x);
  EXPECT_EQ(p.crop_y, g.crop_y);
  EXPECT_EQ(p.crop_width, g.crop_width);
  EXPECT_EQ(p.crop_height, g.crop_height);
  EXPECT_EQ(p.offset_x, g.offset_x);
  EXPECT_EQ(p.offset_y, g.offset_y);
  EXPECT_EQ(p.canvas_width, g.canvas_width);
  EXPECT_EQ(p.canvas_height, g.canvas_height);
}

// The geometry of each fit, worked out by hand.
TEST(Place, FitsScalesAndAlignsAsEachOptionSays) {
  struct Case {
    const char* what;
    int width, height;
    Options options;
    Geometry expected;
  };
  // Works on a copy, so the shared square, wide and small stay as they are for the other cases.
  const auto with = [](Options o, auto change) {
    change(&o);
    return o;
  };
  const Options square = Canvas(640, 640);
  const Options wide = Canvas(640, 384);
  const Options small = Canvas(224, 224);
  // In the first case the width binds: 640 / 600 scales 400 to 426.67, rounded to 427, and the
  // slack of 213 rows puts 106 above and 107 below. For 1 x 1000 the width would come to 0.01 and
  // is held at 1. Cropping takes the larger ratio instead: 451 x 300 becomes 337 x 224, and of the
  // 113 columns over, 56 are cut on the left.
  const Case cases[] = {
      {"426.67 rounds up", 600, 400, square, 640.0 / 600, 640.0 / 600, 640, 427, 0, 0, 640, 427, 0,
       106, 640, 640},
      {"tall", 400, 600, square, 640.0 / 600, 640.0 / 600, 427, 640, 0, 0, 427, 640, 106, 0, 640,
       640},
      {"same size", 640, 640, square, 1, 1, 640, 640, 0, 0, 640, 640, 0, 0, 640, 640},
      {"odd slack", 451, 300, small, 224.0 / 451, 224.0 / 451, 224, 149, 0, 0, 224, 149, 0, 37, 224,
       224},
      {"upscaled", 3, 3, Canvas(8, 8), 8.0 / 3, 8.0 / 3, 8, 8, 0, 0, 8, 8, 0, 0, 8, 8},
      {"a pixel at least", 1, 1000, Canvas(10, 10), 0.01, 0.01, 1, 10, 0, 0, 1, 10, 4, 0, 10, 10},
      {"one pixel canvas", 100, 100, Canvas(1, 1), 0.01, 0.01, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1},
      {"rectangle, height binds", 600, 400, wide, 0.96, 0.96, 576, 384, 0, 0, 576, 384, 32, 0, 640,
       384},
      {"rectangle, width binds", 1000, 400, wide, 0.64, 0.64, 640, 256, 0, 0, 640, 256, 0, 64, 640,
       384},
      {"no upscale", 600, 400, with(square, [](Options* o) { o->no_upscale = true; }), 1, 1, 600,
       400, 0, 0, 600, 400, 20, 120, 640, 640},
      {"no upscale, large", 1280, 640, with(square, [](Options* o) { o->no_upscale = true; }), 0.5,
       0.5, 640, 320, 0, 0, 640, 320, 0, 160, 640, 640},
      {"top-left", 600, 400, with(square, [](Options* o) { o->align = Align::kTopLeft; }),
       640.0 / 600, 640.0 / 600, 640, 427, 0, 0, 640, 427, 0, 0, 640, 640},
      {"minimal, stride 32", 600, 400, with(square, [](Options* o) { o->minimal = true; }),
       640.0 / 600, 640.0 / 600, 640, 427, 0, 0, 640, 427, 0, 10, 640, 448},
      {"minimal, stride 100", 600, 400,
       with(square,
            [](Options* o) {
              o->minimal = true;
              // The canvas becomes the resized size rounded up to the stride: 640 to 700 and 427
              // to 500, so it can be wider than the 640 asked for. Half of 60 and half of 73,
              // rounded down, are the offsets 30 and 36.
              o->stride = 100;
            }),
       640.0 / 600, 640.0 / 600, 640, 427, 0, 0, 640, 427, 30, 36, 700, 500},
      {"crop", 600, 400, with(small, [](Options* o) { o->fit = Fit::kCrop; }), 0.56, 0.56, 336, 224,
       56, 0, 224, 224, 0, 0, 224, 224},
      {"crop, odd overhang", 451, 300, with(small, [](Options* o) { o->fit = Fit::kCrop; }),
       224.0 / 300, 224.0 / 300, 337, 224, 56, 0, 224, 224, 0, 0, 224, 224},
      {"crop, tall into wide", 400, 600, with(wide, [](Options* o) { o->fit = Fit::kCrop; }), 1.6,
       1.6, 640, 960, 0, 288, 640, 384, 0, 0, 640, 384},
      {"crop, top-left", 600, 400,
       with(small,
            [](Options* o) {
              o->fit = Fit::kCrop;
              o->align = Align::kTopLeft;
            }),
       0.56, 0.56, 336, 224, 0, 0, 224, 224, 0, 0, 224, 224},
      {"crop, no upscale, small", 100, 50,
       with(small,
            [](Options* o) {
              o->fit = Fit::kCrop;
              o->no_upscale = true;
            }),
       1, 1, 100, 50, 0, 0, 100, 50, 62, 87, 224, 224},
      {"crop, no upscale, one side over", 300, 100,
       with(small,
            [](Options* o) {
              // At scale 1 the image is wider than the canvas but not as high, so both happen at
              // once: (300 - 224) / 2 = 38 columns are cut on the left and (224 - 100) / 2 = 62
              // rows of pad go above.
              o->fit = Fit::kCrop;
              o->no_upscale = true;
            }),
       1, 1, 300, 100, 38, 0, 224, 100, 0, 62, 224, 224},
      {"stretch", 600, 400, with(wide, [](Options* o) { o->fit = Fit::kStretch; }), 640.0 / 600,
       0.96, 640, 384, 0, 0, 640, 384, 0, 0, 640, 384},
      {"stretch, no upscale", 600, 400,
       with(wide,
            [](Options* o) {
              // Each axis is limited by itself: the width would grow from 600 to 640 and so stays
              // at scale 1, with 20 columns of pad on either side, while the height still shrinks
              // by 384 / 400 = 0.96.
              o->fit = Fit::kStretch;
              o->no_upscale = true;
            }),
       1, 0.96, 600, 384, 0, 0, 600, 384, 20, 0, 640, 384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Placement p = Place(c.width, c.height, c.options);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    ExpectGeometry(p, c.expected);
  }
}

// The options of preset on a width x height canvas, with resize.
Options PresetCanvas(Preset preset, int width, int height, int resize = 0) {
  Options o = Canvas(width, height);
  io::ReadOptions read;
  // ApplyPreset also wants read options, which Place has no use for, so read is thrown away.
  // resize is set afterwards so that the caller's value holds.
  ApplyPreset(preset, &o, &read);
  o.resize = resize;
  return o;
}

// torchvision's Resize(resize) + CenterCrop(canvas): the shorter side to
// resize, the longer truncated, the crop's offsets rounded as Python
// rounds, and a crop larger than the resized image padded, the extra pixel
// right or bottom ((crop - side) // 2 before it).
TEST(Place, TorchvisionResizeThenCenterCrop) {
  struct Case {
    const char* what;
    int width, height, resize;
    Geometry expected;
  };
  // The two scales differ because each is taken from whole pixel sizes: for 500 x 375 the width is
  // 256 * 500 / 375 = 341.33, cut to 341, so x is scaled by 341 / 500 and y by 256 / 375. The
  // crop's x is (341 - 224) / 2 = 58.5, rounded to the even 58. In the thin strip 16384 * 200000 =
  // 3276800000 is past INT_MAX.
  const Case cases[] = {
      {"landscape",
       500,
       375,
       256,
       {341.0 / 500, 256.0 / 375, 341, 256, 58, 16, 224, 224, 0, 0, 224, 224}},
      {"portrait",
       375,
       500,
       256,
       {256.0 / 375, 341.0 / 500, 256, 341, 16, 58, 224, 224, 0, 0, 224, 224}},
      {"square",
       300,
       300,
       256,
       {256.0 / 300, 256.0 / 300, 256, 256, 16, 16, 224, 224, 0, 0, 224, 224}},
      // 426.67 truncated, not rounded to 427.
      {"longer side truncated",
       500,
       300,
       256,
       {426.0 / 500, 256.0 / 300, 426, 256, 101, 16, 224, 224, 0, 0, 224, 224}},
      // (343 - 224) / 2 = 59.5 rounds to the even 60; (341 - 224) / 2 = 58.5 to 58.
      {"half to even, up",
       400,
       298,
       256,
       {343.0 / 400, 256.0 / 298, 343, 256, 60, 16, 224, 224, 0, 0, 224, 224}},
      {"upscaled",
       20,
       10,
       256,
       {512.0 / 20, 256.0 / 10, 512, 256, 144, 16, 224, 224, 0, 0, 224, 224}},
      {"larger than 4000",
       6000,
       4000,
       256,
       {384.0 / 6000, 256.0 / 4000, 384, 256, 80, 16, 224, 224, 0, 0, 224, 224}},
      {"rectangular crop",
       640,
       480,
       256,
       {341.0 / 640, 256.0 / 480, 341, 256, 70, 78, 200, 100, 0, 0, 200, 100}},
      // The crop is taller than the resized image: 23 rows of pad, 11 above.
      {"crop taller",
       301,
       201,
       201,
       {301.0 / 301, 201.0 / 201, 301, 201, 38, 0, 224, 201, 0, 11, 224, 224}},
      {"crop wider",
       201,
       301,
       201,
       {201.0 / 201, 301.0 / 301, 201, 301, 0, 38, 201, 224, 11, 0, 224, 224}},
      {"crop larger both ways",
       100,
       100,
       151,
       {151.0 / 100, 151.0 / 100, 151, 151, 0, 0, 151, 151, 36, 36, 224, 224}},
      {"crop larger, even slack",
       300,
       200,
       200,
       {300.0 / 300, 200.0 / 200, 300, 200, 38, 0, 224, 200, 0, 12, 224, 224}},
      // resize * longer overflows an int: the longer side is held at INT_MAX.
      {"thin strip",
       1,
       200000,
       16384,
       {16384.0, INT_MAX / 200000.0, 16384, INT_MAX, 8080, (INT_MAX - 224 + 1) / 2, 224, 224, 0, 0,
        224, 224}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The crop size is the canvas size of the expected geometry, so each case states it once.
    const Options o = PresetCanvas(Preset::kTorchvision, c.expected.canvas_width,
                                   c.expected.canvas_height, c.resize);
    ExpectGeometry(Place(c.width, c.height, o), c.expected);
  }
}

// The detection letterbox: round(w r) x round(h r) with Python's round
// (half to even), then the slack's half d padded round(d - 0.1) before and
// round(d + 0.1) after, which for odd slack puts the extra pixel right or
// bottom.
TEST(Place, DetectionLetterboxRoundsHalfToEvenAndSplitsThePad) {
  struct Case {
    const char* what;
    int width, height, canvas_width, canvas_height;
    int resized_width, resized_height;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      // 853 / 2 = 426.5: 426, where half away from zero gives 427.
      {"half down to even", 1280, 853, 640, 640, 640, 426, 0, 107, 0, 107},
      {"half down, width", 853, 1280, 640, 640, 426, 640, 107, 0, 107, 0},
      {"half up to even", 1280, 855, 640, 640, 640, 428, 0, 106, 0, 106},
      {"424.5", 1280, 849, 640, 640, 640, 424, 0, 108, 0, 108},
      // d = 106.5: round(106.4) = 106 above, round(106.6) = 107 below.
      {"odd slack", 1280, 854, 640, 640, 640, 427, 0, 106, 0, 107},
      // 2 * 1.25 = 2.5 becomes 2; d = 1.5 splits 1 and 2.
      {"upscaled tiny", 2, 4, 5, 5, 2, 5, 1, 0, 2, 0},
      {"rectangular canvas", 1920, 1080, 640, 384, 640, 360, 0, 12, 0, 12},
      {"no slack", 640, 640, 640, 640, 640, 640, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Placement p = Place(c.width, c.height,
                              PresetCanvas(Preset::kUltralytics, c.canvas_width, c.canvas_height));
    EXPECT_EQ(p.resized_width, c.resized_width);
    EXPECT_EQ(p.resized_height, c.resized_height);
    EXPECT_EQ(p.crop_width, c.resized_width);
    EXPECT_EQ(p.crop_height, c.resized_height);
    EXPECT_EQ(p.offset_x, c.left);
    EXPECT_EQ(p.offset_y, c.top);
    // Placement has no right or bottom pad, so both are what the canvas has left after the offset
    // and the image.
    EXPECT_EQ(p.canvas_width - p.offset_x - p.crop_width, c.right);
    EXPECT_EQ(p.canvas_height - p.offset_y - p.crop_height, c.bottom);
    // The split itself, on the float halves the pipeline computes.
    const double dw = (c.canvas_width - c.resized_width) / 2.0;
    const double dh = (c.canvas_height - c.resized_height) / 2.0;
    // A half such as 1.5 becomes 1.4 and 1.6, so 1 before and 2 after; a whole number such as 107
    // gives 107 on both sides. With the 0.1 the rounding never meets an exact half.
    EXPECT_EQ(p.offset_x, std::lround(dw - 0.1));
    EXPECT_EQ(p.offset_y, std::lround(dh - 0.1));
    EXPECT_EQ(c.right, std::lround(dw + 0.1));
    EXPECT_EQ(c.bottom, std::lround(dh + 0.1));
  }
  // Without the preset the same image rounds half away from zero.
  EXPECT_EQ(Place(1280, 853, Canvas(640, 640)).resized_height, 427);
}

// A 4 x 2 image of one colour, letterboxed into 8 x 8: it becomes 8 x 4 at
// rows 2 to 5, since the bilinear filter keeps a flat image flat.
class LetterboxFlatImage : public testing::Test {
 protected:
  static constexpr int kSize = 8;
  // Stored blue first, so the image's red is 30 and its blue 10.
  static constexpr uint8_t kBgr[3] = {10, 20, 30};

  void SetUp() override {
    image_.width = 4;
    image_.height = 2;
    for (int p = 0; p < 8; ++p) image_.pixels.insert(image_.pixels.end(), kBgr, kBgr + 3);
    options_.width = kSize;
    options_.height = kSize;
  }

  // The options have to be final before this call, because placement, sample count and drawing all
  // read them and have to agree. The tensor starts at -1 so that a sample left unwritten does not
  // pass for a 0. A failed ASSERT leaves only this function, not the test that called it.
  void Run() {
    placement_ = Place(image_.width, image_.height, options_);
    tensor_.assign(CanvasSamples(placement_, options_), -1.0f);
    std::string error;
    ASSERT_TRUE(Letterbox(image_, options_, placement_, &canvas_, tensor_.data(), &error)) << error;
  }

  static bool InImage(int y) { return y >= 2 && y < 6; }

  // Bit-for-bit float comparison.
  static void ExpectBits(float actual, float expected, int index) {
    // Comparing bytes means that expected values must be computed with float operations that round
    // alike: v / 255.0f and v * (1 / 255.0f) can differ in the last bit. It also tells 0.0 from
    // -0.0.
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
  // The pad is set red first but stored blue first, so a pad pixel reads 3, 2, 1 on the canvas.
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
      // Each channel is a plane of 64 samples, red, green, then blue: channel 1 of pixel 20 is at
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
      // The byte keeps its scale and the mean and deviation are multiplied by 255 instead.
      // Dividing v by 255 first is the same in exact arithmetic but can round differently, which
      // the bit comparison would show.
      const float shifted = v - 255.0f * mean[c];
      ExpectBits(tensor_[p * 3 + c], shifted / (255.0f * std_dev[c]), p * 3 + c);
    }
  }
}

TEST_F(LetterboxFlatImage, GrayTensorIsOnePlaneOfWeightedGray) {
  options_.gray = true;
  Run();
  ASSERT_EQ(tensor_.size(), static_cast<size_t>(kSize * kSize));
  // The weights go by colour, so the arguments are red, green, blue and not in canvas order.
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
  // Varied bytes, because on a flat image an unneeded resize could go unnoticed.
  for (size_t i = 0; i < image_.pixels.size(); ++i) {
    image_.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
  }
  Run();
  EXPECT_EQ(canvas_.pixels, image_.pixels);
  EXPECT_EQ(placement_.scale_x, 1.0);
}

TEST_F(LetterboxFlatImage, RefusesAnImageTooLargeForTheLibrary) {
  io::Bgr8Image huge;  // never allocated: the size is checked first
  // Place only takes numbers, so it works without pixels. Letterbox has to refuse by size alone,
  // as huge has no buffer to read.
  huge.width = 40000;
  huge.height = 20000;
  std::vector<float> tensor(kSize * kSize * 3);
  std::string error;
  placement_ = Place(huge.width, huge.height, options_);
  EXPECT_FALSE(Letterbox(huge, options_, placement_, &canvas_, tensor.data(), &error));
  EXPECT_EQ(error, "image too large (40000x20000)");
  // A crop of a thin strip would resize it past what a record holds; the
  // canvas is never made.
  io::Bgr8Image strip;
  strip.width = 11;
  strip.height = 1;
  strip.pixels.resize(11 * 3);
  options_.fit = Fit::kCrop;
  // Filling 8192 rows from one takes a scale of 8192, which makes the width 11 * 8192 = 90112. The
  // pixels exist this time, so the refusal is about the resized size.
  options_.width = options_.height = 8192;
  placement_ = Place(strip.width, strip.height, options_);
  EXPECT_FALSE(Letterbox(strip, options_, placement_, &canvas_, tensor.data(), &error));
  EXPECT_EQ(error, "resized image too large (90112x8192)");
  // Nothing has drawn on canvas_ in this test, so a width of 0 shows that neither refusal created
  // it.
  EXPECT_EQ(canvas_.width, 0);
}

// A 13 x 7 image of distinct pixels, put on its canvas under each fit; the
// model resizes with the library alone and places the pixels itself.
class LetterboxGeometry : public testing::Test {
 protected:
  void SetUp() override {
    image_.width = 13;
    image_.height = 7;
    // Neighbouring bytes differ by 29 modulo 256, so a shift by a pixel or a swap of channels
    // changes the canvas.
    for (int i = 0; i < 13 * 7 * 3; ++i) {
      image_.pixels.push_back(static_cast<uint8_t>(i * 29 + 7));
    }
  }

  // The canvas by the geometry's words: pad everywhere, then the crop box
  // of the image resized apart by the options' filter copied pixel by pixel
  // to the offset.
  io::Bgr8Image Model(const Placement& p, const Options& o) {
    // Covers the unscaled case, where the pixels are used as they are and no filter runs.
    io::Bgr8Image resized = image_;
    if (p.resized_width != image_.width || p.resized_height != image_.height) {
      resized.width = p.resized_width;
      resized.height = p.resized_height;
      resized.pixels.assign(size_t(p.resized_width) * p.resized_height * 3, 0);
      ImageBuffer src = {image_.width, image_.height, 3, image_.pixels.data()};
      ImageBuffer dst = {resized.width, resized.height, 3, resized.pixels.data()};
      EXPECT_EQ(filters::Resize(src, dst, o.filter, false), "");
    }
    io::Bgr8Image canvas;
    canvas.width = p.canvas_width;
    canvas.height = p.canvas_height;
    for (int i = 0; i < canvas.width * canvas.height; ++i) {
      for (int c = 2; c >= 0; --c) {
        canvas.pixels.push_back(static_cast<uint8_t>(o.pad_rgb[c]));
      }
    }
    // No clipping is done: the loops rely on the crop box lying inside the resized image and on
    // offset plus crop staying inside the canvas.
    for (int y = 0; y < p.crop_height; ++y) {
      for (int x = 0; x < p.crop_width; ++x) {
        for (int c = 0; c < 3; ++c) {
          canvas.pixels[((p.offset_y + y) * canvas.width + p.offset_x + x) * 3 + c] =
              resized.pixels[((p.crop_y + y) * resized.width + p.crop_x + x) * 3 + c];
        }
      }
    }
    return canvas;
  }

  io::Bgr8Image image_;
};

TEST_F(LetterboxGeometry, CanvasIsTheModelsForEveryFitAlignmentAndCanvas) {
  struct Case {
    Fit fit;
    Align align;
    bool no_upscale;
    bool minimal;
    int width, height;
  };
  const Case cases[] = {
      {Fit::kLetterbox, Align::kCenter, false, false, 16, 16},
      {Fit::kLetterbox, Align::kTopLeft, false, false, 16, 16},
      {Fit::kLetterbox, Align::kCenter, false, false, 20, 9},
      {Fit::kLetterbox, Align::kCenter, true, false, 30, 30},
      {Fit::kLetterbox, Align::kTopLeft, true, false, 30, 20},
      {Fit::kLetterbox, Align::kCenter, false, true, 32, 32},
      {Fit::kCrop, Align::kCenter, false, false, 8, 8},
      {Fit::kCrop, Align::kTopLeft, false, false, 8, 8},
      {Fit::kCrop, Align::kCenter, false, false, 5, 9},
      {Fit::kCrop, Align::kCenter, true, false, 10, 10},
      {Fit::kCrop, Align::kCenter, true, false, 20, 20},
      {Fit::kStretch, Align::kCenter, false, false, 9, 17},
      {Fit::kStretch, Align::kCenter, true, false, 9, 17},
      {Fit::kStretch, Align::kTopLeft, true, false, 9, 17},
  };
  for (const Case& c : cases) {
    Options o = Canvas(c.width, c.height);
    o.fit = c.fit;
    o.align = c.align;
    o.no_upscale = c.no_upscale;
    o.minimal = c.minimal;
    // Matters to the minimal case: 13 x 7 scaled into 32 x 32 becomes 32 x 17, and 17 rounded up
    // to a multiple of 8 gives a canvas 24 rows high with 3 rows of pad above.
    o.stride = 8;
    // Makes the pad's channels unequal, so that a pad written in the wrong order shows.
    o.pad_rgb[0] = 1;
    SCOPED_TRACE(testing::Message()
                 << FitName(c.fit) << " " << AlignName(c.align)
                 << (c.no_upscale ? " no-upscale " : " ") << c.width << "x" << c.height);
    const Placement p = Place(image_.width, image_.height, o);
    std::vector<float> values(CanvasSamples(p, o));
    io::Bgr8Image canvas;
    std::string error;
    ASSERT_TRUE(Letterbox(image_, o, p, &canvas, values.data(), &error)) << error;
    const io::Bgr8Image model = Model(p, o);
    EXPECT_EQ(canvas.width, model.width);
    EXPECT_EQ(canvas.height, model.height);
    EXPECT_EQ(canvas.pixels, model.pixels);
  }
}

// Where the resized image is whole canvas rows it is resized into them, and
// elsewhere apart and pasted; both give the model's canvas, for every
// filter, on shapes of each kind: landscape letterboxed (whole rows), at the
// top, stretched (the whole canvas), enlarged, portrait, cropped, unscaled.
TEST_F(LetterboxGeometry, ResizingIntoTheCanvasRowsGivesThePastedCanvas) {
  struct Case {
    int image_width, image_height;
    Fit fit;
    Align align;
    int width, height;
  };
  // 97 x 41 on a canvas 40 wide comes to 40 x 17, which fills whole rows and on the 40 x 17 canvas
  // leaves no pad. 41 x 97 gives 17 x 40, whose rows are shared with pad at the sides. 1 x 1 on 5
  // x 3 becomes 3 x 3 with one column of pad on either side.
  const Case cases[] = {
      {97, 41, Fit::kLetterbox, Align::kCenter, 40, 40},
      {97, 41, Fit::kLetterbox, Align::kCenter, 41, 41},
      {97, 41, Fit::kLetterbox, Align::kTopLeft, 40, 40},
      {97, 41, Fit::kLetterbox, Align::kCenter, 40, 17},
      {97, 41, Fit::kStretch, Align::kCenter, 31, 23},
      {97, 41, Fit::kLetterbox, Align::kCenter, 200, 120},
      {41, 97, Fit::kLetterbox, Align::kCenter, 40, 40},
      {97, 41, Fit::kCrop, Align::kCenter, 40, 40},
      {40, 20, Fit::kLetterbox, Align::kCenter, 40, 40},
      {1, 1, Fit::kLetterbox, Align::kCenter, 5, 3},
  };
  for (const filters::Filter filter :
       {filters::Filter::kPixelprep, filters::Filter::kCvLinear, filters::Filter::kCvArea,
        filters::Filter::kPilBicubic, filters::Filter::kPilNearest}) {
    for (const Case& c : cases) {
      image_.width = c.image_width;
      image_.height = c.image_height;
      image_.pixels.clear();
      for (int i = 0; i < c.image_width * c.image_height * 3; ++i) {
        // The i / 7 term keeps the pattern from simply repeating every 251 bytes.
        image_.pixels.push_back(static_cast<uint8_t>((i * 37 + i / 7) % 251));
      }
      Options o = Canvas(c.width, c.height);
      o.fit = c.fit;
      o.align = c.align;
      o.filter = filter;
      o.pad_rgb[1] = 3;
      SCOPED_TRACE(testing::Message() << filters::FilterName(filter) << " " << c.image_width << "x"
                                      << c.image_height << " " << FitName(c.fit) << " "
                                      << AlignName(c.align) << " " << c.width << "x" << c.height);
      const Placement p = Place(image_.width, image_.height, o);
      std::vector<float> values(CanvasSamples(p, o));
      io::Bgr8Image canvas;
      std::string error;
      ASSERT_TRUE(Letterbox(image_, o, p, &canvas, values.data(), &error)) << error;
      EXPECT_EQ(canvas.pixels, Model(p, o).pixels);
    }
  }
}

// uint8 is the canvas bytes: red, green, blue planes, or with --bgr and
// --interleaved the canvas exactly as stored.
TEST_F(LetterboxGeometry, Uint8SamplesAreTheCanvasBytesInTheChosenOrder) {
  for (const bool bgr : {false, true}) {
    for (const bool interleaved : {false, true}) {
      Options o = Canvas(16, 12);
      o.dtype = Dtype::kUint8;
      o.bgr = bgr;
      o.interleaved = interleaved;
      o.std_rgb[0] = 0.5f;  // ignored: no normalisation
      const Placement p = Place(image_.width, image_.height, o);
      std::vector<float> values(CanvasSamples(p, o));
      io::Bgr8Image canvas;
      std::string error;
      ASSERT_TRUE(Letterbox(image_, o, p, &canvas, values.data(), &error)) << error;
      std::vector<uint8_t> bytes(values.size());
      StoreSamples(values.data(), values.size(), o.dtype, bytes.data());
      const int pixels = 16 * 12;
      for (int i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) {
          // The canvas is blue first, so without bgr channel c, counted from red, is byte 2 - c of
          // the pixel.
          const uint8_t stored = canvas.pixels[i * 3 + (bgr ? c : 2 - c)];
          // Channel 2 of pixel 5 is sample 5 * 3 + 2 = 17 when interleaved and 2 * 192 + 5 = 389
          // in planes.
          const size_t at = interleaved ? size_t(i) * 3 + c : size_t(c) * pixels + i;
          ASSERT_EQ(bytes[at], stored) << "pixel " << i << " channel " << c;
        }
      }
      if (bgr && interleaved) {
        EXPECT_EQ(bytes, canvas.pixels);
      }
    }
  }
}

// --bgr turns the float channels round too: the planes blue, green, red.
TEST_F(LetterboxFlatImage, BgrPlanesAreBlueGreenRed) {
  // The values are those of the planar test above with the first and last plane changed over. The
  // pad is equal in all channels, so only the image rows tell the two orders apart.
  options_.bgr = true;
  Run();
  const float image_bgr[3] = {10.0f, 20.0f, 30.0f};
  for (int c = 0; c < 3; ++c) {
    for (int p = 0; p < kSize * kSize; ++p) {
      const float v = InImage(p / kSize) ? image_bgr[c] : 114.0f;
      ExpectBits(tensor_[c * kSize * kSize + p], v / 255.0f, c * kSize * kSize + p);
    }
  }
}

}  // namespace
}  // namespace pixelprep::letterbox
