// The C entry points of the fit and the tensor against the C++ code they
// wrap: every field of the C records must reach the same options, so each
// case sets a different field and compares placements and bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "letterbox.h"
#include "pixelprep/pipeline.h"

namespace pixelprep::letterbox {
namespace {

// Checks the C calls for option checking, placement, tensors and normalisation, using the C++
// functions as the reference. Each entry of the case table changes a C record and a C++ record in
// step, and the first test runs both sides and compares placements, sizes and bytes. The remaining
// tests cover refused options, images and buffers, the pixel limit on a fitted image, and the
// reported normalisation. Outputs are filled beforehand with a marker, 0xa5 or 7.0, to show
// whether a call wrote them. A new option field needs a case that sets it on both sides, or a lost
// copy goes unnoticed.
struct Case {
  const char* what;
  void (*change)(PixelprepTensorOptions*, Options*);
};

// Every case starts from fresh default records, so changes do not add up from one to the next. The
// first changes nothing and so compares the two sets of defaults. The lambdas capture nothing,
// which lets them convert to plain function pointers.
const Case kCases[] = {
    {"defaults", [](PixelprepTensorOptions*, Options*) {}},
    {"rectangle",
     [](PixelprepTensorOptions* c, Options* o) {
       // Unequal sides, so that a swapped width and height shows.
       c->width = o->width = 96;
       c->height = o->height = 40;
     }},
    {"crop, top-left",
     [](PixelprepTensorOptions* c, Options* o) {
       // The C constant and the C++ enumerator are different types, so each side is set on its
       // own.
       c->fit = PixelprepFitCrop, o->fit = Fit::kCrop;
       c->align = PixelprepAlignTopLeft, o->align = Align::kTopLeft;
     }},
    {"stretch", [](PixelprepTensorOptions* c,
                   Options* o) { c->fit = PixelprepFitStretch, o->fit = Fit::kStretch; }},
    {"no upscale",
     [](PixelprepTensorOptions* c, Options* o) { c->no_upscale = o->no_upscale = true; }},
    {"minimal, stride 7",
     [](PixelprepTensorOptions* c, Options* o) {
       c->minimal = o->minimal = true;
       c->stride = o->stride = 7;
     }},
    {"pad, mean, deviation",
     [](PixelprepTensorOptions* c, Options* o) {
       // The three channels get different values, so a channel order mistaken in the copy changes
       // the result.
       const uint8_t pad[3] = {1, 2, 250};
       const float mean[3] = {0.485f, 0.456f, 0.406f};
       const float deviation[3] = {0.229f, 0.224f, 0.225f};
       c->subtract_mean = o->subtract_mean = true;
       for (int k = 0; k < 3; ++k) {
         c->pad_rgb[k] = pad[k], o->pad_rgb[k] = pad[k];
         c->mean_rgb[k] = o->mean_rgb[k] = mean[k];
         c->std_rgb[k] = o->std_rgb[k] = deviation[k];
       }
     }},
    {"gray", [](PixelprepTensorOptions* c, Options* o) { c->gray = o->gray = true; }},
    {"interleaved",
     [](PixelprepTensorOptions* c, Options* o) { c->interleaved = o->interleaved = true; }},
    {"bgr float16",
     [](PixelprepTensorOptions* c, Options* o) {
       c->bgr = o->bgr = true;
       c->dtype = PixelprepFloat16, o->dtype = Dtype::kFloat16;
     }},
    {"uint8", [](PixelprepTensorOptions* c,
                 Options* o) { c->dtype = PixelprepUint8, o->dtype = Dtype::kUint8; }},
};

// A repeatable image of packed three-byte pixels.
io::Bgr8Image Pattern(int width, int height) {
  io::Bgr8Image image;
  image.width = width;
  image.height = height;
  // The cast makes the product a size_t from the first multiplication, so it does not overflow an
  // int.
  image.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    // The bytes climb by 7 and wrap at 251: 0, 7, 14, up to 245, then 1. The pattern repeats every
    // 251 bytes, which does not line up with the 183-byte rows of the 61-pixel image used below.
    image.pixels[i] = static_cast<uint8_t>(i * 7 % 251);
  }
  return image;
}

// Compares field by field, so a field added to the placement must be added here too. The scales
// are compared exactly, without a tolerance, because both sides are expected to do the same
// arithmetic.
void ExpectSamePlacement(const PixelprepPlacement& c, const Placement& p) {
  EXPECT_EQ(c.width, p.width);
  EXPECT_EQ(c.height, p.height);
  EXPECT_EQ(c.canvas_width, p.canvas_width);
  EXPECT_EQ(c.canvas_height, p.canvas_height);
  EXPECT_EQ(c.scale_x, p.scale_x);
  EXPECT_EQ(c.scale_y, p.scale_y);
  EXPECT_EQ(c.resized_width, p.resized_width);
  EXPECT_EQ(c.resized_height, p.resized_height);
  EXPECT_EQ(c.crop_x, p.crop_x);
  EXPECT_EQ(c.crop_y, p.crop_y);
  EXPECT_EQ(c.crop_width, p.crop_width);
  EXPECT_EQ(c.crop_height, p.crop_height);
  EXPECT_EQ(c.offset_x, p.offset_x);
  EXPECT_EQ(c.offset_y, p.offset_y);
}

TEST(TensorCApi, EveryFieldReachesTheSameOptions) {
  const io::Bgr8Image image = Pattern(61, 37);
  const ImageBuffer buffer = View(image);
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.what);
    PixelprepTensorOptions c = PixelprepDefaultTensorOptions();
    Options o;
    c.width = o.width = 48;  // small canvases keep the case fast
    c.height = o.height = 48;
    // Runs after the canvas size is set, so a case can replace it, as the rectangle does with
    // 96x40.
    test.change(&c, &o);
    char error[256];
    // Shows that the case is a valid one before its results are compared.
    ASSERT_EQ(PixelprepCheckTensorOptions(&c, error, sizeof error), 0) << error;

