/*
 * Turns packed three-channel pixels into one normalised gray float each. The exported entry point
 * passes ExtractGray to GuardedExtract, which checks the parameters before calling it; ExtractGray
 * then resolves the statistics, packs them into a GrayNorm and hands all pixels to the active
 * instruction set's row in one call.
 */
#include "extract/extract_kernels.h"
#include "extract/extract_params.h"
#include "fp_environment.h"
#include "nan_rule.h"
#include "pixelprep.h"

namespace pixelprep::detail {
namespace {

int ExtractGray(const ImageBuffer& src, float* out, const ExtractParams& params) {
  const int32_t count = ExtractPixelCount(src);
  const ExtractStats stats = ResolveExtractStats(src.data, count, params);
  GrayNorm norm{};
  norm.shift = params.meanMode != StatNone;
  norm.scale = params.stdMode != StatNone;
  norm.range = params.rangeMode != RangeNone;
  norm.mean = stats.gray_mean;
  norm.dev = stats.gray_std;
  if (norm.range) {
    // Both range modes bound the gray values by the extremes of all samples.
    const Bounds b =
        MoveBounds({stats.min_all, stats.max_all}, params, stats.gray_mean, stats.gray_std);
    // The bounds have moved as the values do: extremes 10 and 210 with mean 110 and deviation 50
    // become -2 and 2, a span of 4.
    norm.lower = b.lower;
    norm.span = NanAsX86(b.upper - b.lower, b.upper, b.lower);
  }
  ExtractKernelsFor(ActiveIsa()).to_gray(src.data, out, count, norm);
  return PIXELPREP_OK;
}

}  // namespace
}  // namespace pixelprep::detail

extern "C" PIXELPREP_API int ExtractRGB24AsGray(const ImageBuffer* src, float* out,
                                                const ExtractParams* params) {
  // Declared first so that the statistics run under it as well as the row.
  const pixelprep::detail::DefaultFpEnvironment default_fp_environment;
  return pixelprep::detail::GuardedExtract(src, out, params, pixelprep::detail::ExtractGray);
}
