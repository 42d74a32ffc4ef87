#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "pixelprep.h"
#include "reference/region_model.h"
#include "support/guarded_array.h"

namespace {

using pixelprep::reference::ModelCrop;
using pixelprep::reference::ModelPaste;
using pixelprep::test::GuardedArray;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr size_t kMaxTestBytes = 1 << 20;

struct Shape {
  int32_t width, height, channels;
};

size_t ByteCount(const Shape& s) {
  if (s.width <= 0 || s.height <= 0 || s.channels <= 0) return 0;
  return static_cast<size_t>(s.width) * s.height * s.channels;
}

// An image in a guarded, poison-filled buffer. Records of an absurd size (in
// refused cases) get a buffer of kMaxTestBytes: it is never meant to be used.
// An image without bytes has a null data pointer, as a host may pass it.
class TestImage {
 public:
  explicit TestImage(Shape shape)
      : shape_(shape), bytes_(std::min(ByteCount(shape), kMaxTestBytes)) {}

  ImageBuffer Buffer() {
    return {shape_.width, shape_.height, shape_.channels,
            bytes_.size() == 0 ? nullptr : bytes_.data()};
  }
  void Randomize(std::mt19937& rng) {
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = rng() & 0xFF;
  }
  std::vector<uint8_t> Bytes() const {
    return std::vector<uint8_t>(bytes_.data(), bytes_.data() + bytes_.size());
  }
  bool Untouched() const { return bytes_.Untouched(); }
  bool FrontGuardIntact() const { return bytes_.FrontGuardIntact(); }