    const Placement expected = Place(image.width, image.height, o);
    PixelprepPlacement placed;
    ASSERT_EQ(PixelprepPlace(image.width, image.height, &c, &placed), 0);
    ExpectSamePlacement(placed, expected);

    // The size is worked out on the C++ side and the C call must agree. A 48x48 canvas of three
    // float32 channels takes 27648 bytes.
    const size_t bytes = CanvasSamples(expected, o) * SampleBytes(o.dtype);
    ASSERT_EQ(PixelprepTensorBytes(&placed, &c), bytes);
    // The two buffers start with different fills, zero and 0xa5, so a byte that neither call
    // writes still shows as a difference.
    std::vector<uint8_t> want(bytes), got(bytes, 0xa5);
    io::Bgr8Image canvas;
    std::string reason;
    ASSERT_TRUE(LetterboxTensor(buffer, o, expected, &canvas, want.data(), &reason)) << reason;
    // The tensor call returns its own placement, checked apart from the one PixelprepPlace gave.
    PixelprepPlacement returned;
    ASSERT_EQ(PixelprepTensor(&buffer, &c, &returned, got.data(), got.size(), error, sizeof error),
              0)
        << error;
    ExpectSamePlacement(returned, expected);
    EXPECT_EQ(want, got);
  }
}

