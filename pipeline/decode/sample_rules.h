// What the decoders of deeper and wider samples share: samples of more than
// eight bits brought to eight, four-channel images finished by the alpha
// option, and the ISO media (AVIF, HEIC) rotation and mirror as an EXIF
// orientation.
#ifndef PIXELPREP_PIPELINE_DECODE_SAMPLE_RULES_H_
#define PIXELPREP_PIPELINE_DECODE_SAMPLE_RULES_H_

#include <cstdint>

#include "image_io.h"

namespace pixelprep::io {

// round(v * 255 / max) for a sample v of 0 to max, max = 2^bits - 1 (odd,
// so never a tie): 16-bit samples as the PNG reader scales them, and 10- and
// 12-bit ones alike.
inline uint8_t ScaleToByte(uint32_t v, uint32_t max) {
  return static_cast<uint8_t>((v * 255u + max / 2) / max);
}

// out as blue-green-red: with four bytes a pixel (blue, green, red, straight
// alpha) composited onto options.pad_rgb, or with Alpha::kDrop the alpha
// cut off; three left alone.
void FinishAlpha(const ReadOptions& options, int channels, Bgr8Image* out);

// The EXIF orientation (1 to 8) that an ISO media file's rotation (angle
// quarter turns anticlockwise, 0 to 3) then mirror (mirror_mode 0: top and
// bottom exchanged, 1: left and right; -1: none) amount to.
int IsoMediaOrientation(int angle, int mirror_mode);

}  // namespace pixelprep::io

#endif  // PIXELPREP_PIPELINE_DECODE_SAMPLE_RULES_H_
