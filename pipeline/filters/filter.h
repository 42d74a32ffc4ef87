// The resize filters of the pipeline library by name: the core library's
// bilinear rule, Pillow's and OpenCV's (pil_resample.h, cv_resize.h).
#ifndef PIXELPREP_PIPELINE_FILTERS_FILTER_H_
#define PIXELPREP_PIPELINE_FILTERS_FILTER_H_

#include <string>

#include "pixelprep.h"

namespace pixelprep::filters {

// In the order, and with the numbers, of the header's PixelprepFilter.
enum class Filter {
  kPixelprep,
  kPilNearest,
  kPilBox,
  kPilBilinear,
  kPilHamming,
  kPilBicubic,
  kPilLanczos,
  kCvNearest,
  kCvLinear,
  kCvLinearExact,
  kCvArea,
  kCvCubic,
};
inline constexpr int kFilterCount = 12;

// Every name in the enum's order, comma-separated: the one list, which the
// program's option table offers as --filter's choices.
extern const char kFilterChoices[];

// "pixelprep", "pil-bicubic", ...; null for a number outside the enum.
const char* FilterName(int filter);
inline const char* FilterName(Filter filter) { return FilterName(static_cast<int>(filter)); }
bool FilterByName(const std::string& name, Filter* filter);

// src resized into dst (dst's size, src's channel count) by filter. With
// alpha, the last of 2 or 4 channels is alpha to Pillow's smoothing filters
// (premultiplied, as its LA and RGBA modes); otherwise, and for every other
// filter, each channel is resized alone. Returns "" or a one-line reason.
std::string Resize(const ImageBuffer& src, const ImageBuffer& dst, Filter filter, bool alpha);

}  // namespace pixelprep::filters

#endif  // PIXELPREP_PIPELINE_FILTERS_FILTER_H_