TEST(TensorCApi, RefusesUnsoundOptionsWithTheReason) {
  struct Refused {
    const char* reason;
    void (*change)(PixelprepTensorOptions*);
  };
  // Each change is made to default options, which are valid, so the reason must come from that
  // change alone. Some need two fields, because the fault lies in how they combine.
  const Refused cases[] = {
      {"the canvas must be 1 to 16384 pixels a side, got 0x640",
       [](PixelprepTensorOptions* o) { o->width = 0; }},
      {"the canvas must be 1 to 16384 pixels a side, got 640x16385",
       [](PixelprepTensorOptions* o) { o->height = 16385; }},
      {"unknown fit", [](PixelprepTensorOptions* o) { o->fit = 3; }},
      {"unknown alignment", [](PixelprepTensorOptions* o) { o->align = -1; }},
      {"unknown dtype", [](PixelprepTensorOptions* o) { o->dtype = 3; }},
      {"a switch is neither 0 nor 1", [](PixelprepTensorOptions* o) { o->gray = 2; }},
      {"the stride must be 1 to 4096", [](PixelprepTensorOptions* o) { o->stride = 0; }},
      {"a minimal canvas is for the letterbox fit",
       [](PixelprepTensorOptions* o) {
         // Either setting is accepted without the other; a minimal canvas with a crop is not.
         o->minimal = 1;
         o->fit = PixelprepFitCrop;
       }},
      {"the pixel limit must be 1 to 715827881, got 0",
       [](PixelprepTensorOptions* o) { o->max_pixels = 0; }},
      {"the pixel limit must be 1 to 715827881, got 715827882",
       [](PixelprepTensorOptions* o) { o->max_pixels = PIXELPREP_LARGEST_MAX_PIXELS + 1; }},
      {"deviations must be positive", [](PixelprepTensorOptions* o) { o->std_rgb[1] = 0; }},
      {"deviations must be positive", [](PixelprepTensorOptions* o) { o->std_rgb[2] = -1; }},
      {"means and deviations must be finite",
       [](PixelprepTensorOptions* o) { o->mean_rgb[0] = 1.0f / 0.0f; }},
      // Finite options whose tensors would not be: 255 times them overflows,
      // or the quotient does, in float32 or (at 1e-6) in float16.
      {"255 times each mean and deviation must be finite in single precision",
       [](PixelprepTensorOptions* o) { o->std_rgb[1] = 1e38f; }},
      {"255 times each mean and deviation must be finite in single precision",
       [](PixelprepTensorOptions* o) {
         o->subtract_mean = 1;
         o->mean_rgb[2] = 1e38f;
       }},
      {"the means and deviations give samples that are not finite in float32",
       [](PixelprepTensorOptions* o) { o->std_rgb[0] = 1e-40f; }},
      {"the means and deviations give samples that are not finite in float16",
       [](PixelprepTensorOptions* o) {
         // A sample of 255 divided by 255 times 1e-6 is a million, past float16's largest value of
         // 65504. Float32 holds it, so the dtype has to change as well.
         o->dtype = PixelprepFloat16;
         o->std_rgb[2] = 1e-6f;
       }},
      {"uint8 gives the canvas bytes, which have no gray channel",
       [](PixelprepTensorOptions* o) {
         o->dtype = PixelprepUint8;
         o->gray = 1;
       }},
      {"uint8 gives the canvas bytes, without a mean or deviation",
       [](PixelprepTensorOptions* o) {
         o->dtype = PixelprepUint8;
         // The default deviations pass with uint8, as the case table above shows; this value
         // differs from them.
         o->std_rgb[0] = 0.5f;
       }},
  };
  const io::Bgr8Image image = Pattern(5, 4);
  const ImageBuffer buffer = View(image);
  for (const Refused& test : cases) {
    SCOPED_TRACE(test.reason);
    PixelprepTensorOptions o = PixelprepDefaultTensorOptions();
    test.change(&o);
    char error[256];
    EXPECT_EQ(PixelprepCheckTensorOptions(&o, error, sizeof error), 1);
    EXPECT_STREQ(error, test.reason);
    // The tensor call refuses them alike and writes nothing.
    std::vector<float> tensor(3 * 640 * 640, 7.0f);
    EXPECT_EQ(PixelprepTensor(&buffer, &o, nullptr, tensor.data(), tensor.size() * 4, error,
                              sizeof error),
              1);
    EXPECT_STREQ(error, test.reason);
    EXPECT_EQ(tensor.front(), 7.0f);
  }
}

TEST(TensorCApi, RefusesUnfitImagesAndBuffersWithoutWriting) {
  const PixelprepTensorOptions options = PixelprepDefaultTensorOptions();
  const io::Bgr8Image image = Pattern(5, 4);
  // Not const, since the channel count is spoiled further down.
  ImageBuffer buffer = View(image);
  std::vector<float> tensor(3 * 640 * 640, 7.0f);
  char error[256];
  // One byte short of the tensor, the closest size that must be refused.
  EXPECT_EQ(PixelprepTensor(&buffer, &options, nullptr, tensor.data(), tensor.size() * 4 - 1, error,
                            sizeof error),
            1);
  EXPECT_STREQ(error, "the tensor buffer is smaller than the tensor");
  // The next call gets the full buffer size, so the channel count is the one thing left to refuse.
  buffer.channels = 4;
  EXPECT_EQ(PixelprepTensor(&buffer, &options, nullptr, tensor.data(), tensor.size() * 4, error,
                            sizeof error),
            1);
  EXPECT_STREQ(error, "the image is not three channels of at least one pixel");
  // Both ends are checked after the two refusals, so a write that began at either end would show.
  EXPECT_EQ(tensor.front(), 7.0f);
  EXPECT_EQ(tensor.back(), 7.0f);

  PixelprepPlacement placement;
  // This call takes no error buffer, so a zero width and null options are told by the return value
  // alone.
  EXPECT_EQ(PixelprepPlace(0, 5, &options, &placement), 1);
  EXPECT_EQ(PixelprepPlace(5, 5, nullptr, &placement), 1);
}

