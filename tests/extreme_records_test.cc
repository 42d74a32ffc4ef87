// Records whose fields sit at the edges of what int32_t holds (0, -1,
// INT32_MIN, INT32_MAX, next to the small sizes 1 and 2), in every entry
// point: each gives its documented status or documented no-op, touches no
// byte outside the buffers that the record owns (each buffer ends at an
// inaccessible page) and, in the sanitizer build, runs clean under
// UndefinedBehaviorSanitizer. Records that would own more than a few
// megabytes are left out (INT32_MAX x 1 x 1 is a valid image, but 2 GiB),
// except where a call reads or writes only a little of them: those get zero
// pages that cost memory only where touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pixelprep.h"
#include "reference/extract_model.h"
#include "reference/region_model.h"
#include "reference/resize_model.h"
#include "support/forced_isa.h"
#include "support/guarded_array.h"

namespace {

using pixelprep::test::GuardedArray;

constexpr int32_t kEdgeValues[] = {INT32_MIN, -1, 0, 1, 2, INT32_MAX};

// The largest image these tests allocate.
constexpr int64_t kLargestTestImage = int64_t{1} << 22;

// Bytes an image record owns: none when a factor is 0 or negative; a value
// above kLargestTestImage, without overflow, when the product is larger.
int64_t OwnedBytes(int32_t width, int32_t height, int32_t channels) {
  if (width <= 0 || height <= 0 || channels <= 0) return 0;
  const int64_t area = int64_t{width} * height;
  return area > kLargestTestImage ? kLargestTestImage + 1 : area * channels;
}

// Float results compared by bit pattern; a NaN matches any NaN, since the
// sign of a 0 / 0 NaN depends on whether the compiler folded the division.
bool SameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// The bytes a test gives an image: what it owns, except that a record
// claiming more than kLargestTestImage (which every case here refuses before
// touching pixels) gets none at all, so that any access would fault.
size_t GivenBytes(const ImageBuffer& image) {
  const int64_t bytes = OwnedBytes(image.width, image.height, image.channels);
  return bytes > kLargestTestImage ? 0 : static_cast<size_t>(bytes);
}

class ExtremeRecords : public pixelprep::test::ForcedIsaTest {};

TEST_P(ExtremeRecords, FillWritesExactlyThePixelsTheRecordOwns) {
  for (int32_t width : kEdgeValues) {
    for (int32_t height : kEdgeValues) {
      for (int32_t channels : kEdgeValues) {
        const int64_t bytes = OwnedBytes(width, height, channels);
        if (bytes > kLargestTestImage) continue;
        SCOPED_TRACE(testing::Message() << width << " x " << height << " x " << channels);
        // A record without pixels must not read its tuple either.
        GuardedArray<uint8_t> value(bytes > 0 ? channels : 0);
        for (size_t k = 0; k < value.size(); ++k) value[k] = static_cast<uint8_t>(k + 1);
        GuardedArray<uint8_t> pixels(static_cast<size_t>(bytes));
        ImageBuffer image{width, height, channels, pixels.data()};
        ASSERT_EQ(FillWithPadValue(&image, value.data()), PIXELPREP_OK);
        for (size_t p = 0; p < pixels.size(); p += value.size()) {
          ASSERT_EQ(0, std::memcmp(pixels.data() + p, value.data(), value.size()));
        }
        EXPECT_TRUE(pixels.FrontGuardIntact());
      }
    }
  }
}

// With no pixels the loops are empty and the sums stay 0, so each result is
// its final formula over zero sums; nothing is read, not even a first pixel.
TEST_P(ExtremeRecords, StatisticsOfNoPixelsReadNothing) {
  for (int32_t count : {INT32_MIN, -1, 0}) {
    SCOPED_TRACE(count);
    GuardedArray<uint8_t> none(0);
    const float n = static_cast<float>(count);
    const float zero_mean = 0.0f / n;

    float mean[4];
    CalcMean(none.data(), count, mean[0], mean[1], mean[2], mean[3]);
    EXPECT_TRUE(SameFloat(mean[0], zero_mean) && SameFloat(mean[1], zero_mean) &&
                SameFloat(mean[2], zero_mean));
    EXPECT_TRUE(SameFloat(mean[3], PixelRGBToGray(zero_mean, zero_mean, zero_mean)));

    float std[4];
    CalcStd(none.data(), count, 1.0f, 2.0f, 3.0f, 4.0f, std[0], std[1], std[2], std[3]);
    EXPECT_TRUE(SameFloat(std[0], std::sqrt(0.0f / n)));
    EXPECT_TRUE(SameFloat(std[1], static_cast<float>(std::sqrt(0.0 / count))));
    EXPECT_TRUE(SameFloat(std[2], static_cast<float>(std::sqrt(0.0 / count))));
    EXPECT_TRUE(SameFloat(std[3], static_cast<float>(std::sqrt(0.0 / (3.0 * count)))));

    float extremes[8];
    CalcMinMax(none.data(), count, extremes[0], extremes[1], extremes[2], extremes[3], extremes[4],
               extremes[5], extremes[6], extremes[7]);
    for (float e : extremes) EXPECT_TRUE(std::isnan(e));
  }
}

// Crop and paste against a 4 x 3 three-channel larger image, each field at
// an edge in turn (the rectangle otherwise 2 x 1 at (1, 1), the smaller
// image of the rectangle's size unless the case says otherwise). Extents are
// summed without overflow; a negative width that ends inside the image is
// refused with 104, a negative channel count with 102; a negative height
// that passes the checks copies nothing.
struct RegionCase {
  const char* what;
  ImageBuffer large;  // data filled in by the test
  ImageRect rect;
  ImageBuffer small;
  int status;
};

constexpr ImageBuffer Image(int32_t w, int32_t h, int32_t c) { return {w, h, c, nullptr}; }

const RegionCase kRegionCases[] = {
    {"x INT32_MIN", Image(4, 3, 3), {INT32_MIN, 1, 2, 1}, Image(2, 1, 3), PIXELPREP_ERR_RECT_X},
    {"x -1", Image(4, 3, 3), {-1, 1, 2, 1}, Image(2, 1, 3), PIXELPREP_ERR_RECT_X},
    {"x 0", Image(4, 3, 3), {0, 1, 2, 1}, Image(2, 1, 3), PIXELPREP_OK},
    {"x INT32_MAX", Image(4, 3, 3), {INT32_MAX, 1, 2, 1}, Image(2, 1, 3), PIXELPREP_ERR_RECT_X},
    {"y INT32_MIN", Image(4, 3, 3), {1, INT32_MIN, 2, 1}, Image(2, 1, 3), PIXELPREP_ERR_RECT_Y},
    {"y -1", Image(4, 3, 3), {1, -1, 2, 1}, Image(2, 1, 3), PIXELPREP_ERR_RECT_Y},
    {"y 0", Image(4, 3, 3), {1, 0, 2, 1}, Image(2, 1, 3), PIXELPREP_OK},
    {"y INT32_MAX", Image(4, 3, 3), {1, INT32_MAX, 2, 1}, Image(2, 1, 3), PIXELPREP_ERR_RECT_Y},
    {"width INT32_MIN",
     Image(4, 3, 3),
     {1, 1, INT32_MIN, 1},
     Image(INT32_MIN, 1, 3),
     PIXELPREP_ERR_RECT_RIGHT},
    {"width -1", Image(4, 3, 3), {1, 1, -1, 1}, Image(-1, 1, 3), PIXELPREP_ERR_RECT_RIGHT},
    {"width 0", Image(4, 3, 3), {1, 1, 0, 1}, Image(0, 1, 3), PIXELPREP_OK},
    {"width INT32_MAX",
     Image(4, 3, 3),
     {1, 1, INT32_MAX, 1},
     Image(INT32_MAX, 1, 3),
     PIXELPREP_ERR_RECT_RIGHT},
    {"x + width past INT32_MAX",
     Image(4, 3, 3),
     {3, 1, INT32_MAX, 1},
     Image(INT32_MAX, 1, 3),
     PIXELPREP_ERR_RECT_RIGHT},
    {"height INT32_MIN",
     Image(4, 3, 3),
     {1, 1, 2, INT32_MIN},
     Image(2, INT32_MIN, 3),
     PIXELPREP_ERR_RECT_BOTTOM},
    {"height -1", Image(4, 3, 3), {1, 1, 2, -1}, Image(2, -1, 3), PIXELPREP_OK},
    {"height 0", Image(4, 3, 3), {1, 1, 2, 0}, Image(2, 0, 3), PIXELPREP_OK},
    {"height INT32_MAX",
     Image(4, 3, 3),
     {1, 1, 2, INT32_MAX},
     Image(2, INT32_MAX, 3),
     PIXELPREP_ERR_RECT_BOTTOM},
    {"y + height past INT32_MAX",
     Image(4, 3, 3),
     {1, 2, 2, INT32_MAX},
     Image(2, INT32_MAX, 3),
     PIXELPREP_ERR_RECT_BOTTOM},
    {"small width INT32_MIN",
     Image(4, 3, 3),
     {1, 1, 2, 1},
     Image(INT32_MIN, 1, 3),
     PIXELPREP_ERR_RECT_SIZE},
    {"small width -1", Image(4, 3, 3), {1, 1, 2, 1}, Image(-1, 1, 3), PIXELPREP_ERR_RECT_SIZE},
    {"small width 0", Image(4, 3, 3), {1, 1, 2, 1}, Image(0, 1, 3), PIXELPREP_ERR_RECT_SIZE},
    {"small width INT32_MAX",
     Image(4, 3, 3),
     {1, 1, 2, 1},
     Image(INT32_MAX, 1, 3),
     PIXELPREP_ERR_RECT_SIZE},
    {"small height INT32_MIN",
     Image(4, 3, 3),
     {1, 1, 2, 1},
     Image(2, INT32_MIN, 3),
     PIXELPREP_ERR_RECT_SIZE},
    {"small height INT32_MAX",
     Image(4, 3, 3),
     {1, 1, 2, 1},
     Image(2, INT32_MAX, 3),
     PIXELPREP_ERR_RECT_SIZE},
    {"large width INT32_MIN",
     Image(INT32_MIN, 3, 3),
     {1, 1, 2, 1},
     Image(2, 1, 3),
     PIXELPREP_ERR_RECT_X},
    {"large width -1", Image(-1, 3, 3), {1, 1, 2, 1}, Image(2, 1, 3), PIXELPREP_ERR_RECT_X},
    {"large width 0", Image(0, 3, 3), {0, 0, 0, 0}, Image(0, 0, 3), PIXELPREP_ERR_RECT_X},
    {"large width INT32_MAX, height 0",
     Image(INT32_MAX, 0, 3),
     {1, 0, 2, 0},
     Image(2, 0, 3),
     PIXELPREP_ERR_RECT_Y},
    {"large height INT32_MIN",
     Image(4, INT32_MIN, 3),
     {1, 1, 2, 1},
     Image(2, 1, 3),
     PIXELPREP_ERR_RECT_Y},
    {"large height -1", Image(4, -1, 3), {1, 1, 2, 1}, Image(2, 1, 3), PIXELPREP_ERR_RECT_Y},
    {"large height 0", Image(4, 0, 3), {1, 0, 2, 0}, Image(2, 0, 3), PIXELPREP_ERR_RECT_Y},
    {"large height INT32_MAX, width 0",
     Image(0, INT32_MAX, 3),
     {0, 1, 0, 1},
     Image(0, 1, 3),
     PIXELPREP_ERR_RECT_X},
    {"both sides negative", Image(-4, -3, 3), {1, 1, 2, 1}, Image(2, 1, 3), PIXELPREP_ERR_RECT_X},
    {"channels INT32_MIN on both",
     Image(4, 3, INT32_MIN),
     {1, 1, 2, 1},
     Image(2, 1, INT32_MIN),
     PIXELPREP_ERR_CHANNELS},
    {"channels -1 on both", Image(4, 3, -1), {1, 1, 2, 1}, Image(2, 1, -1), PIXELPREP_ERR_CHANNELS},
    {"channels 0 on both", Image(4, 3, 0), {1, 1, 2, 1}, Image(2, 1, 0), PIXELPREP_OK},
    {"channels INT32_MAX against 3",
     Image(4, 3, 3),
     {1, 1, 2, 1},
     Image(2, 1, INT32_MAX),
     PIXELPREP_ERR_CHANNELS},
    {"channels 0 against 3", Image(4, 3, 3), {1, 1, 2, 1}, Image(2, 1, 0), PIXELPREP_ERR_CHANNELS},
    {"every field INT32_MIN",
     Image(INT32_MIN, INT32_MIN, INT32_MIN),
     {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
     Image(INT32_MIN, INT32_MIN, INT32_MIN),
     PIXELPREP_ERR_CHANNELS},
    {"every field INT32_MAX but the large image",
     Image(4, 3, 3),
     {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
     Image(INT32_MAX, INT32_MAX, 3),
     PIXELPREP_ERR_RECT_X},
};

TEST_P(ExtremeRecords, CropAndPasteGiveTheDocumentedStatusAndTouchOnlyTheRectangle) {
  for (const RegionCase& c : kRegionCases) {
    for (bool crop : {true, false}) {
      SCOPED_TRACE(testing::Message() << (crop ? "CropRect, " : "PasteRect, ") << c.what);
      ImageBuffer large = c.large;
      ImageBuffer small = c.small;
      GuardedArray<uint8_t> large_pixels(GivenBytes(large));
      GuardedArray<uint8_t> small_pixels(GivenBytes(small));
      GuardedArray<uint8_t>& source = crop ? large_pixels : small_pixels;
      for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);
      large.data = large_pixels.data();
      small.data = small_pixels.data();
      const std::vector<uint8_t> want =
          c.status != PIXELPREP_OK ? std::vector<uint8_t>()
          : crop                   ? pixelprep::reference::ModelCrop(large, c.rect)
                                   : pixelprep::reference::ModelPaste(large, c.rect, small);
      const int status =
          crop ? CropRect(&large, &c.rect, &small) : PasteRect(&small, &c.rect, &large);
      ASSERT_EQ(status, c.status);
      const GuardedArray<uint8_t>& destination = crop ? small_pixels : large_pixels;
      if (c.status != PIXELPREP_OK) {
        EXPECT_TRUE(destination.Untouched());
      } else {
        EXPECT_EQ(want, std::vector<uint8_t>(destination.data(),
                                             destination.data() + destination.size()));
      }
      EXPECT_TRUE(destination.FrontGuardIntact());
    }
  }
}

// Resize from a 4 x 3 source into a 5 x 2 destination, three channels, with
// sides and channel counts at the edges in turn. The channel check comes
// first; a destination without pixels is left alone (0) before a source
// without pixels is refused (103); equal channel counts of 0 or less leave
// nothing to write.
struct ResizeCase {
  const char* what;
  ImageBuffer src, dst;
  int status;
};

const ResizeCase kResizeCases[] = {
    {"the plain case", Image(4, 3, 3), Image(5, 2, 3), PIXELPREP_OK},
    {"dst channels INT32_MIN", Image(4, 3, 3), Image(5, 2, INT32_MIN), PIXELPREP_ERR_CHANNELS},
    {"dst channels -1", Image(4, 3, 3), Image(5, 2, -1), PIXELPREP_ERR_CHANNELS},
    {"dst channels 0", Image(4, 3, 3), Image(5, 2, 0), PIXELPREP_ERR_CHANNELS},
    {"dst channels INT32_MAX", Image(4, 3, 3), Image(5, 2, INT32_MAX), PIXELPREP_ERR_CHANNELS},
    {"src channels INT32_MIN", Image(4, 3, INT32_MIN), Image(5, 2, 3), PIXELPREP_ERR_CHANNELS},
    {"src channels INT32_MAX", Image(4, 3, INT32_MAX), Image(5, 2, 3), PIXELPREP_ERR_CHANNELS},
    {"channels INT32_MIN on both", Image(4, 3, INT32_MIN), Image(5, 2, INT32_MIN), PIXELPREP_OK},
    {"channels -1 on both", Image(4, 3, -1), Image(5, 2, -1), PIXELPREP_OK},
    {"channels 0 on both", Image(4, 3, 0), Image(5, 2, 0), PIXELPREP_OK},
    {"src width INT32_MIN", Image(INT32_MIN, 3, 3), Image(5, 2, 3), PIXELPREP_ERR_EMPTY_SOURCE},
    {"src width -1", Image(-1, 3, 3), Image(5, 2, 3), PIXELPREP_ERR_EMPTY_SOURCE},
    {"src width 0", Image(0, 3, 3), Image(5, 2, 3), PIXELPREP_ERR_EMPTY_SOURCE},
    {"src width INT32_MAX, height 0", Image(INT32_MAX, 0, 3), Image(5, 2, 3),
     PIXELPREP_ERR_EMPTY_SOURCE},
    {"src height INT32_MIN", Image(4, INT32_MIN, 3), Image(5, 2, 3), PIXELPREP_ERR_EMPTY_SOURCE},
    {"src height -1", Image(4, -1, 3), Image(5, 2, 3), PIXELPREP_ERR_EMPTY_SOURCE},
    {"src height 0", Image(4, 0, 3), Image(5, 2, 3), PIXELPREP_ERR_EMPTY_SOURCE},
    {"src height INT32_MAX, width -1", Image(-1, INT32_MAX, 3), Image(5, 2, 3),
     PIXELPREP_ERR_EMPTY_SOURCE},
    {"src both sides negative", Image(-4, -3, 3), Image(5, 2, 3), PIXELPREP_ERR_EMPTY_SOURCE},
    {"src both sides INT32_MIN", Image(INT32_MIN, INT32_MIN, 3), Image(5, 2, 3),
     PIXELPREP_ERR_EMPTY_SOURCE},
    {"dst width INT32_MIN", Image(4, 3, 3), Image(INT32_MIN, 2, 3), PIXELPREP_OK},
    {"dst width -1", Image(4, 3, 3), Image(-1, 2, 3), PIXELPREP_OK},
    {"dst width 0", Image(4, 3, 3), Image(0, 2, 3), PIXELPREP_OK},
    {"dst width INT32_MAX, height 0", Image(4, 3, 3), Image(INT32_MAX, 0, 3), PIXELPREP_OK},
    {"dst height INT32_MIN", Image(4, 3, 3), Image(5, INT32_MIN, 3), PIXELPREP_OK},
    {"dst height -1", Image(4, 3, 3), Image(5, -1, 3), PIXELPREP_OK},
    {"dst height INT32_MAX, width 0", Image(4, 3, 3), Image(0, INT32_MAX, 3), PIXELPREP_OK},
    {"dst both sides negative", Image(4, 3, 3), Image(-5, -2, 3), PIXELPREP_OK},
    {"neither has pixels", Image(0, 3, 3), Image(5, 0, 3), PIXELPREP_OK},
    {"every field INT32_MAX, channels differ", Image(INT32_MAX, INT32_MAX, INT32_MAX),
     Image(INT32_MAX, INT32_MAX, 3), PIXELPREP_ERR_CHANNELS},
};

TEST_P(ExtremeRecords, ResizeGivesTheDocumentedStatusAndTouchesNothingElse) {
  for (const ResizeCase& c : kResizeCases) {
    for (auto resize : {ResizeBilinear, ResizeBilinearParallel}) {
      SCOPED_TRACE(testing::Message()
                   << (resize == ResizeBilinear ? "ResizeBilinear, " : "ResizeBilinearParallel, ")
                   << c.what);
      ImageBuffer src = c.src;
      ImageBuffer dst = c.dst;
      GuardedArray<uint8_t> src_pixels(GivenBytes(src));
      for (size_t i = 0; i < src_pixels.size(); ++i) src_pixels[i] = static_cast<uint8_t>(i * 13);
      src.data = src_pixels.data();
      GuardedArray<uint8_t> want(GivenBytes(dst));
      GuardedArray<uint8_t> got(GivenBytes(dst));
      if (c.status == PIXELPREP_OK && want.size() > 0) {
        ImageBuffer model_dst = dst;
        model_dst.data = want.data();
        ASSERT_EQ(pixelprep::reference::ModelResizeBilinear(&src, &model_dst), PIXELPREP_OK);
      }
      dst.data = got.data();
      ASSERT_EQ(resize(&src, &dst), c.status);
      EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size()));
      EXPECT_TRUE(got.FrontGuardIntact());
    }
  }
}

