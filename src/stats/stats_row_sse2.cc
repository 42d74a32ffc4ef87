// SSE2 statistics rows (the x86-64 baseline).
#include <emmintrin.h>

#include "stats/stats_kernels.h"
#include "stats/vector_rows.h"

namespace pixelprep::detail {
namespace {

constexpr int kWidth = 16;  // bytes per vector

inline __m128i Load(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

// The operations of the shared vector rows.
struct Sse2 {
  using Vec = __m128i;
  static constexpr int kWidth = 16;
  static Vec Load(const void* p) { return pixelprep::detail::Load(p); }
  static void Store(void* p, Vec v) {
    _mm_store_si128(static_cast<__m128i*>(p), v);
  }
  static Vec Zero() { return _mm_setzero_si128(); }
  static Vec Set16(int16_t x) { return _mm_set1_epi16(x); }
  static Vec And(Vec a, Vec b) { return _mm_and_si128(a, b); }
  static Vec Or(Vec a, Vec b) { return _mm_or_si128(a, b); }
  static Vec Add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
  static Vec MulHigh16(Vec a, Vec b) { return _mm_mulhi_epu16(a, b); }
  template <int n>
  static Vec ShiftRight16(Vec a) { return _mm_srli_epi16(a, n); }
  template <int n>
  static Vec ShiftLeft16(Vec a) { return _mm_slli_epi16(a, n); }
  static Vec Equal8(Vec a, Vec b) { return _mm_cmpeq_epi8(a, b); }
  static uint64_t MoveMask(Vec a) {
    return static_cast<uint32_t>(_mm_movemask_epi8(a));
  }
  static Vec Min8(Vec a, Vec b) { return _mm_min_epu8(a, b); }
  static Vec Max8(Vec a, Vec b) { return _mm_max_epu8(a, b); }
};

}  // namespace

void SumRow_SSE2(const uint8_t* data, int pixels, const int shift[3],
                 uint64_t sums[3]) {
  SumRowVector<Sse2>(data, pixels, shift, sums);
}

void MinMaxRow_SSE2(const uint8_t* data, int pixels, uint8_t lo[3],
                    uint8_t hi[3]) {
  MinMaxRowVector<Sse2>(data, pixels, lo, hi);
}

}  // namespace pixelprep::detail

namespace pixelprep::detail {
namespace {

// Squares of four single-precision differences, as two pairs of doubles,
// with offset added and subtracted lane by lane.
inline void StoreSquares(__m128 d, __m128d offset_lo, __m128d offset_hi,
                         double* out) {
  const __m128d lo = _mm_cvtps_pd(d);
  const __m128d hi = _mm_cvtps_pd(_mm_movehl_ps(d, d));
  _mm_storeu_pd(out, _mm_sub_pd(_mm_add_pd(_mm_mul_pd(lo, lo), offset_lo),
                                offset_lo));
  _mm_storeu_pd(out + 2, _mm_sub_pd(_mm_add_pd(_mm_mul_pd(hi, hi), offset_hi),
                                    offset_hi));
}

}  // namespace

// 16 pixels (three vectors of bytes, twelve of floats) per step; the
// channel of float lane i of vector f is (4 f + i) % 3.
void StdTermsRow_SSE2(const uint8_t* data, int pixels, const float mean[3],
                      float mean_gray, double red_offset, double* channel,
                      double* gray) {
  const __m128 means[3] = {_mm_setr_ps(mean[0], mean[1], mean[2], mean[0]),
                           _mm_setr_ps(mean[1], mean[2], mean[0], mean[1]),
                           _mm_setr_ps(mean[2], mean[0], mean[1], mean[2])};
  // Double pair p of the group holds samples 2p, 2p + 1: red (channel 2)
  // is the first of pair 1 and the second of pair 2, modulo 3.
  const __m128d offsets[3] = {_mm_setzero_pd(), _mm_setr_pd(red_offset, 0.0),
                              _mm_setr_pd(0.0, red_offset)};
  const __m128 gray_mean = _mm_set1_ps(mean_gray);
  const __m128i zero = _mm_setzero_si128();
  const int groups = pixels / kWidth;
  for (int g = 0; g < groups; ++g) {
    const int base = 3 * kWidth * g;
    for (int m = 0; m < 3; ++m) {
      const __m128i v = Load(data + base + kWidth * m);
      const __m128i words[2] = {_mm_unpacklo_epi8(v, zero),
                                _mm_unpackhi_epi8(v, zero)};
      for (int h = 0; h < 2; ++h) {
        for (int q = 0; q < 2; ++q) {
          const __m128i ints = q == 0 ? _mm_unpacklo_epi16(words[h], zero)
                                      : _mm_unpackhi_epi16(words[h], zero);
          const int f = 4 * m + 2 * h + q;  // float vector within the group
          const int at = base + 4 * f;
          const __m128 x = _mm_cvtepi32_ps(ints);
          StoreSquares(_mm_sub_ps(x, means[f % 3]), offsets[(2 * f) % 3],
                       offsets[(2 * f + 1) % 3], channel + at);
          const __m128d none = _mm_setzero_pd();
          StoreSquares(_mm_sub_ps(x, gray_mean), none, none, gray + at);
        }
      }
    }
  }
  const int done = groups * kWidth;
  if (done < pixels) {
    StdTermsRow_C(data + 3 * done, pixels - done, mean, mean_gray, red_offset,
                  channel + 3 * done, gray + 3 * done);
  }
}

}  // namespace pixelprep::detail
