// OpenCV's linear and area passes in plain C++: the meaning of every vector
// row.
#include <algorithm>

#include "channels.h"
#include "cv_row.h"

namespace pixelprep::filters {
namespace {

// The offsets are byte positions, two per output (left and right pixel), with the weights laid out
// alike. Exactly channels bytes are read at each offset, so the row length is not needed here,
// unlike in the vector rows with their wider loads.
void LinearHorizontal(const uint8_t* in, ptrdiff_t /*in_bytes*/, int channels, const int* offsets,
                      const int16_t* weights, int outputs, int* out) {
  const bool few = WithFewChannels(channels, [&](auto c) {
    for (int x = 0; x < outputs; ++x) {
      CvLinearPixel<decltype(c)::value>(in, offsets, weights, x, out);
    }
  });
  if (few) return;
  for (int x = 0; x < outputs; ++x) {
    for (int k = 0; k < channels; ++k) {
      out[x * channels + k] =
          in[offsets[2 * x] + k] * weights[2 * x] + in[offsets[2 * x + 1] + k] * weights[2 * x + 1];
    }
  }
}

void LinearVertical(const int* top, const int* bottom, int b0, int b1, size_t width, uint8_t* out) {
  for (size_t x = 0; x < width; ++x) out[x] = CvLinearByte(top[x], bottom[x], b0, b1);
}

// Shares are added in the order given: single-precision sums depend on that order, so reordering
// or grouping them could change the output.
void AreaHorizontal(const uint8_t* in, ptrdiff_t /*in_bytes*/, int channels, const CvShare* shares,
                    size_t count, float* out, size_t width) {
  std::fill_n(out, width, 0.0f);
  for (size_t s = 0; s < count; ++s) {
    const CvShare& x = shares[s];
    for (int k = 0; k < channels; ++k) {
      out[x.out * channels + k] = out[x.out * channels + k] + in[x.in * channels + k] * x.weight;
    }
  }
}

void Saturate(const float* in, size_t width, uint8_t* out) {
  for (size_t x = 0; x < width; ++x) out[x] = CvSaturate(in[x]);
}

// The sums are cleared first, so a count of 0 leaves zeros.
void BoxColumns(const uint8_t* in, ptrdiff_t stride, int count, size_t width, int32_t* sums) {
  std::fill_n(sums, width, 0);
  for (int r = 0; r < count; ++r, in += stride) {
    for (size_t i = 0; i < width; ++i) sums[i] += in[i];
  }
}

// Every element of the row is a start, and the box steps by whole pixels: with 3 channels and a
// box of 2, out[0] adds sums[0] and sums[3]. The sums must therefore reach (box - 1) * channels
// entries past width.
void BoxSums(const int32_t* sums, int channels, int box, float scale, bool quarter, size_t width,
             uint8_t* out) {
  for (size_t j = 0; j < width; ++j) {
    int32_t sum = 0;
    for (int i = 0; i < box; ++i) sum += sums[j + static_cast<size_t>(i) * channels];
    out[j] = CvBoxByte(sum, scale, quarter);
  }
}

}  // namespace

// The SSE2 and AVX2 rows call into this table for their leftover columns and for channel counts
// they do not handle.
const CvRows kCvRowsScalar = {LinearHorizontal, LinearVertical, AreaHorizontal,
                              Saturate,         BoxColumns,     BoxSums};

}  // namespace pixelprep::filters