// Extraction from a 5 x 4 three-channel image: each field of the image and
// of the parameters at an edge in turn, every check in its order.
struct ExtractCase {
  const char* what;
  ImageBuffer src;
  ExtractParams params;
  int status;
};

constexpr ExtractParams Params(int32_t mean_mode, int32_t std_mode, int32_t range_mode,
                               int32_t layout, uint8_t keep = 0) {
  return {mean_mode, {100.0f, 110.0f, 120.0f}, std_mode, {50.0f, 55.0f, 60.0f}, range_mode, keep,
          layout};
}

const ExtractCase kExtractCases[] = {
    {"channels INT32_MIN", Image(5, 4, INT32_MIN), Params(0, 0, 0, 0), PIXELPREP_ERR_CHANNELS},
    {"channels -1", Image(5, 4, -1), Params(0, 0, 0, 0), PIXELPREP_ERR_CHANNELS},
    {"channels 0", Image(5, 4, 0), Params(0, 0, 0, 0), PIXELPREP_ERR_CHANNELS},
    {"channels INT32_MAX before every bad mode", Image(5, 4, INT32_MAX),
     Params(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN), PIXELPREP_ERR_CHANNELS},
    {"meanMode INT32_MIN", Image(5, 4, 3), Params(INT32_MIN, 0, 0, 0), PIXELPREP_ERR_MEAN_MODE},
    {"meanMode -1", Image(5, 4, 3), Params(-1, 0, 0, 0), PIXELPREP_ERR_MEAN_MODE},
    {"meanMode 4", Image(5, 4, 3), Params(4, 0, 0, 0), PIXELPREP_ERR_MEAN_MODE},
    {"meanMode INT32_MAX before bad later modes", Image(5, 4, 3), Params(INT32_MAX, -1, -1, -1),
     PIXELPREP_ERR_MEAN_MODE},
    {"stdMode INT32_MIN", Image(5, 4, 3), Params(0, INT32_MIN, 0, 0), PIXELPREP_ERR_STD_MODE},
    {"stdMode 4", Image(5, 4, 3), Params(0, 4, 0, 0), PIXELPREP_ERR_STD_MODE},
    {"stdMode INT32_MAX before bad later modes", Image(5, 4, 3), Params(3, INT32_MAX, 3, 2),
     PIXELPREP_ERR_STD_MODE},
    {"rangeMode INT32_MIN", Image(5, 4, 3), Params(0, 0, INT32_MIN, 0), PIXELPREP_ERR_RANGE_MODE},
    {"rangeMode -1", Image(5, 4, 3), Params(0, 0, -1, 0), PIXELPREP_ERR_RANGE_MODE},
    {"rangeMode 3", Image(5, 4, 3), Params(0, 0, 3, 0), PIXELPREP_ERR_RANGE_MODE},
    {"rangeMode INT32_MAX before a bad layout", Image(5, 4, 3), Params(0, 0, INT32_MAX, -1),
     PIXELPREP_ERR_RANGE_MODE},
    {"layout INT32_MIN", Image(5, 4, 3), Params(0, 0, 0, INT32_MIN), PIXELPREP_ERR_LAYOUT},
    {"layout -1", Image(5, 4, 3), Params(0, 0, 0, -1), PIXELPREP_ERR_LAYOUT},
    {"layout 2", Image(5, 4, 3), Params(0, 0, 0, 2), PIXELPREP_ERR_LAYOUT},
    {"layout INT32_MAX", Image(5, 4, 3), Params(0, 0, 0, INT32_MAX), PIXELPREP_ERR_LAYOUT},
    {"keepChannelOrder 255", Image(5, 4, 3), Params(3, 3, 2, 1, 255), PIXELPREP_OK},
    {"keepChannelOrder 255, planar", Image(5, 4, 3), Params(1, 2, 1, 0, 255), PIXELPREP_OK},
};