 private:
  Shape shape_;
  GuardedArray<uint8_t> bytes_;
};

struct RegionCase {
  const char* what;
  Shape large;
  ImageRect rect;
  Shape small;
  int status;
};

// Runs CropRect (large to small) and PasteRect (small to large) on the case.
// On success the destination must hold the literal model's bytes; on failure
// it must still hold its poison. The source is never changed.
void CheckBothDirections(const RegionCase& c) {
  SCOPED_TRACE(c.what);
  std::mt19937 rng(7);
  {
    TestImage large(c.large), small(c.small);
    large.Randomize(rng);
    const std::vector<uint8_t> source = large.Bytes();
    ImageBuffer l = large.Buffer(), s = small.Buffer();
    EXPECT_EQ(CropRect(&l, &c.rect, &s), c.status) << "CropRect";
    if (c.status == PIXELPREP_OK) {
      EXPECT_EQ(small.Bytes(), ModelCrop(l, c.rect)) << "CropRect";
    } else {
      EXPECT_TRUE(small.Untouched()) << "CropRect";
    }
    EXPECT_EQ(large.Bytes(), source) << "CropRect";
  }
  {
    TestImage large(c.large), small(c.small);
    small.Randomize(rng);
    const std::vector<uint8_t> source = small.Bytes();
    ImageBuffer l = large.Buffer(), s = small.Buffer();
    const std::vector<uint8_t> want =
        c.status == PIXELPREP_OK ? ModelPaste(l, c.rect, s) : large.Bytes();
    EXPECT_EQ(PasteRect(&s, &c.rect, &l), c.status) << "PasteRect";
    EXPECT_EQ(large.Bytes(), want) << "PasteRect";
    EXPECT_EQ(small.Bytes(), source) << "PasteRect";
  }
}

// Each code from an input that fails only its check, and from one that also
// fails a later check, to show that the first failing check decides.
// The larger image is 6 x 4 unless the case says otherwise.
TEST(RegionCopy, ChecksRunInOrderAndLeaveTheDestinationUntouched) {
  const RegionCase cases[] = {
      {"channels differ", {6, 4, 3}, {1, 1, 2, 2}, {2, 2, 4}, 102},
      {"channels differ, x too", {6, 4, 3}, {-1, 1, 2, 2}, {2, 2, 1}, 102},
      {"shared negative channels", {6, 4, -3}, {1, 1, 2, 2}, {2, 2, -3}, 102},
      {"shared negative channels, size too", {6, 4, -3}, {1, 1, 2, 2}, {3, 2, -3}, 102},
      {"x negative", {6, 4, 3}, {-1, 1, 2, 2}, {2, 2, 3}, 103},
      {"x at the width, width 0", {6, 4, 3}, {6, 1, 0, 2}, {0, 2, 3}, 103},
      {"x negative, y too", {6, 4, 3}, {-1, -1, 2, 2}, {2, 2, 3}, 103},
      {"x at the width, size too", {6, 4, 3}, {6, 1, 0, 2}, {1, 2, 3}, 103},
      {"x2 one past the width", {6, 4, 3}, {1, 1, 6, 2}, {6, 2, 3}, 104},
      {"x2 negative", {6, 4, 3}, {1, 1, -2, 2}, {-2, 2, 3}, 104},
      {"x2 beyond int32", {6, 4, 3}, {5, 1, kMax, 2}, {kMax, 2, 3}, 104},
      {"negative width inside the range", {6, 4, 3}, {2, 1, -1, 2}, {-1, 2, 3}, 104},
      {"negative width, y too", {6, 4, 3}, {2, -1, -1, 2}, {-1, 2, 3}, 104},
      {"x2 one past the width, y too", {6, 4, 3}, {1, -1, 6, 2}, {6, 2, 3}, 104},
      {"y negative", {6, 4, 3}, {1, -1, 2, 2}, {2, 2, 3}, 105},
      {"y at the height, height 0", {6, 4, 3}, {1, 4, 2, 0}, {2, 0, 3}, 105},
      {"y negative, y2 too", {6, 4, 3}, {1, -1, 2, 6}, {2, 6, 3}, 105},
      {"y at the height, size too", {6, 4, 3}, {1, 4, 2, 0}, {2, 1, 3}, 105},
      {"y2 one past the height", {6, 4, 3}, {1, 1, 2, 4}, {2, 4, 3}, 106},
      {"y2 negative", {6, 4, 3}, {1, 1, 2, -2}, {2, -2, 3}, 106},
      {"y2 beyond int32", {6, 4, 3}, {1, 3, 2, kMax}, {2, kMax, 3}, 106},
      {"y2 one past the height, size too", {6, 4, 3}, {1, 1, 2, 4}, {3, 3, 3}, 106},
      {"small width differs", {6, 4, 3}, {1, 1, 2, 2}, {3, 2, 3}, 107},
      {"small height differs", {6, 4, 3}, {1, 1, 2, 2}, {2, 1, 3}, 107},
      {"small size transposed", {6, 4, 3}, {1, 1, 3, 2}, {2, 3, 3}, 107},
  };
  for (const RegionCase& c : cases) CheckBothDirections(c);
}

TEST(RegionCopy, AcceptsTheEdgesOfTheRange) {
  const RegionCase cases[] = {
      {"x2 at the width", {6, 4, 3}, {2, 1, 4, 2}, {4, 2, 3}, 0},
      {"y2 at the height", {6, 4, 3}, {1, 2, 2, 2}, {2, 2, 3}, 0},
      {"last pixel", {6, 4, 3}, {5, 3, 1, 1}, {1, 1, 3}, 0},
      {"full rows below the top", {6, 4, 3}, {0, 1, 6, 3}, {6, 3, 3}, 0},
      {"full columns but one", {6, 4, 3}, {0, 0, 5, 4}, {5, 4, 3}, 0},
      {"one column", {6, 4, 1}, {3, 0, 1, 4}, {1, 4, 1}, 0},
      {"width 0, empty small image", {6, 4, 3}, {3, 1, 0, 2}, {0, 2, 3}, 0},
      {"height 0, empty small image", {6, 4, 3}, {1, 2, 2, 0}, {2, 0, 3}, 0},
      {"negative height inside the range", {6, 4, 3}, {1, 2, 2, -1}, {2, -1, 3}, 0},
      {"no channels", {6, 4, 0}, {1, 1, 2, 2}, {2, 2, 0}, 0},
      {"no channels, whole image", {6, 4, 0}, {0, 0, 6, 4}, {6, 4, 0}, 0},
  };
  for (const RegionCase& c : cases) CheckBothDirections(c);
}

TEST(RegionCopy, CropAtTwoOneOfAFourByThreeImageReadsBytes18To20) {
  std::vector<uint8_t> pixels(4 * 3 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  const ImageBuffer large{4, 3, 3, pixels.data()};
  const ImageRect rect{2, 1, 1, 1};
  uint8_t out[3] = {0, 0, 0};
  ImageBuffer small{1, 1, 3, out};
  ASSERT_EQ(CropRect(&large, &rect, &small), PIXELPREP_OK);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{18, 19, 20}));

