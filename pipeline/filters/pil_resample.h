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
// weights[i * taps + k] in units of 2^-22.
struct PilTable {
  int taps = 0;
  std::vector<int> first;
  std::vector<int> count;
  std::vector<int32_t> weights;
};

inline constexpr int kPilPrecisionBits = 22;

PilTable PilCoefficients(int in_size, int out_size, PilKernel kernel);

// src resized into dst (same channels, dst's size), each channel alone.
void PilResample(const ImageBuffer& src, const ImageBuffer& dst, PilKernel kernel);

// As PilResample with the last channel of 2 or 4 taken as alpha: the others
// premultiplied by it before and divided by it after, as Pillow's LA and
// RGBA modes.
void PilResamplePremultiplied(const ImageBuffer& src, const ImageBuffer& dst,
                              PilKernel kernel);

void PilNearest(const ImageBuffer& src, const ImageBuffer& dst);

}  // namespace pixelprep::filters

#endif  // PIXELPREP_PIPELINE_FILTERS_PIL_RESAMPLE_H_
