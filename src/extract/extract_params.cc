/*
 * The steps that the color and gray extractions share: checking the parameters, settling the
 * statistics and running the conversion behind a catch. GuardedExtract validates and then calls
 * the conversion, which comes back here for its pixel count, statistics and moved range bounds.
 * Means are settled before deviations, which are centred on them.
 */
#include "extract/extract_params.h"

#include "nan_rule.h"
#include "stats/stats_internal.h"

namespace pixelprep::detail {
namespace {

bool ComputedFromImage(int32_t stat_mode) {
  return stat_mode == StatImageGray || stat_mode == StatImagePerChannel;
}

}  // namespace

// Counts in 64 bits, since 50000 x 50000 is 2.5 billion and would overflow int32_t. A product
// above INT32_MAX gives 0, as an empty or negative size does.
int32_t ExtractPixelCount(const ImageBuffer& src) {
  if (src.width <= 0 || src.height <= 0) return 0;
  const int64_t count = int64_t{src.width} * src.height;
  return count <= INT32_MAX ? static_cast<int32_t>(count) : 0;
}

// The first failing check decides the status when several fields are bad.
int ValidateExtractParams(const ImageBuffer& src, const ExtractParams& params) {
  if (src.channels != 3) return PIXELPREP_ERR_CHANNELS;
  if (params.meanMode < StatNone || params.meanMode > StatImagePerChannel)
    return PIXELPREP_ERR_MEAN_MODE;
  if (params.stdMode < StatNone || params.stdMode > StatImagePerChannel)
    return PIXELPREP_ERR_STD_MODE;
  if (params.rangeMode < RangeNone || params.rangeMode > RangePerChannel)
    return PIXELPREP_ERR_RANGE_MODE;
  if (params.layout < LayoutPlanar || params.layout > LayoutInterleaved)
    return PIXELPREP_ERR_LAYOUT;
  return PIXELPREP_OK;
}

ExtractStats ResolveExtractStats(const uint8_t* data, int32_t count, const ExtractParams& params) {
  ExtractStats s{};
  for (int c = 0; c < 3; ++c) {
    s.mean[c] = params.mean[c];
    s.std_dev[c] = params.stdDev[c];
  }
  if (ComputedFromImage(params.meanMode)) {
    const MeanStats m = ComputeMeans(data, count);
    s.mean[0] = m.r, s.mean[1] = m.g, s.mean[2] = m.b, s.gray_mean = m.gray;
  } else {
    // Also reached with StatNone, so the gray deviation always has a centre.
    s.gray_mean = WeightedGray(s.mean[0], s.mean[1], s.mean[2]);
  }
  // The deviations are centred on whatever means the step above left, the
  // caller's too when no mean is applied to the values.
  if (ComputedFromImage(params.stdMode)) {
    const StdStats d =
        ComputeDeviations(data, count, MeanStats{s.mean[0], s.mean[1], s.mean[2], s.gray_mean});
    s.std_dev[0] = d.r, s.std_dev[1] = d.g, s.std_dev[2] = d.b, s.gray_std = d.gray;
  } else {
    s.gray_std = WeightedGray(s.std_dev[0], s.std_dev[1], s.std_dev[2]);
  }
  // Without a range stage the extremes stay zero and the pixels are not searched.
  if (params.rangeMode != RangeNone) {
    const MinMaxStats e = ComputeExtremes(data, count);
    s.min[0] = e.min_r, s.max[0] = e.max_r, s.min[1] = e.min_g, s.max[1] = e.max_g;
    s.min[2] = e.min_b, s.max[2] = e.max_b, s.min_all = e.min_all, s.max_all = e.max_all;
  }
  return s;
}

int GuardedExtract(const ImageBuffer* src, float* out, const ExtractParams* params,
                   ConvertFn convert) {
  // Works on copies, so the fields that were checked are the ones the conversion uses, even if out
  // overlaps the caller's structs.
  const ImageBuffer image = *src;
  const ExtractParams record = *params;
  if (const int status = ValidateExtractParams(image, record)) return status;
  try {
    return convert(image, out, record);
  } catch (...) {
    // Whatever is thrown becomes this status, so no exception leaves through the C entry points.
    return PIXELPREP_ERR_NO_MEMORY;
  }
}

// Applies the values' own steps in their order, subtraction before division. The bounds are not
// reordered: 10 and 20 over a deviation of -0.5 give -20 and -40.
Bounds MoveBounds(Bounds b, const ExtractParams& params, float mean, float dev) {
  if (params.meanMode != StatNone) {
    b.lower = NanAsX86(b.lower - mean, b.lower, mean);
    b.upper = NanAsX86(b.upper - mean, b.upper, mean);
  }
  if (params.stdMode != StatNone) {
    b.lower = NanAsX86(b.lower / dev, b.lower, dev);
    b.upper = NanAsX86(b.upper / dev, b.upper, dev);
  }
  return b;
}

}  // namespace pixelprep::detail