  // Pasted back, the pixel lands on the same bytes and nowhere else.
  std::vector<uint8_t> canvas(pixels.size(), 0);
  ImageBuffer target{4, 3, 3, canvas.data()};
  const uint8_t tuple[3] = {7, 8, 9};
  const ImageBuffer piece{1, 1, 3, const_cast<uint8_t*>(tuple)};
  ASSERT_EQ(PasteRect(&piece, &rect, &target), PIXELPREP_OK);
  std::vector<uint8_t> want(pixels.size(), 0);
  want[18] = 7, want[19] = 8, want[20] = 9;
  EXPECT_EQ(canvas, want);
}

// The whole-image rectangle takes the single block copy; its bytes must be
// those of the literal row-by-row model.
TEST(RegionCopy, WholeImageRectangleGivesTheRowByRowBytes) {
  const Shape shapes[] = {{1, 1, 1}, {5, 3, 3}, {7, 2, 4}, {1, 9, 2}, {33, 5, 5}};
  for (const Shape& shape : shapes) {
    const ImageRect rect{0, 0, shape.width, shape.height};
    const RegionCase c{"whole image", shape, rect, shape, 0};
    CheckBothDirections(c);
  }
}

// Random rectangles of random images: crop against the model, paste of other
// content against the model, and the crop pasted back restores the image.
TEST(RegionCopy, RandomCropAndPasteMatchTheModelAndRoundTrip) {
  std::mt19937 rng(2024);
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iteration = 0; iteration < 300; ++iteration) {
    const Shape large_shape{uniform(1, 48), uniform(1, 24), uniform(1, 7)};
    ImageRect rect;
    rect.x = uniform(0, large_shape.width - 1);
    rect.y = uniform(0, large_shape.height - 1);
    rect.width = uniform(0, large_shape.width - rect.x);
    rect.height = uniform(0, large_shape.height - rect.y);
    if (iteration % 10 == 0) rect = {0, 0, large_shape.width, large_shape.height};
    const Shape small_shape{rect.width, rect.height, large_shape.channels};
    SCOPED_TRACE(testing::Message()
                 << large_shape.width << "x" << large_shape.height << "x" << large_shape.channels
                 << " rect " << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height);

    TestImage large(large_shape), cropped(small_shape);
    large.Randomize(rng);
    const std::vector<uint8_t> original = large.Bytes();
    ImageBuffer l = large.Buffer(), s = cropped.Buffer();
    ASSERT_EQ(CropRect(&l, &rect, &s), PIXELPREP_OK);
    ASSERT_EQ(cropped.Bytes(), ModelCrop(l, rect));
    EXPECT_TRUE(cropped.FrontGuardIntact());

    TestImage other(small_shape);
    other.Randomize(rng);
    ImageBuffer o = other.Buffer();
    const std::vector<uint8_t> want = ModelPaste(l, rect, o);
    ASSERT_EQ(PasteRect(&o, &rect, &l), PIXELPREP_OK);
    ASSERT_EQ(large.Bytes(), want);
    EXPECT_TRUE(large.FrontGuardIntact());

    ASSERT_EQ(PasteRect(&s, &rect, &l), PIXELPREP_OK);
    ASSERT_EQ(large.Bytes(), original);
  }
}

}  // namespace
