/*
 * Packs four-channel images to three in place and looks up orientations from a table. FinishAlpha
 * counts pixels from out's width and height, so both must be set first.
 */
#include "sample_rules.h"

#include <cstring>

#include "pixel_rules.h"

namespace pixelprep::io {

void FinishAlpha(const ReadOptions& options, int channels, Bgr8Image* out) {
  if (channels != 4) return;
  const size_t pixels = static_cast<size_t>(out->width) * out->height;
  uint8_t* bytes = out->pixels.data();
  if (options.alpha == Alpha::kPad) {
    const uint8_t pad_bgr[3] = {options.pad_rgb[2], options.pad_rgb[1], options.pad_rgb[0]};
    CompositeOntoPad(bytes, bytes, pixels, pad_bgr);
  } else {
    // memmove, because pixel 1 copies bytes 4-6 onto 3-5.
    for (size_t i = 0; i < pixels; ++i) std::memmove(bytes + 3 * i, bytes + 4 * i, 3);
  }
  out->pixels.resize(pixels * 3);
}

int IsoMediaOrientation(int angle, int mirror_mode) {
  // [angle][no mirror, top-bottom, left-right]
  static const int kOrientation[4][3] = {{1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};
  // Angle 1 without a mirror gives 8, with mirror_mode 0 it gives 5.
  return kOrientation[angle & 3][mirror_mode < 0 ? 0 : 1 + (mirror_mode & 1)];
}

}  // namespace pixelprep::io
