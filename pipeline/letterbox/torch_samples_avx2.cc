// TorchSamples eight pixels a step: the step's 24 bytes as three vectors of
// eight samples (a plane's eight, or eight of the interleaved run), each
// picked by two shuffles, widened to floats and put through the same three
// correctly rounded operations as the table's entries, so the same bits.
#include <immintrin.h>

#include "torch_samples_row.h"

namespace pixelprep::letterbox {
namespace {

constexpr size_t kStep = 8;

// Vector v's samples: the byte of the step (of 24) each lane reads, and its
// output channel.
struct Lanes {
  int byte[8];
  int channel[8];
};

Lanes LanesOf(int v, const int source[3], bool interleaved) {
  Lanes lanes;
  for (int s = 0; s < 8; ++s) {
    const int pixel = interleaved ? (8 * v + s) / 3 : s;
    const int channel = interleaved ? (8 * v + s) % 3 : v;
    lanes.byte[s] = 3 * pixel + source[channel];
    lanes.channel[s] = channel;
  }
  return lanes;
}

// The shuffle of bytes 0-15 (low) or 8-23 (high) that puts each lane's byte
// in byte s, zero where the other shuffle takes it.
__m128i Picking(const Lanes& lanes, bool high) {
  alignas(16) int8_t order[16];
  for (int b = 0; b < 16; ++b) order[b] = -1;
  for (int s = 0; s < 8; ++s) {
    const int at = lanes.byte[s];
    if (high ? at >= 16 : at < 16) order[s] = static_cast<int8_t>(high ? at - 8 : at);
  }
  return _mm_load_si128(reinterpret_cast<const __m128i*>(order));
}

}  // namespace

size_t TorchSamplesAvx2(const uint8_t* bytes, size_t pixels, const int source[3],
                        const float mean[3], const float std[3], bool interleaved, float* values) {
  __m128i low[3], high[3];
  __m256 means[3], stds[3];
  for (int v = 0; v < 3; ++v) {
    const Lanes lanes = LanesOf(v, source, interleaved);
    low[v] = Picking(lanes, false);
    high[v] = Picking(lanes, true);
    alignas(32) float m[8], d[8];
    for (int s = 0; s < 8; ++s) m[s] = mean[lanes.channel[s]], d[s] = std[lanes.channel[s]];
    means[v] = _mm256_load_ps(m);
    stds[v] = _mm256_load_ps(d);
  }
  const __m256 scale = _mm256_set1_ps(255.0f);
  // x - 0 is x for x >= 0, and x / 1 is x: ToTensor alone needs only the
  // division.
  bool plain = true;
  for (int c = 0; c < 3; ++c) plain = plain && mean[c] == 0.0f && std[c] == 1.0f;
  size_t i = 0;
  for (; i + kStep <= pixels; i += kStep) {
    const uint8_t* p = bytes + 3 * i;
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    for (int v = 0; v < 3; ++v) {
      const __m128i picked =
          _mm_or_si128(_mm_shuffle_epi8(first, low[v]), _mm_shuffle_epi8(last, high[v]));
      const __m256 x = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(picked)), scale);
      const __m256 sample = plain ? x : _mm256_div_ps(_mm256_sub_ps(x, means[v]), stds[v]);
      float* to = interleaved ? values + 3 * i + 8 * v : values + v * pixels + i;
      _mm256_storeu_ps(to, sample);
    }
  }
  return i;
}

}  // namespace pixelprep::letterbox
