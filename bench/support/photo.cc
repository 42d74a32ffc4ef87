/*
 * Scales one photograph, decoded on first use and kept in a static, to the requested size, and
 * provides the aligned buffers that benchmarks copy such content into. A photograph that cannot be
 * read ends the process.
 */
#include "support/photo.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "image_io.h"

namespace pixelprep::bench {

std::vector<uint8_t> PhotoContent(int width, int height, int channels) {
  static const io::Bgr8Image photo = [] {
    io::Bgr8Image image;
    std::string error;
    if (!io::ReadImage(std::string(PIXELPREP_PHOTO_DIR) + "/coffee.png", &image,
                       &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    return image;
  }();
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    // Rounds down, so the index stays inside the photo: with 400 rows scaled to 640, y = 639 gives
    // row 399.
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

// aligned_alloc wants a multiple of the alignment: n = 100 obtains 192 bytes, while size stays
// 100.
AlignedBytes::AlignedBytes(size_t n)
    : data(static_cast<uint8_t*>(std::aligned_alloc(64, (n + 63) / 64 * 64 + 64))),
      size(n) {}

AlignedBytes::~AlignedBytes() { std::free(data); }

}  // namespace pixelprep::bench
