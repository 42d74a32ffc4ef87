// OpenCV's cv2.resize for 8-bit images of any channel count (as Debian's
// OpenCV 4.6.0 computes it), each channel alone: nearest, linear and cubic
// with 11-bit weights, the bit-exact linear with 8-bit weights, and area
// averaging (whole-ratio boxes, fractional cells, or its bilinear variant
// when enlarging).
#ifndef PIXELPREP_PIPELINE_FILTERS_CV_RESIZE_H_
#define PIXELPREP_PIPELINE_FILTERS_CV_RESIZE_H_

#include <cstdint>
#include <vector>

#include "pixelprep.h"

namespace pixelprep::filters {

// In the order of Filter's cv- names.
enum class CvInterpolation { kNearest, kLinear, kLinearExact, kArea, kCubic };

// Weights of one axis of the linear and cubic filters: output i takes taps
// inputs from first[i] (clamped to the image), weights in units of 2^-11.
struct CvTable {
  int taps = 0;
  std::vector<int> first;
  std::vector<int16_t> weights;
};

CvTable CvCoefficients(int in_size, int out_size, CvInterpolation interpolation, bool area_mode,
                       bool clamp_start);

// src resized into dst (same channels, dst's size).
void CvResize(const ImageBuffer& src, const ImageBuffer& dst, CvInterpolation interpolation);

}  // namespace pixelprep::filters

#endif  // PIXELPREP_PIPELINE_FILTERS_CV_RESIZE_H_