// The resize has no window: a strip cropped is fitted whole first, so the
// fitted image, not the canvas, is held to the pixel limit; one fitted
// within the canvas never is.
TEST(TensorCApi, AnImageFittedBeyondTheCanvasIsHeldToThePixelLimit) {
  struct Limit {
    int fit;
    int64_t max_pixels;
    const char* reason;  // "" when accepted
  };
  // Covering a 64x64 canvas scales the 8x200 strip by 8, to 64x1600 or 102400 pixels. A limit of
  // exactly that many is accepted and one fewer is refused, so the limit is inclusive. The
  // letterbox scales by 0.32 instead, and its 192 pixels pass even a limit of 1.
  const Limit cases[] = {
      {PixelprepFitCrop, 64 * 1600 - 1,
       "fitted to 64x1600 before the crop, more pixels than the limit of 102399"},
      {PixelprepFitCrop, 64 * 1600, ""},
      {PixelprepFitLetterbox, 1, ""},  // 3x64, within the canvas
  };
  const io::Bgr8Image strip = Pattern(8, 200);
  const ImageBuffer buffer = View(strip);
  for (const Limit& test : cases) {
    SCOPED_TRACE(test.max_pixels);
    PixelprepTensorOptions o = PixelprepDefaultTensorOptions();
    o.width = o.height = 64;
    o.fit = test.fit;
    o.max_pixels = test.max_pixels;
    std::vector<float> tensor(3 * 64 * 64, 7.0f);
    char error[256];
    EXPECT_EQ(PixelprepTensor(&buffer, &o, nullptr, tensor.data(), tensor.size() * 4, error,
                              sizeof error),
              *test.reason != '\0' ? 1 : 0);
    // The buffer is not initialised here, so an accepted call must itself leave an empty string in
    // it.
    EXPECT_STREQ(error, test.reason);
    EXPECT_EQ(tensor.front() == 7.0f, *test.reason != '\0');  // written only when accepted
  }
}

TEST(TensorCApi, NormalisationIsWhatTheTensorApplies) {
  PixelprepTensorOptions o = PixelprepDefaultTensorOptions();
  o.subtract_mean = 1;
  const float mean[3] = {0.485f, 0.456f, 0.406f};
  const float deviation[3] = {0.229f, 0.224f, 0.225f};
  for (int c = 0; c < 3; ++c) o.mean_rgb[c] = mean[c], o.std_rgb[c] = deviation[c];
  PixelprepNormalisation n;
  ASSERT_EQ(PixelprepAppliedNormalisation(&o, &n), 0);
  EXPECT_EQ(n.subtract, 1);
  EXPECT_EQ(n.divide, 1);
  for (int c = 0; c < 3; ++c) {
    // Means and deviations are given for samples from 0 to 1 but applied to bytes, hence the
    // factor of 255: a mean of 0.485 becomes about 123.675. The comparison is exact, so the
    // library must multiply in single precision too.
    EXPECT_EQ(n.mean[c], 255.0f * mean[c]);
    EXPECT_EQ(n.std[c], 255.0f * deviation[c]);
  }
  // The gray values are the gray of the three scaled values, not an average of them.
  EXPECT_EQ(n.gray_mean, PixelRGBToGray(n.mean[0], n.mean[1], n.mean[2]));
  EXPECT_EQ(n.gray_std, PixelRGBToGray(n.std[0], n.std[1], n.std[2]));

  // A gray pixel of value v becomes (v - gray_mean) / gray_std.
  o.gray = 1;
  // A one-pixel image on a one-pixel canvas needs no scaling or padding, and gray leaves one
  // channel, so the whole tensor is the single float below.
  o.width = o.height = 1;
  const uint8_t pixel[3] = {90, 90, 90};
  // The record's pointer is not const, so the cast is needed to pass a constant pixel as input.
  const ImageBuffer image = {1, 1, 3, const_cast<uint8_t*>(pixel)};
  float value = 0;
  char error[128];
  ASSERT_EQ(PixelprepTensor(&image, &o, nullptr, &value, sizeof value, error, sizeof error), 0);
  // Exact equality holds only if the tensor subtracts first and then divides, in single precision.
  EXPECT_EQ(value, (PixelRGBToGray(90, 90, 90) - n.gray_mean) / n.gray_std);

  o = PixelprepDefaultTensorOptions();
  o.dtype = PixelprepUint8;
  ASSERT_EQ(PixelprepAppliedNormalisation(&o, &n), 0);
  // A uint8 tensor holds the canvas bytes themselves, so neither step applies.
  EXPECT_EQ(n.subtract, 0);
  EXPECT_EQ(n.divide, 0);
  EXPECT_EQ(PixelprepAppliedNormalisation(nullptr, &n), 1);
}

}  // namespace
}  // namespace pixelprep::letterbox
