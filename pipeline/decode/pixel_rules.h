// The per-pixel rules of the photo reader: alpha onto a pad colour,
// CMYK to RGB, and turning an image upright.
#ifndef PIXELPREP_PIPELINE_DECODE_PIXEL_RULES_H_
#define PIXELPREP_PIPELINE_DECODE_PIXEL_RULES_H_

#include <cstddef>
#include <cstdint>

#include "image_io.h"

namespace pixelprep::io {

// (a * b + 127) / 255: a * b / 255 rounded to the nearest integer (never a
// tie, 255 being odd).
inline uint8_t MulDiv255(int a, int b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// Blue-green-red-alpha pixels to blue-green-red, straight alpha: each
// channel becomes (c * a + pad * (255 - a) + 127) / 255. dst may be src
// (it never overtakes the bytes still to be read).
void CompositeOntoPad(const uint8_t* src, uint8_t* dst, size_t pixels, const uint8_t pad_bgr[3]);

// Pixels of 1 (gray), 2 (gray, alpha), 3 (colour) or 4 (colour, alpha)
// channels, colour blue first or (rgb) red first, as the reader gives a
// photo of them: blue, green, red, gray as three equal channels, alpha
// dropped or (alpha_pad) composited as CompositeOntoPad does. dst (pixels *
// 3 bytes) must not overlap src.
void ToBgr(const uint8_t* src, int channels, bool rgb, bool alpha_pad, const uint8_t pad_bgr[3],
           uint8_t* dst, size_t pixels);

// Four-byte CMYK pixels as libjpeg decodes them to blue-green-red. Adobe's
// files (inverted: 255 is no ink) give R = C * K / 255, G = M * K / 255,
// B = Y * K / 255 rounded as MulDiv255; others have C, M, Y, K replaced by
// 255 minus them first.
void CmykToBgr(const uint8_t* src, uint8_t* dst, size_t pixels, bool inverted);

// The image turned upright for EXIF orientation 1 to 8 (2 mirrors, 3 turns
// half a turn, 4 flips, 5 transposes, 6 turns a quarter clockwise, 7
// transverses, 8 turns a quarter anticlockwise); 5 to 8 swap width and
// height. Other values leave the image as it is.
void ApplyOrientation(int orientation, Bgr8Image* image);

}  // namespace pixelprep::io

#endif  // PIXELPREP_PIPELINE_DECODE_PIXEL_RULES_H_
