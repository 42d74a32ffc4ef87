#include <cstring>

#include "pixelprep.h"

extern "C" PIXELPREP_API int FillWithPadValue(ImageBuffer* image,
                                              const uint8_t* value) {
  const int32_t width = image->width;
  const int32_t height = image->height;
  const int32_t channels = image->channels;
  // A record without a positive size owns no pixels. With both sides
  // negative the product is positive, so each side is checked on its own.
  if (width <= 0 || height <= 0 || channels <= 0) return PIXELPREP_OK;
  const int32_t pixels = width * height;
  uint8_t* out = image->data;
  for (int32_t p = 0; p < pixels; ++p) {
    std::memcpy(out + static_cast<size_t>(p) * channels, value, channels);
  }
  return PIXELPREP_OK;
}
