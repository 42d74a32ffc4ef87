/*
 * Checks three pixel routines against expected values worked out independently: blending BGRA onto
 * a pad colour, turning CMYK into BGR, and rotating or mirroring an image upright. Blending is
 * swept over every level and alpha and compared with the plain rounding formula, while the other
 * two run through small tables of hand-worked results. Comparisons are exact, so a result one
 * level off fails.
 */
#include "pixel_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pixelprep::io {
namespace {

// The nearest integer to x / 255 (never a tie, 255 being odd).
int Nearest(int x) { return static_cast<int>(std::lround(x / 255.0)); }

TEST(CompositeOntoPad, RoundsStraightAlphaToTheNearestLevel) {
  // Every colour and alpha over three pad levels, against the literal rule.
  for (const int pad : {0, 114, 255}) {
    std::vector<uint8_t> src;
    for (int c = 0; c < 256; ++c) {
      for (int a = 0; a < 256; ++a) {
        // Each colour byte is a one-to-one function of c, so every channel meets all 256 levels at
        // every alpha, 65536 pixels in all. The three functions differ, so swapped channels show
        // up.
        src.insert(src.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c ^ 0x5a), uint8_t(a)});
      }
    }
    const size_t pixels = src.size() / 4;
    const uint8_t pad_bgr[3] = {uint8_t(pad), uint8_t(255 - pad), 7};
    std::vector<uint8_t> dst(pixels * 3);
    CompositeOntoPad(src.data(), dst.data(), pixels, pad_bgr);
    for (size_t i = 0; i < pixels; ++i) {
      const int a = src[4 * i + 3];
      for (int k = 0; k < 3; ++k) {
        // For example, colour 100 at alpha 128 over pad 114 gives 12800 + 14478 = 27278, and 27278
        // / 255 = 106.97, so 107.
        const int expected = Nearest(src[4 * i + k] * a + pad_bgr[k] * (255 - a));
        ASSERT_EQ(dst[3 * i + k], expected) << "pixel " << i << " channel " << k;
      }
    }
    // In place gives the same bytes.
    CompositeOntoPad(src.data(), src.data(), pixels, pad_bgr);
    // The in-place call overwrites src, so it has to follow the loop that reads it. Output takes 3
    // bytes per pixel against 4 of input, so only the first dst.size() bytes are compared.
    ASSERT_EQ(std::vector<uint8_t>(src.begin(), src.begin() + dst.size()), dst);
  }
}

TEST(CompositeOntoPad, KeepsOpaqueAndHidesTransparent) {
  const uint8_t src[8] = {50, 100, 200, 255, 50, 100, 200, 0};
  const uint8_t pad_bgr[3] = {1, 2, 3};
  uint8_t dst[6];
  CompositeOntoPad(src, dst, 2, pad_bgr);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), (std::vector<uint8_t>{50, 100, 200, 1, 2, 3}));
}

TEST(CmykToBgr, AdobeInvertedAndPlainCmyk) {
  struct Case {
    uint8_t cmyk[4];
    bool inverted;
    uint8_t bgr[3];
  };
  // Cyan, the first input byte, drives red, the last output byte. The final plain row is the
  // complement of the fourth inverted one, so both give the same colour.
  const Case cases[] = {
      // Adobe: 255 is no ink, so (255, 255, 255, 255) is white.
      {{255, 255, 255, 255}, true, {255, 255, 255}},
      {{0, 0, 0, 255}, true, {0, 0, 0}},
      {{255, 128, 0, 128}, true, {0, 64, 128}},     // 128*128/255 = 64.25
      {{200, 100, 50, 254}, true, {50, 100, 199}},  // 49.8, 99.6, 199.2
      // Plain: 0 is no ink.
      {{0, 0, 0, 0}, false, {255, 255, 255}},
      {{255, 0, 0, 0}, false, {255, 255, 0}},
      {{55, 155, 205, 1}, false, {50, 100, 199}},
  };
  for (const Case& c : cases) {
    uint8_t bgr[3];
    CmykToBgr(c.cmyk, bgr, 1, c.inverted);
    EXPECT_EQ(std::vector<uint8_t>(bgr, bgr + 3), std::vector<uint8_t>(c.bgr, c.bgr + 3))
        << int(c.cmyk[0]) << "," << int(c.cmyk[1]) << "," << int(c.cmyk[2]) << "," << int(c.cmyk[3])
        << (c.inverted ? " inverted" : " plain");
  }
}

TEST(ApplyOrientation, TurnsEachOfTheEightUpright) {
  // A 3 x 2 image whose pixels are numbered 0 to 5 row by row.
  struct Case {
    int orientation;
    int width;
    std::vector<int> upright;
  };
  // Orientations 5 to 8 swap the sides, so the width becomes 2. In 6, the left column read upwards
  // (3, 0) becomes the top row, a clockwise quarter turn. The values 0 and 9 lie outside 1 to 8
  // and leave the image unchanged.
  const Case cases[] = {
      {1, 3, {0, 1, 2, 3, 4, 5}}, {2, 3, {2, 1, 0, 5, 4, 3}}, {3, 3, {5, 4, 3, 2, 1, 0}},
      {4, 3, {3, 4, 5, 0, 1, 2}}, {5, 2, {0, 3, 1, 4, 2, 5}}, {6, 2, {3, 0, 4, 1, 5, 2}},
      {7, 2, {5, 2, 4, 1, 3, 0}}, {8, 2, {2, 5, 1, 4, 0, 3}}, {0, 3, {0, 1, 2, 3, 4, 5}},
      {9, 3, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    Bgr8Image image;
    image.width = 3;
    image.height = 2;
    for (int i = 0; i < 6; ++i) {
      // The offsets of 10 and 20 tie the three bytes of a pixel together, so a move that splits or
      // reorders them is caught below.
      image.pixels.insert(image.pixels.end(), {uint8_t(i), uint8_t(10 + i), uint8_t(20 + i)});
    }
    ApplyOrientation(c.orientation, &image);
    EXPECT_EQ(image.width, c.width) << c.orientation;
    EXPECT_EQ(image.height, 6 / c.width) << c.orientation;
    std::vector<int> order;
    for (size_t i = 0; i < image.pixels.size(); i += 3) {
      EXPECT_EQ(image.pixels[i + 1], image.pixels[i] + 10);
      EXPECT_EQ(image.pixels[i + 2], image.pixels[i] + 20);
      order.push_back(image.pixels[i]);
    }
    EXPECT_EQ(order, c.upright) << c.orientation;
  }
}

}  // namespace
}  // namespace pixelprep::io
