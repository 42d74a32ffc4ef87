// PixelprepDecodeImage against PixelprepReadImage: the same bytes give the
// same pixels, facts and damage, and the same reasons but for the name.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pixelprep/pipeline.h"

namespace {

// Decodes the same image bytes once from a path and once from memory through the C interface, and
// expects equal status, pixels, info, damage text and error text. Run makes the call and copies
// the outcome into a Result, so the two ways differ only in the lambda that FromFile or FromMemory
// hands it. A second test pins how the error text starts for truncated, unnamed and empty input,
// then calls the decoder directly with a null pointer.
const std::string kPhotos = PIXELPREP_PHOTO_DIR;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

struct Result {
  int status = 0;
  std::vector<uint8_t> pixels;
  int32_t width = 0, height = 0;
  PixelprepReadInfo info{};
  std::string damage, error;
};

template <typename Call>
Result Run(Call call) {
  PixelprepDecodedImage image;
  Result r;
  char damage[512];
  char error[512];
  r.status = call(&image, &r.info, damage, sizeof damage, error, sizeof error);
  // Read whatever the status, so the call must leave a terminated string here even when it refuses
  // the image; error is read only after a failure.
  r.damage = damage;
  r.error = r.status != 0 ? error : "";
  if (r.status == 0) {
    r.width = image.width;
    r.height = image.height;
    // Rows are packed at three bytes a pixel, and size_t{3} widens the product before it can
    // overflow an int. The copy has to come before the release below.
    r.pixels.assign(image.pixels, image.pixels + size_t{3} * image.width * image.height);
    PixelprepReleaseImage(&image);
  }
  return r;
}

Result FromFile(const std::string& path, const PixelprepReadOptions* options) {
  return Run([&](PixelprepDecodedImage* image, PixelprepReadInfo* info, char* damage,
                 size_t damage_size, char* error, size_t error_size) {
    return PixelprepReadImage(path.c_str(), options, image, info, damage, damage_size, error,
                              error_size);
  });
}

Result FromMemory(const std::vector<uint8_t>& bytes, const char* name,
                  const PixelprepReadOptions* options) {
  return Run([&](PixelprepDecodedImage* image, PixelprepReadInfo* info, char* damage,
                 size_t damage_size, char* error, size_t error_size) {
    return PixelprepDecodeImage(bytes.data(), bytes.size(), name, options, image, info, damage,
                                damage_size, error, error_size);
  });
}

TEST(DecodeImage, GivesWhatTheFileGives) {
  const std::string path = testing::TempDir() + "decode_capi_cut.jpg";
  std::vector<uint8_t> rocket = FileBytes(kPhotos + "/rocket.jpg");
  rocket.resize(rocket.size() / 2);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the cases read the path.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(rocket.data()),
             static_cast<std::streamsize>(rocket.size()));
  PixelprepReadOptions keep = {1, 0, {1, 2, 3}, 1, PIXELPREP_DEFAULT_MAX_PIXELS};
  PixelprepReadOptions small = {1, 0, {1, 2, 3}, 0, 1000};
  struct Case {
    std::string path;
    const PixelprepReadOptions* options;
  };
  const Case cases[] = {{kPhotos + "/coffee.png", nullptr},
                        {kPhotos + "/rocket.jpg", nullptr},
                        {path, nullptr},  // damaged: refused
                        {path, &keep},    // damaged: kept
                        {kPhotos + "/chelsea.png", &small}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Result file = FromFile(c.path, c.options);
    // The path doubles as the name, since error texts begin with the name and could not be equal
    // otherwise.
    const Result memory = FromMemory(FileBytes(c.path), c.path.c_str(), c.options);
    EXPECT_EQ(memory.status, file.status);
    EXPECT_EQ(memory.error, file.error);
    EXPECT_EQ(memory.damage, file.damage);
    EXPECT_EQ(memory.pixels, file.pixels);
    EXPECT_EQ(std::memcmp(&memory.info, &file.info, sizeof file.info), 0);
  }
  // The loop alone would pass if both ways went wrong alike, so these two pin the outcome for the
  // cut file.
  EXPECT_EQ(FromFile(path, &keep).info.damaged, 1);
  EXPECT_EQ(FromFile(path, nullptr).status, 1);
}

TEST(DecodeImage, NamesWhatItRefuses) {
  const std::vector<uint8_t> png = FileBytes(kPhotos + "/coffee.png");
  const std::vector<uint8_t> half(png.begin(), png.begin() + png.size() / 2);
  const std::vector<uint8_t> none;
  struct Case {
    const std::vector<uint8_t>* bytes;
    const char* name;
    std::string error;
  };
  const Case cases[] = {
      {&half, "shard-00003.tar/17.png", "shard-00003.tar/17.png: damaged PNG: the file ends early"},
      {&half, nullptr, std::string(PIXELPREP_DEFAULT_IMAGE_NAME) + ": damaged PNG"},
      {&none, nullptr, "image data: not a PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC file"},
  };
  for (const Case& c : cases) {
    const Result r = FromMemory(*c.bytes, c.name, nullptr);
    EXPECT_EQ(r.status, 1);
    // rfind from position 0 can match only at the start, so this is a prefix test: the second case
    // accepts anything after "damaged PNG".
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
  }
  PixelprepDecodedImage image;
  char error[64];
  EXPECT_EQ(PixelprepDecodeImage(nullptr, 5, "x", nullptr, &image, nullptr, nullptr, 0, error,
                                 sizeof error),
            1);
  EXPECT_STREQ(error, "x: no data given");
  // image was never initialised, so a null here shows that the failing call itself cleared the
  // pointer.
  EXPECT_EQ(image.pixels, nullptr);
}

}  // namespace
