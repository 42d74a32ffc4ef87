// The exported statistics: the internal ones, results copied into the
// caller's references.
#include "fp_environment.h"
#include "pixelprep.h"
#include "stats/stats_internal.h"

using pixelprep::detail::ComputeDeviations;
using pixelprep::detail::ComputeExtremes;
using pixelprep::detail::ComputeMeans;
using pixelprep::detail::MeanStats;
using pixelprep::detail::MinMaxStats;
using pixelprep::detail::StdStats;

PIXELPREP_API float PixelRGBToGray(float r, float g, float b) {
  // Declared before the arithmetic so that it stays alive until the return value has been formed.
  const pixelprep::detail::DefaultFpEnvironment default_fp_environment(r, g, b);
  return default_fp_environment.Result(pixelprep::detail::WeightedGray(r, g, b));
}

// Pixels are read as blue, green, red, but the results go out red first. A count of 0 reads no
// pixel and yields NaN in all four.
PIXELPREP_API void CalcMean(const unsigned char* data, int count, float& meanR, float& meanG,
                            float& meanB, float& meanGray) {
  const pixelprep::detail::DefaultFpEnvironment default_fp_environment(count);
  const MeanStats m = ComputeMeans(data, count);
  meanR = m.r;
  meanG = m.g;
  meanB = m.b;
  meanGray = m.gray;
}

// Deviations are taken around the centres passed in, which are not recomputed from the pixels. One
// pixel with samples 10, 20, 30 and meanGray 20 gives stdGray sqrt(200 / 3), about 8.16.
PIXELPREP_API void CalcStd(const unsigned char* data, int count, float meanR, float meanG,
                           float meanB, float meanGray, float& stdR, float& stdG, float& stdB,
                           float& stdGray) {
  const pixelprep::detail::DefaultFpEnvironment default_fp_environment(count, meanR, meanG, meanB,
                                                                       meanGray);
  // The braces fill MeanStats by position, so this order must match its fields r, g, b, gray.
  const StdStats d = ComputeDeviations(data, count, MeanStats{meanR, meanG, meanB, meanGray});
  stdR = d.r;
  stdG = d.g;
  stdB = d.b;
  stdGray = d.gray;
}

PIXELPREP_API void CalcMinMax(const unsigned char* data, int count, float& minR, float& maxR,
                              float& minG, float& maxG, float& minB, float& maxB, float& minAll,
                              float& maxAll) {
  // Extremes come from whole-byte comparisons and convert to float exactly, so no rounding is
  // involved.
  const MinMaxStats e = ComputeExtremes(data, count);
  minR = e.min_r;
  maxR = e.max_r;
  minG = e.min_g;
  maxG = e.max_g;
  minB = e.min_b;
  maxB = e.max_b;
  minAll = e.min_all;
  maxAll = e.max_all;
}