// Both extractions with out of exactly its size, compared with the model.
void CheckExtraction(const ImageBuffer& record, const ExtractParams& params, int status) {
  using Extract = int (*)(const ImageBuffer*, float*, const ExtractParams*);
  struct Kind {
    Extract library, model;
    size_t planes;
  };
  for (const Kind kind : {Kind{ExtractRGB24AsGray, pixelprep::reference::ModelExtractGray, 1},
                          Kind{ExtractRGB24AsColor, pixelprep::reference::ModelExtractColor, 3}}) {
    SCOPED_TRACE(kind.planes == 1 ? "gray" : "color");
    ImageBuffer src = record;
    // Pixels only for a three-channel record that owns them.
    const size_t plane = src.channels == 3 ? GivenBytes(src) / 3 : 0;
    GuardedArray<uint8_t> pixels(plane * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 29 + 3);
    src.data = pixels.data();
    GuardedArray<float> want(kind.planes * plane);
    GuardedArray<float> got(kind.planes * plane);
    if (status == PIXELPREP_OK && plane > 0) {
      ASSERT_EQ(kind.model(&src, want.data(), &params), PIXELPREP_OK);
    }
    const ExtractParams before = params;
    ASSERT_EQ(kind.library(&src, got.data(), &params), status);
    EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(&before, &params, sizeof params));
    EXPECT_TRUE(got.FrontGuardIntact());
  }
}

