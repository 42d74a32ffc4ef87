// The gray weighting of every gray value in the library, for code that runs
// inside an entry point (and so already in the default floating-point
// environment); callers outside use PixelRGBToGray.
#ifndef PIXELPREP_SRC_STATS_GRAY_H_
#define PIXELPREP_SRC_STATS_GRAY_H_

namespace pixelprep::detail {

// 0.299 r + 0.587 g + 0.114 b in single precision, in this order.
inline float WeightedGray(float r, float g, float b) {
  float t = r * 0.299f;
  t = t + g * 0.587f;
  return b * 0.114f + t;
}

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_STATS_GRAY_H_
