/*
 * Converts interleaved 8-bit pixels to packed blue-green-red and turns finished images. The
 * converters work on the caller's buffers and allocate nothing; ToBgr first widens each layout to
 * four bytes on the stack, so one arrangement feeds both CompositeOntoPad and the plain copy.
 * ApplyOrientation expects three bytes a pixel, so alpha must be gone before it runs.
 */
#include "pixel_rules.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pixelprep::io {

void CompositeOntoPad(const uint8_t* src, uint8_t* dst, size_t pixels, const uint8_t pad_bgr[3]) {
  for (size_t i = 0; i < pixels; ++i, src += 4, dst += 3) {
    const int alpha = src[3];
    for (int c = 0; c < 3; ++c) {
      // The weights sum to 255, so the result fits a byte: 200 at alpha 128 over pad 0 gives
      // (25600 + 127) / 255 = 100.
      dst[c] = static_cast<uint8_t>((src[c] * alpha + pad_bgr[c] * (255 - alpha) + 127) / 255);
    }
  }
}

void ToBgr(const uint8_t* src, int channels, bool rgb, bool alpha_pad, const uint8_t pad_bgr[3],
           uint8_t* dst, size_t pixels) {
  const bool colour = channels >= 3;
  const bool has_alpha = channels == 2 || channels == 4;
  // Blue, green, red and alpha of each pixel, a chunk at a time, so that
  // the composite is the reader's own.
  constexpr size_t kChunk = 256;
  uint8_t bgra[kChunk * 4];
  for (size_t start = 0; start < pixels; start += kChunk) {
    const size_t n = std::min(kChunk, pixels - start);
    const uint8_t* s = src + start * channels;
    for (size_t i = 0; i < n; ++i, s += channels) {
      uint8_t* p = bgra + i * 4;
      p[0] = colour ? s[rgb ? 2 : 0] : s[0];
      p[1] = colour ? s[1] : s[0];
      p[2] = colour ? s[rgb ? 0 : 2] : s[0];
      p[3] = has_alpha ? s[channels - 1] : 255;
    }
    uint8_t* d = dst + start * 3;
    if (alpha_pad && has_alpha) {
      CompositeOntoPad(bgra, d, n, pad_bgr);
    } else {
      for (size_t i = 0; i < n; ++i) std::memcpy(d + i * 3, bgra + i * 4, 3);
    }
  }
}

void CmykToBgr(const uint8_t* src, uint8_t* dst, size_t pixels, bool inverted) {
  // For a byte, x ^ 255 equals 255 - x and x ^ 0 leaves it alone.
  const int flip = inverted ? 0 : 255;
  for (size_t i = 0; i < pixels; ++i, src += 4, dst += 3) {
    const int k = src[3] ^ flip;
    dst[0] = MulDiv255(src[2] ^ flip, k);
    dst[1] = MulDiv255(src[1] ^ flip, k);
    dst[2] = MulDiv255(src[0] ^ flip, k);
  }
}

void ApplyOrientation(int orientation, Bgr8Image* image) {
  if (orientation < 2 || orientation > 8) return;
  const bool transpose = orientation >= 5;
  // The flips act on source coordinates, after any swap of axes. Orientation 6 reads sx = y, sy =
  // h - 1 - x, so the output's top left comes from the source's bottom left.
  const bool flip_x = orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
  const bool flip_y = orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
  const size_t w = image->width;
  const size_t h = image->height;
  const size_t out_w = transpose ? h : w;
  const size_t out_h = transpose ? w : h;
  // A separate buffer, since writing in place would overwrite pixels still to be read.
  std::vector<uint8_t> upright(image->pixels.size());
  const uint8_t* src = image->pixels.data();
  uint8_t* dst = upright.data();
  for (size_t y = 0; y < out_h; ++y) {
    for (size_t x = 0; x < out_w; ++x, dst += 3) {
      size_t sx = transpose ? y : x;
      size_t sy = transpose ? x : y;
      if (flip_x) sx = w - 1 - sx;
      if (flip_y) sy = h - 1 - sy;
      const uint8_t* p = src + 3 * (sy * w + sx);
      dst[0] = p[0];
      dst[1] = p[1];
      dst[2] = p[2];
    }
  }
  image->pixels = std::move(upright);
  image->width = static_cast<int>(out_w);
  image->height = static_cast<int>(out_h);
}

}  // namespace pixelprep::io