TEST_P(ExtremeRecords, ExtractionGivesTheDocumentedStatusAndTouchesNothingElse) {
  for (const ExtractCase& c : kExtractCases) {
    SCOPED_TRACE(c.what);
    CheckExtraction(c.src, c.params, c.status);
  }
}

// A record without pixels (a side 0 or negative, both negative included,
// whose product is positive), or with more pixels than int32_t holds (which
// counts as none; its 32-bit product would wrap to any value, here negative,
// 65536, 2 and 1), reads no pixel and writes no float, whatever statistics
// its modes ask for.
TEST_P(ExtremeRecords, ExtractionOfNoPixelsReadsAndWritesNothingInEveryMode) {
  const ImageBuffer empty[] = {Image(0, 4, 3),
                               Image(5, 0, 3),
                               Image(-1, 4, 3),
                               Image(5, -1, 3),
                               Image(-1, -1, 3),
                               Image(-4, -3, 3),
                               Image(INT32_MIN, 4, 3),
                               Image(INT32_MIN, INT32_MIN, 3),
                               Image(INT32_MAX, 0, 3),
                               Image(0, INT32_MAX, 3),
                               Image(INT32_MAX, -1, 3),
                               Image(INT32_MIN, INT32_MAX, 3),
                               Image(65536, 32768, 3),
                               Image(46341, 46341, 3),
                               Image(65536, 65537, 3),
                               Image(2, 1073741825, 3),
                               Image(INT32_MAX, INT32_MAX, 3)};
  for (const ImageBuffer& record : empty) {
    for (int32_t mean_mode = StatNone; mean_mode <= StatImagePerChannel; ++mean_mode)
      for (int32_t std_mode = StatNone; std_mode <= StatImagePerChannel; ++std_mode)
        for (int32_t range_mode = RangeNone; range_mode <= RangePerChannel; ++range_mode) {
          SCOPED_TRACE(testing::Message() << record.width << " x " << record.height << ", modes "
                                          << mean_mode << std_mode << range_mode);
          CheckExtraction(record, Params(mean_mode, std_mode, range_mode, range_mode % 2),
                          PIXELPREP_OK);
        }
  }
}

