/*
 * Resizes by walking the destination pixels and blending a 2 x 2 block of source samples for each.
 * Row weights are worked out once per destination row and column weights once per pixel, then
 * shared by its channels. The channel and size checks come before any sample is touched.
 */
#include "reference/resize_model.h"

#include <cmath>
#include <cstdint>

namespace pixelprep::reference {

int ModelResizeBilinear(const ImageBuffer* src, ImageBuffer* dst) {
  if (dst->channels != src->channels) return 102;
  // An empty destination succeeds even if the source is empty too, so this test stays ahead of the
  // 103 one.
  if (dst->width <= 0 || dst->height <= 0) return 0;
  if (src->width <= 0 || src->height <= 0) return 103;
  const int ch = src->channels;
  const int sw = src->width, sh = src->height;
  const int dw = dst->width, dh = dst->height;
  const float scaleX = static_cast<float>(sw) / static_cast<float>(dw);
  const float scaleY = static_cast<float>(sh) / static_cast<float>(dh);
  // A source one pixel wide or high has every read clamped to its last
  // column or row.
  auto P = [&](int r, int c, int k) -> int32_t {
    if (r > sh - 1) r = sh - 1;
    if (c > sw - 1) c = sw - 1;
    if (c < 0) c = 0;
    return src->data[(static_cast<int64_t>(r) * sw + c) * ch + k];
  };
  for (int i = 0; i < dh; ++i) {
    // Shrinking 4 rows to 2 gives scaleY 2, so row 0 lands at 0.5 and blends source rows 0 and 1
    // at 1024 each.
    float fy = static_cast<float>(static_cast<double>(scaleY) * (i + 0.5) - 0.5);
    int sy = static_cast<int>(std::floor(fy));
    fy = fy - static_cast<float>(sy);
    // The order matters: a source one row high gets -1 here, which the next line brings back to 0.
    if (sy >= sh - 1) sy = sh - 2;
    if (sy < 0) sy = 0;
    const int16_t cy0 = static_cast<int16_t>(static_cast<int>(2048.0f * (1.0f - fy)));
    const int16_t cy1 = static_cast<int16_t>(2048 - cy0);
    for (int j = 0; j < dw; ++j) {
      float fx = static_cast<float>(static_cast<double>(scaleX) * (j + 0.5) - 0.5);
      int sx = static_cast<int>(std::floor(fx));
      fx = fx - static_cast<float>(sx);
      if (sx < 0) {
        sx = 0;
        fx = 0;
      }
      if (sx >= sw - 2) {
        sx = sw - 2;
        fx = 0;
      }
      const int16_t cx0 = static_cast<int16_t>(static_cast<int>(2048.0f * (1.0f - fx)));
      const int16_t cx1 = static_cast<int16_t>(2048 - cx0);
      for (int k = 0; k < ch; ++k) {
        // Each axis's weights add up to 2048, so the products carry a factor of 2^22, which the
        // shift removes, rounding down. The largest sum, 255 * 2^22 = 1069547520, fits int32_t.
        const int32_t value = (P(sy, sx, k) * cx0 * cy0 + P(sy + 1, sx, k) * cx0 * cy1 +
                               P(sy, sx + 1, k) * cx1 * cy0 + P(sy + 1, sx + 1, k) * cx1 * cy1) >>
                              22;
        dst->data[(static_cast<int64_t>(i) * dw + j) * ch + k] = static_cast<uint8_t>(value);
      }
    }
  }
  return 0;
}

}  // namespace pixelprep::reference
