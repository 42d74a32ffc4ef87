// Pillow's Image.resize for 8-bit images (as Debian's Pillow 9.4.0 computes
// it): each filter's kernel stretched by the shrink factor, its weights
// normalised and rounded to 22 fraction bits, a horizontal pass then a
// vertical pass through 8-bit rows; NEAREST samples the pixel under each
// output centre, stepping in double precision.
#ifndef PIXELPREP_PIPELINE_FILTERS_PIL_RESAMPLE_H_
#define PIXELPREP_PIPELINE_FILTERS_PIL_RESAMPLE_H_

#include <cstdint>
#include <vector>

#include "pixelprep.h"

namespace pixelprep::filters {

// In the order of Filter's pil- names after pil-nearest.
enum class PilKernel { kBox, kBilinear, kHamming, kBicubic, kLanczos };

// Weights of one axis: output i takes count[i] inputs from first[i], with
// weights[i * taps + k] in units of 2^-22 (0 past count[i]).
//
// The same weights for the vector rows, whose multiplies take 16 bits: each
// weight w split as (w >> 11) * 2^11 + (w & 2047), and each two taps' halves
// packed in one 32-bit lane (tap 2p low), repeated four times: pair p of
// output i is high[(i * pairs + p) * 4 ...] and low[...], pairs an even
// count, zero past the window.
struct PilTable {
  int taps = 0;
  std::vector<int> first;
  std::vector<int> count;
  std::vector<int32_t> weights;
  int pairs = 0;
  std::vector<int32_t> high;
  std::vector<int32_t> low;
};

inline constexpr int kPilPrecisionBits = 22;
inline constexpr int kPilLowBits = 11;

PilTable PilCoefficients(int in_size, int out_size, PilKernel kernel);

// src resized into dst (same channels, dst's size), each channel alone.
void PilResample(const ImageBuffer& src, const ImageBuffer& dst, PilKernel kernel);

// As PilResample with the last channel of 2 or 4 taken as alpha: the others
// premultiplied by it before and divided by it after, as Pillow's LA and
// RGBA modes.
void PilResamplePremultiplied(const ImageBuffer& src, const ImageBuffer& dst, PilKernel kernel);

void PilNearest(const ImageBuffer& src, const ImageBuffer& dst);

}  // namespace pixelprep::filters

#endif  // PIXELPREP_PIPELINE_FILTERS_PIL_RESAMPLE_H_