// Records beyond the size rule (2^31 bytes or more), given their whole
// extent as zero pages that cost memory only where touched, in the calls that
// read or write a little of them: offsets into them are formed in 64 bits,
// so the results are the models' and, in the sanitizer build,
// UndefinedBehaviorSanitizer sees no 32-bit overflow.
using Sparse = GuardedArray<uint8_t>::Sparse;

int64_t RecordBytes(const ImageBuffer& image) {
  return int64_t{image.width} * image.height * image.channels;
}

// Marks the bytes within three pixels of every source position a resize of
// src into dw x dh reads (the resize clamps each within that distance of
// (i + 0.5) * scale - 0.5), so that a read elsewhere shows in the output.
void MarkResizeReads(const ImageBuffer& src, int32_t dw, int32_t dh) {
  const auto near = [](int32_t i, int32_t src_extent, int32_t dst_extent, int d) {
    const double at = (i + 0.5) * src_extent / dst_extent - 0.5;
    const int64_t n = static_cast<int64_t>(std::floor(at)) + d;
    return n < 0 ? 0 : n >= src_extent ? src_extent - 1 : n;
  };
  for (int32_t i = 0; i < dh; ++i) {
    for (int32_t j = 0; j < dw; ++j) {
      for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
          const int64_t y = near(i, src.height, dh, dy), x = near(j, src.width, dw, dx);
          for (int32_t k = 0; k < src.channels; ++k) {
            src.data[(y * src.width + x) * src.channels + k] =
                static_cast<uint8_t>(1 + (7 * y + 13 * x + 5 * k) % 251);
          }
        }
      }
    }
  }
}

