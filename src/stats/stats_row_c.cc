// Scalar statistics rows: the meaning of the vector rows, one sample at a
// time.
#include <algorithm>

#include "stats/stats_kernels.h"

namespace pixelprep::detail {

// Within one spacing u = 2^k of representable values, adding a byte a to a
// sum of n steps gives n + floor(a / u) steps, plus one when the remainder
// is above half a step; at exactly half a step the sum rounds to an even
// count of steps. So the running sum is an integer count and one parity.
void SumRow_C(const uint8_t* data, int pixels, const int shift[3],
              uint64_t sums[3]) {
  for (int c = 0; c < kChannels; ++c) {
    const int k = shift[c];
    if (k >= 9) continue;  // every byte is below half a step
    const unsigned half = k == 0 ? 0 : 1u << (k - 1);
    const unsigned low = (1u << k) - 1;
    uint64_t n = sums[c] >> k;
    for (int i = 0; i < pixels; ++i) {
      const unsigned a = data[kChannels * i + c];
      const unsigned q = a >> k, r = a & low;
      if (k == 0 || r < half) {
        n += q;
      } else if (r > half) {
        n += q + 1;
      } else {
        n = (n + q + 1) & ~uint64_t{1};
      }
    }
    sums[c] = n << k;
  }
}

void StdTermsRow_C(const uint8_t* data, int pixels, const float mean[3],
                   float mean_gray, double red_offset, double* channel,
                   double* gray) {
  for (int j = 0; j < kChannels * pixels; ++j) {
    const int c = j % kChannels;
    const float x = data[j];
    const double d = x - mean[c];
    double square = d * d;
    if (c == 2) square = (square + red_offset) - red_offset;
    channel[j] = square;
    const double h = x - mean_gray;
    gray[j] = h * h;
  }
}

void MinMaxRow_C(const uint8_t* data, int pixels, uint8_t lo[3],
                 uint8_t hi[3]) {
  for (int c = 0; c < kChannels; ++c) lo[c] = hi[c] = data[c];
  for (int i = 1; i < pixels; ++i) {
    for (int c = 0; c < kChannels; ++c) {
      const uint8_t v = data[kChannels * i + c];
      if (v < lo[c]) lo[c] = v;
      if (v > hi[c]) hi[c] = v;
    }
  }
}

void MergeExtremes(const uint8_t* mins, const uint8_t* maxs, int positions,
                   const uint8_t* rest, int tail, uint8_t lo[3],
                   uint8_t hi[3]) {
  for (int c = 0; c < kChannels; ++c) lo[c] = mins[c], hi[c] = maxs[c];
  for (int j = kChannels; j < positions; ++j) {
    lo[j % kChannels] = std::min(lo[j % kChannels], mins[j]);
    hi[j % kChannels] = std::max(hi[j % kChannels], maxs[j]);
  }
  for (int j = 0; j < kChannels * tail; ++j) {
    lo[j % kChannels] = std::min(lo[j % kChannels], rest[j]);
    hi[j % kChannels] = std::max(hi[j % kChannels], rest[j]);
  }
}

}  // namespace pixelprep::detail
