// The pixel statistics as the library itself uses them: results returned as
// small records, triples in red, green, blue order. The exported CalcMean,
// CalcStd, CalcMinMax and PixelRGBToGray are thin wrappers around these,
// and the extraction calls these directly.
#ifndef PIXELPREP_SRC_STATS_STATS_INTERNAL_H_
#define PIXELPREP_SRC_STATS_STATS_INTERNAL_H_

#include <cstdint>

#include "stats/stats_row.h"

namespace pixelprep::detail {

struct MeanStats {
  float r, g, b, gray;
};

struct StdStats {
  float r, g, b, gray;
};

struct MinMaxStats {
  float min_r, max_r, min_g, max_g, min_b, max_b;
  float min_all, max_all;  // over every sample of every channel
};

// The BT.601 weighting in single precision: r * 0.299, plus g * 0.587, then
// b * 0.114 plus that.
float WeightedGray(float r, float g, float b);

// Means of the count pixels at data (three bytes each: blue, green, red);
// single-precision running sums in pixel order, divided by the count. A
// count of 0 gives NaN from 0 / 0.
MeanStats ComputeMeans(const uint8_t* data, int count);

// Population deviations around the given centres (red's sum in single
// precision, the others in double, pixel order), the gray one over all
// three samples of every pixel from the gray centre.
StdStats ComputeDeviations(const uint8_t* data, int count, const MeanStats& centre);

// The four sums of squares behind ComputeDeviations, as the literal loop
// leaves them (red's in single precision; biased_red unused): below the
// set's StatsTuning::direct_pixels by DirectSquareSums, else by
// PlannedSquareSums. Both give the same sums for every count.
SquareSums SumSquares(const uint8_t* data, int count, const MeanStats& centre);
// The literal additions, each square computed from its byte.
SquareSums DirectSquareSums(const uint8_t* data, int count, const MeanStats& centre);
// The squares tabled once per call and added in the runs of the set's rows.
SquareSums PlannedSquareSums(const uint8_t* data, int count, const MeanStats& centre);

// Per-channel and overall extremes; NaN in every field for a count of 0 or
// less, which has no pixel to read.
MinMaxStats ComputeExtremes(const uint8_t* data, int count);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_STATS_STATS_INTERNAL_H_
