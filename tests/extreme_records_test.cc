// Records whose fields sit at the edges of what int32_t holds (0, -1,
// INT32_MIN, INT32_MAX, next to the small sizes 1 and 2), in every entry
// point: each gives its documented status or documented no-op, touches no
// byte outside the buffers that the record owns (each buffer ends at an
// inaccessible page) and, in the sanitizer build, runs clean under
// UndefinedBehaviorSanitizer. Records that would own more than a few
// megabytes are left out: INT32_MAX x 1 x 1 is a valid image, but 2 GiB.
#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "pixelprep.h"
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
    CalcMinMax(none.data(), count, extremes[0], extremes[1], extremes[2], extremes[3],
               extremes[4], extremes[5], extremes[6], extremes[7]);
    for (float e : extremes) EXPECT_TRUE(std::isnan(e));
  }
}

PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(ExtremeRecords);

}  // namespace
