// The front half shared by the two float extractions: the checks of the
// parameter record and the statistics the normalisation uses.
#ifndef PIXELPREP_SRC_EXTRACT_EXTRACT_PARAMS_H_
#define PIXELPREP_SRC_EXTRACT_EXTRACT_PARAMS_H_

#include <cstdint>

#include "pixelprep.h"

namespace pixelprep::detail {

// The statistics after resolution. The triples are red, green, blue; the
// range bounds are as the image gave them (0 when no range is asked for),
// before any entry point moves them into the space of its values.
struct ExtractStats {
  float mean[3];
  float std_dev[3];
  float gray_mean;
  float gray_std;
  float min[3];
  float max[3];
  float min_all;
  float max_all;
};

// The number of pixels of a record: 0 when width or height is not positive.
// With both negative the 32-bit product is positive, yet such a record owns
// no pixels, so each side is checked on its own. The product is formed in 64
// bits; one that int32_t cannot hold is beyond every image and also counts as
// no pixels.
int32_t ExtractPixelCount(const ImageBuffer& src);

// The first failing check's status, or PIXELPREP_OK: channels, meanMode,
// stdMode, rangeMode, layout, in that order.
int ValidateExtractParams(const ImageBuffer& src, const ExtractParams& params);

// Copies the caller's triples and replaces what the modes ask to compute
// from the count pixels at data. The record itself is never written.
ExtractStats ResolveExtractStats(const uint8_t* data, int32_t count, const ExtractParams& params);

// A pair of range bounds moved through the same shift and division as the
// values they bound, so that the scaling is (v - lower) / (upper - lower).
struct Bounds {
  float lower;
  float upper;
};
Bounds MoveBounds(Bounds b, const ExtractParams& params, float mean, float dev);

// Reads the records once, validates, and runs convert(image, out, params)
// inside the guard that turns every exception into PIXELPREP_ERR_NO_MEMORY.
using ConvertFn = int (*)(const ImageBuffer& src, float* out, const ExtractParams& params);
int GuardedExtract(const ImageBuffer* src, float* out, const ExtractParams* params,
                   ConvertFn convert);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_EXTRACT_EXTRACT_PARAMS_H_
