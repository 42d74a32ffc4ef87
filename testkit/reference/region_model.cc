/*
 * Computes the expected bytes of fill, crop and paste one sample at a time, with one index formula
 * for packed images. Nothing is checked against the image bounds, so rectangles must already lie
 * inside the larger image.
 */
#include "reference/region_model.h"

#include <cstddef>

namespace pixelprep::reference {
namespace {

// Byte index of channel k of pixel (x, y) in a packed image.
size_t SampleIndex(const ImageBuffer& image, int x, int y, int k) {
  // In a three-channel image 10 wide, channel 1 of pixel (2, 1) is at (10 + 2) * 3 + 1 = 37.
  return (static_cast<size_t>(y) * image.width + x) * image.channels + k;
}

// An image with no positive size has no bytes.
size_t ByteCount(const ImageBuffer& image) {
  // Tested before the cast, which would turn a negative size into a huge one.
  if (image.width <= 0 || image.height <= 0 || image.channels <= 0) return 0;
  return static_cast<size_t>(image.width) * image.height * image.channels;
}

}  // namespace

std::vector<uint8_t> ModelFill(int width, int height, int channels, const uint8_t* value) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * channels);
  for (size_t p = 0; p < static_cast<size_t>(width) * height; ++p) {
    for (int k = 0; k < channels; ++k) out[p * channels + k] = value[k];
  }
  return out;
}

std::vector<uint8_t> ModelCrop(const ImageBuffer& large, const ImageRect& rect) {
  // Carries only the dimensions for SampleIndex; its null data is not read.
  const ImageBuffer shape{rect.width, rect.height, large.channels, nullptr};
  std::vector<uint8_t> out(ByteCount(shape));
  for (int y = 0; y < rect.height; ++y) {
    for (int x = 0; x < rect.width; ++x) {
      for (int k = 0; k < large.channels; ++k) {
        out[SampleIndex(shape, x, y, k)] =
            large.data[SampleIndex(large, rect.x + x, rect.y + y, k)];
      }
    }
  }
  return out;
}

std::vector<uint8_t> ModelPaste(const ImageBuffer& large, const ImageRect& rect,
                                const ImageBuffer& small) {
  // Pastes into a copy, so the caller's canvas stays unchanged.
  std::vector<uint8_t> out(large.data, large.data + ByteCount(large));
  for (int y = 0; y < rect.height; ++y) {
    for (int x = 0; x < rect.width; ++x) {
      for (int k = 0; k < large.channels; ++k) {
        out[SampleIndex(large, rect.x + x, rect.y + y, k)] =
            small.data[SampleIndex(small, x, y, k)];
      }
    }
  }
  return out;
}

}  // namespace pixelprep::reference
