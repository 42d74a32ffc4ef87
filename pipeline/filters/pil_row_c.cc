// Pillow's passes in plain C++: the meaning of every vector row.
#include <algorithm>

#include "channels.h"
#include "pil_row.h"

namespace pixelprep::filters {
namespace {

template <int C>
void HorizontalPixels(const uint8_t* in, uint8_t* out, const PilTable& table) {
  const int outputs = static_cast<int>(table.first.size());
  for (int i = 0; i < outputs; ++i) PilHorizontalPixel<C>(in, out, table, i);
}

// Pixels of more than four channels, each output summing up to 64 of them
// at a time.
void HorizontalWide(const uint8_t* in, int channels, uint8_t* out, const PilTable& table) {
  const int outputs = static_cast<int>(table.first.size());
  // Blocks of 64 keep the sums in a fixed stack array whatever the channel count. With 100
  // channels, the first pass over the outputs writes channels 0 to 63 and the second writes 64 to
  // 99.
  for (int from = 0; from < channels; from += 64) {
    const int summed = std::min(channels - from, 64);
    for (int i = 0; i < outputs; ++i) {
      const int32_t* w = &table.weights[static_cast<size_t>(i) * table.taps];
      const uint8_t* p = in + table.first[i] * channels + from;
      int32_t sum[64];
      // Starting at 2^21, half of the 2^22 unit, makes the later shift round to nearest instead of
      // down.
      for (int k = 0; k < summed; ++k) sum[k] = 1 << (kPilPrecisionBits - 1);
      for (int t = 0; t < table.count[i]; ++t) {
        for (int k = 0; k < summed; ++k) sum[k] += p[t * channels + k] * w[t];
      }
      for (int k = 0; k < summed; ++k) out[i * channels + from + k] = PilClip8(sum[k]);
    }
  }
}

// The width goes unused because these loops read only the bytes inside each window; the vector
// rows need it to bound their wider loads. Their fallback for higher channel counts also enters
// here, through kPilRowsScalar.
void Horizontal(const uint8_t* in, int /*in_width*/, int channels, uint8_t* out,
                const PilTable& table) {
  const bool few = WithFewChannels(channels, [&](auto c) {
    constexpr int C = decltype(c)::value;
    HorizontalPixels<C>(in, out, table);
  });
  if (!few) HorizontalWide(in, channels, out, table);
}

void Vertical(const uint8_t* in, ptrdiff_t stride, ptrdiff_t width, const PilTable& table, int i,
              uint8_t* out) {
  // Starting the tail at byte 0 makes it the whole row.
  PilVerticalTail(in, stride, 0, width, table, i, out);
}

}  // namespace

const PilRows kPilRowsScalar = {Horizontal, Vertical};

}  // namespace pixelprep::filters
