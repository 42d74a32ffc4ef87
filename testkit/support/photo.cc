#include "support/photo.h"

#include <cstdio>
#include <cstdlib>

// The example's image I/O is the one place that decodes PNG and JPEG; the
// test kit uses it here and passes on only the decoded bytes.
#include "image_io.h"

namespace pixelprep::test {

bool ReadPhoto(const std::string& path, Photo* photo, std::string* error) {
  io::Bgr8Image image;
  if (!io::ReadImage(path, &image, error)) return false;
  *photo = {image.width, image.height, std::move(image.pixels)};
  return true;
}

std::vector<uint8_t> PhotoContent(int width, int height, int channels) {
  static const Photo photo = [] {
    Photo decoded;
    std::string error;
    if (!ReadPhoto(std::string(PIXELPREP_PHOTO_DIR) + "/coffee.png", &decoded, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    return decoded;
  }();
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>(static_cast<long>(y) * photo.height / height);
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>(static_cast<long>(x) * photo.width / width);
      const uint8_t* p = &photo.pixels[(static_cast<size_t>(sy) * photo.width + sx) * 3];
      uint8_t* q = &out[(static_cast<size_t>(y) * width + x) * channels];
      for (int k = 0; k < channels; ++k) q[k] = p[k % 3];
    }
  }
  return out;
}

}  // namespace pixelprep::test
