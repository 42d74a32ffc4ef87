// Every reader under the same bounds, on the decode fuzzer's seeds (one
// small file of each format after a byte of fuzzer flags): the pixel limit
// is checked from the header before any pixel memory, and the memory gate's
// hook is called once, before the pixels, with at least the file held whole
// and the pixels themselves.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_io.h"

namespace pixelprep::io {
namespace {

std::vector<uint8_t> Seed(const std::string& name) {
  std::ifstream in(std::string(PIXELPREP_DECODE_SEEDS) + "/" + name, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (!bytes.empty()) bytes.erase(bytes.begin());  // the fuzzer's flags
  return bytes;
}

struct Held {
  int calls = 0;
  int width = 0;
  int height = 0;
  int64_t bytes = 0;
};

void Count(void* context, int width, int height, int64_t bytes) {
  auto* held = static_cast<Held*>(context);
  ++held->calls;
  held->width = width;
  held->height = height;
  held->bytes = bytes;
}

TEST(ReaderBounds, EachFormatCountsItsMemoryAndRefusesPastTheLimitFromItsHeader) {
  for (const char* name :
       {"webp_lossy", "webp_lossless_alpha", "tiff_deflate_rgba", "tiff_gray16_lzw", "bmp_24",
        "avif_8bit", "avif_10bit_alpha", "heic_8bit", "heic_rotated"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> file = Seed(name);
    ASSERT_FALSE(file.empty());
    ReadOptions options;
    options.alpha = Alpha::kPad;
    Held held;
    options.before_pixels = Count;
    options.before_pixels_context = &held;
    Bgr8Image image;
    ReadInfo info;
    std::string error;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), name, options, &image, &info, &error))
        << error;
    EXPECT_EQ(held.calls, 1);
    EXPECT_EQ(held.width, info.stored_width);
    EXPECT_EQ(held.height, info.stored_height);
    const int64_t pixels = int64_t{image.width} * image.height;
    const std::string size =
        std::to_string(info.stored_width) + "x" + std::to_string(info.stored_height);
    EXPECT_GE(held.bytes, static_cast<int64_t>(file.size()) + 3 * pixels);

    // One pixel fewer allowed: refused from the header, before the hook.
    options.max_pixels = pixels - 1;
    held = Held();
    EXPECT_FALSE(DecodeImage(file.data(), file.size(), name, options, &image, &info, &error));
    EXPECT_EQ(error, std::string(name) + ": " + size + " is more pixels than the limit of " +
                         std::to_string(pixels - 1));
    EXPECT_EQ(held.calls, 0);
  }
}

}  // namespace
}  // namespace pixelprep::io
