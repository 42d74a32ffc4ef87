// The rows of OpenCV's linear and area passes, for each instruction set
// (the scalar row is their meaning; every other gives its bytes), chosen
// once per process by the running processor.
#ifndef PIXELPREP_PIPELINE_FILTERS_CV_ROW_H_
#define PIXELPREP_PIPELINE_FILTERS_CV_ROW_H_

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dispatch.h"

namespace pixelprep::filters {

// Rows whose byte sums the vector box rows hold in 16 bits (255 * 257 <
// 2^16).
inline constexpr int kCvBoxRows16 = 257;

// One input cell's share of an output cell, in units of the output cell.
struct CvShare {
  int out, in;
  float weight;
};

struct CvRows {
  // The linear pass across: output pixel x sums, per channel, the pixels at
  // byte offsets[2x] and [2x + 1] of in (a row of in_bytes bytes) times
  // weights[2x] and [2x + 1] (units of 2^-11) into out[x * channels + k].
  // The offsets rise, and offsets[2x + 1] is offsets[2x] + channels unless
  // weights[2x + 1] is 0 (the clamped edge), as OpenCV's tables give them.
  void (*linear_horizontal)(const uint8_t* in, ptrdiff_t in_bytes, int channels, const int* offsets,
                            const int16_t* weights, int outputs, int* out);
  // The linear pass down: two rows of those sums with weights b0, b1 into
  // width bytes, as OpenCV rounds them (4 bits dropped from each sum, the
  // products' high 16 bits, 2 more bits rounded away).
  void (*linear_vertical)(const int* top, const int* bottom, int b0, int b1, size_t width,
                          uint8_t* out);
  // The area pass across: out (width floats) zeroed, then each share adds
  // its weighted input pixel, in the shares' order.
  void (*area_horizontal)(const uint8_t* in, ptrdiff_t in_bytes, int channels,
                          const CvShare* shares, size_t count, float* out, size_t width);
  // Floats rounded half to even and clamped to 0-255.
  void (*saturate)(const float* in, size_t width, uint8_t* out);
  // The whole-ratio box pass down: sums[i] is the sum of byte i of count
  // rows of width bytes, stride bytes apart, from in.
  void (*box_columns)(const uint8_t* in, ptrdiff_t stride, int count, size_t width, int32_t* sums);
  // The box pass across, at every start: out[j] is CvBoxByte of the sum of
  // sums[j + i * channels] for i below box, for j below width.
  void (*box_sums)(const int32_t* sums, int channels, int box, float scale, bool quarter,
                   size_t width, uint8_t* out);
};

extern const CvRows kCvRowsScalar;
extern const CvRows kCvRowsSse2;
extern const CvRows kCvRowsAvx2;

// The SSE2 area rows, which the AVX2 set shares.
namespace cv_sse2 {
void AreaHorizontal(const uint8_t* in, ptrdiff_t in_bytes, int channels, const CvShare* shares,
                    size_t count, float* out, size_t width);
void Saturate(const float* in, size_t width, uint8_t* out);
}  // namespace cv_sse2

// The filters have no NEON rows: on aarch64 the scalar ones serve.
inline const CvRows& CvRowsFor(detail::Isa isa) {
#if PIXELPREP_HAS_SSE2
  return detail::ForIsa(isa, kCvRowsScalar, kCvRowsSse2, kCvRowsAvx2);
#else
  return detail::ForIsa(isa, kCvRowsScalar, kCvRowsScalar);
#endif
}

// Output pixel x of the linear pass across, the scalar rule (also the
// vector rows' last pixel and those too near the row's end for a whole
// load).
template <int C>
inline void CvLinearPixel(const uint8_t* in, const int* offsets, const int16_t* weights, int x,
                          int* out) {
  for (int k = 0; k < C; ++k) {
    out[x * C + k] =
        in[offsets[2 * x] + k] * weights[2 * x] + in[offsets[2 * x + 1] + k] * weights[2 * x + 1];
  }
}

// OpenCV rounds half to even (the processor's rounding).
inline uint8_t CvSaturate(float v) {
  return static_cast<uint8_t>(std::clamp(static_cast<int>(std::nearbyint(v)), 0, 255));
}

// A box's sum as OpenCV rounds its mean: (sum + 2) / 4 in its 2x2 kernel
// (quarter), otherwise through a single-precision product with scale.
inline uint8_t CvBoxByte(int32_t sum, float scale, bool quarter) {
  return quarter ? static_cast<uint8_t>((sum + 2) >> 2)
                 : CvSaturate(static_cast<float>(sum) * scale);
}

inline uint8_t CvLinearByte(int top, int bottom, int b0, int b1) {
  return static_cast<uint8_t>((((b0 * (top >> 4)) >> 16) + ((b1 * (bottom >> 4)) >> 16) + 2) >> 2);
}

}  // namespace pixelprep::filters

#endif  // PIXELPREP_PIPELINE_FILTERS_CV_ROW_H_
