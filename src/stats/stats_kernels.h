// Row kernels of the pixel statistics, one set per instruction set. Every
// kernel of a set gives the same bits as the scalar one on every input.
#ifndef PIXELPREP_SRC_STATS_STATS_KERNELS_H_
#define PIXELPREP_SRC_STATS_STATS_KERNELS_H_

#include <cstdint>

#include "dispatch.h"

namespace pixelprep::detail {

// Channel c of a pixel is byte c: blue, green, red.
constexpr int kChannels = 3;

// Adds `pixels` pixels (a multiple of the set's sum_group) to three
// single-precision running sums, given as the exact integers they hold,
// for a run in which no sum leaves the range of one rounding step:
// shift[c] is the base-2 logarithm of the spacing u of sum c's
// representable values (0 while the sum stays at or below 2^24, 9 or more
// once adding a byte can no longer change it), and the caller guarantees
// that every exact intermediate sum stays below 2^(24 + shift[c]).
using SumRowFn = void (*)(const uint8_t* data, int pixels, const int shift[3],
                          uint64_t sums[3]);

// For `pixels` pixels writes, per sample j (byte order), the square of
// (sample - channel mean) to channel[j], the red one replaced by
// (square + red_offset) - red_offset (red_offset 0 leaves it as it is), and
// the square of (sample - mean_gray) to gray[j]. Differences are single
// precision and squares exact in double precision, as the deviations define
// them; mean[] is blue, green, red.
using StdTermsRowFn = void (*)(const uint8_t* data, int pixels,
                               const float mean[3], float mean_gray,
                               double red_offset, double* channel,
                               double* gray);

// Smallest and largest byte of each channel over pixels >= 1 pixels.
using MinMaxRowFn = void (*)(const uint8_t* data, int pixels, uint8_t lo[3],
                             uint8_t hi[3]);

struct StatsKernels {
  SumRowFn sum_row;
  int sum_group;  // pixels per step of sum_row
  StdTermsRowFn std_terms_row;
  MinMaxRowFn min_max_row;
};

const StatsKernels& StatsKernelsFor(Isa isa);

// Final step of the vector extremes rows: folds per-position minima and
// maxima of `positions` bytes (a multiple of 3, position j being channel
// j % 3) and then the `tail` pixels at rest into lo and hi.
void MergeExtremes(const uint8_t* mins, const uint8_t* maxs, int positions,
                   const uint8_t* rest, int tail, uint8_t lo[3],
                   uint8_t hi[3]);

void SumRow_C(const uint8_t* data, int pixels, const int shift[3],
              uint64_t sums[3]);
void SumRow_SSE2(const uint8_t* data, int pixels, const int shift[3],
                 uint64_t sums[3]);
void SumRow_AVX2(const uint8_t* data, int pixels, const int shift[3],
                 uint64_t sums[3]);

void StdTermsRow_C(const uint8_t* data, int pixels, const float mean[3],
                   float mean_gray, double red_offset, double* channel,
                   double* gray);
void StdTermsRow_SSE2(const uint8_t* data, int pixels, const float mean[3],
                      float mean_gray, double red_offset, double* channel,
                      double* gray);
void StdTermsRow_AVX2(const uint8_t* data, int pixels, const float mean[3],
                      float mean_gray, double red_offset, double* channel,
                      double* gray);

void MinMaxRow_C(const uint8_t* data, int pixels, uint8_t lo[3], uint8_t hi[3]);
void MinMaxRow_SSE2(const uint8_t* data, int pixels, uint8_t lo[3],
                    uint8_t hi[3]);
void MinMaxRow_AVX2(const uint8_t* data, int pixels, uint8_t lo[3],
                    uint8_t hi[3]);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_STATS_STATS_KERNELS_H_