struct OversizedResize {
  const char* what;
  ImageBuffer src, dst;
};

const OversizedResize kOversizedResizes[] = {
    {"2^31 pixels of 3 bytes", Image(65536, 32768, 3), Image(5, 3, 3)},
    {"rows of 3 GiB", Image(1 << 30, 2, 3), Image(5, 2, 3)},
    {"rows of 4 GiB at an integer ratio", Image(1 << 22, 2, 1024), Image(2, 2, 1024)},
};

TEST_P(ExtremeRecords, ResizeOfRecordsBeyondTheSizeRuleReadsWhereTheRulesSay) {
  for (const OversizedResize& c : kOversizedResizes) {
    ASSERT_GE(RecordBytes(c.src), int64_t{1} << 31);
    GuardedArray<uint8_t> src_pixels(static_cast<size_t>(RecordBytes(c.src)), Sparse{});
    ImageBuffer src = c.src;
    src.data = src_pixels.data();
    MarkResizeReads(src, c.dst.width, c.dst.height);
    GuardedArray<uint8_t> want(static_cast<size_t>(RecordBytes(c.dst)));
    ImageBuffer model_dst = c.dst;
    model_dst.data = want.data();
    ASSERT_EQ(pixelprep::reference::ModelResizeBilinear(&src, &model_dst), PIXELPREP_OK);
    ASSERT_NE(std::count(want.data(), want.data() + want.size(), 0), int64_t{RecordBytes(c.dst)})
        << "the marks must reach the output";
    for (auto resize : {ResizeBilinear, ResizeBilinearParallel}) {
      SCOPED_TRACE(testing::Message()
                   << (resize == ResizeBilinear ? "ResizeBilinear, " : "ResizeBilinearParallel, ")
                   << c.what);
      GuardedArray<uint8_t> got(want.size());
      ImageBuffer dst = c.dst;
      dst.data = got.data();
      ASSERT_EQ(resize(&src, &dst), PIXELPREP_OK);
      EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size()));
      EXPECT_TRUE(got.FrontGuardIntact());
    }
  }
}

// Crop and paste at the far corner of records beyond the size rule.
TEST_P(ExtremeRecords, CropAndPasteOfRecordsBeyondTheSizeRuleTouchOnlyTheRectangle) {
  for (const ImageBuffer& record : {Image(65536, 32768, 3), Image(1 << 30, 2, 3)}) {
    SCOPED_TRACE(testing::Message() << record.width << " x " << record.height);
    const ImageRect rect{record.width - 6, record.height - 1, 6, 1};
    GuardedArray<uint8_t> large_pixels(static_cast<size_t>(RecordBytes(record)), Sparse{});
    ImageBuffer large = record;
    large.data = large_pixels.data();
    const size_t small_bytes = size_t{6} * 3;

    // Crop: the rectangle's bytes marked in the large image.
    for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
      for (int64_t b = 0; b < 3 * rect.width; ++b) {
        large.data[(int64_t{y} * large.width + rect.x) * 3 + b] = static_cast<uint8_t>(y + b + 1);
      }
    }
    GuardedArray<uint8_t> cropped(small_bytes);
    ImageBuffer small{6, 1, 3, cropped.data()};
    ASSERT_EQ(CropRect(&large, &rect, &small), PIXELPREP_OK);
    EXPECT_EQ(pixelprep::reference::ModelCrop(large, rect),
              std::vector<uint8_t>(cropped.data(), cropped.data() + small_bytes));

    // Paste: other bytes into the same rectangle, and none next to it.
    GuardedArray<uint8_t> pasted(small_bytes);
    for (size_t i = 0; i < small_bytes; ++i) pasted[i] = static_cast<uint8_t>(200 + i);
    small.data = pasted.data();
    ASSERT_EQ(PasteRect(&small, &rect, &large), PIXELPREP_OK);
    EXPECT_EQ(pixelprep::reference::ModelCrop(large, rect),
              std::vector<uint8_t>(pasted.data(), pasted.data() + small_bytes));
    const int64_t corner = (int64_t{rect.y} * large.width + rect.x) * 3;
    EXPECT_EQ(large.data[corner - 1], 0);                         // the pixel to the left
    EXPECT_EQ(large.data[corner - int64_t{3} * large.width], 0);  // the row above
    EXPECT_TRUE(large_pixels.FrontGuardIntact());
  }
}

PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(ExtremeRecords);

}  // namespace
