// AVX2 statistics rows, chosen at run time.
#include <immintrin.h>

#include "stats/stats_kernels.h"
#include "stats/vector_rows.h"

namespace pixelprep::detail {
namespace {

// The operations of the shared vector rows.
struct Avx2 {
  using Vec = __m256i;
  static constexpr int kWidth = 32;
  static Vec Load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }
  static void Store(void* p, Vec v) {
    _mm256_store_si256(static_cast<__m256i*>(p), v);
  }
  static Vec Zero() { return _mm256_setzero_si256(); }
  static Vec Set16(int16_t x) { return _mm256_set1_epi16(x); }
  static Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  static Vec Or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
  static Vec Add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
  static Vec MulHigh16(Vec a, Vec b) { return _mm256_mulhi_epu16(a, b); }
  template <int n>
  static Vec ShiftRight16(Vec a) { return _mm256_srli_epi16(a, n); }
  template <int n>
  static Vec ShiftLeft16(Vec a) { return _mm256_slli_epi16(a, n); }
  static Vec Equal8(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
  static uint64_t MoveMask(Vec a) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(a));
  }
  static Vec Min8(Vec a, Vec b) { return _mm256_min_epu8(a, b); }
  static Vec Max8(Vec a, Vec b) { return _mm256_max_epu8(a, b); }
};

}  // namespace

// Every processor with AVX2 has POPCNT, which the tie count uses.
__attribute__((target("popcnt"))) void SumRow_AVX2(const uint8_t* data,
                                                   int pixels,
                                                   const int shift[3],
                                                   uint64_t sums[3]) {
  SumRowVector<Avx2>(data, pixels, shift, sums);
}

void MinMaxRow_AVX2(const uint8_t* data, int pixels, uint8_t lo[3],
                    uint8_t hi[3]) {
  MinMaxRowVector<Avx2>(data, pixels, lo, hi);
}

namespace {

// Squares of eight single-precision differences, as two quads of doubles,
// with offset added and subtracted lane by lane.
inline void StoreSquares(__m256 d, __m256d offset_lo, __m256d offset_hi,
                         double* out) {
  const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(d));
  const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(d, 1));
  _mm256_storeu_pd(out, _mm256_sub_pd(
                            _mm256_add_pd(_mm256_mul_pd(lo, lo), offset_lo),
                            offset_lo));
  _mm256_storeu_pd(out + 4, _mm256_sub_pd(
                                _mm256_add_pd(_mm256_mul_pd(hi, hi), offset_hi),
                                offset_hi));
}

}  // namespace

// 8 pixels (24 bytes, three vectors of floats) per step; the channel of
// float lane i of vector f is (8 f + i) % 3.
void StdTermsRow_AVX2(const uint8_t* data, int pixels, const float mean[3],
                      float mean_gray, double red_offset, double* channel,
                      double* gray) {
  const float m0 = mean[0], m1 = mean[1], m2 = mean[2];
  const __m256 means[3] = {_mm256_setr_ps(m0, m1, m2, m0, m1, m2, m0, m1),
                           _mm256_setr_ps(m2, m0, m1, m2, m0, m1, m2, m0),
                           _mm256_setr_ps(m1, m2, m0, m1, m2, m0, m1, m2)};
  // Quad p of doubles holds samples 4 p .. 4 p + 3, channels (p + i) % 3.
  const double r = red_offset;
  const __m256d offsets[3] = {_mm256_setr_pd(0.0, 0.0, r, 0.0),
                              _mm256_setr_pd(0.0, r, 0.0, 0.0),
                              _mm256_setr_pd(r, 0.0, 0.0, r)};
  const __m256 gray_mean = _mm256_set1_ps(mean_gray);
  const __m256d none = _mm256_setzero_pd();
  constexpr int kStep = 8;
  const int steps = pixels / kStep;
  for (int s = 0; s < steps; ++s) {
    for (int f = 0; f < 3; ++f) {
      const int at = 3 * kStep * s + kStep * f;
      const __m256i ints = _mm256_cvtepu8_epi32(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + at)));
      const __m256 x = _mm256_cvtepi32_ps(ints);
      StoreSquares(_mm256_sub_ps(x, means[f]), offsets[(2 * f) % 3],
                   offsets[(2 * f + 1) % 3], channel + at);
      StoreSquares(_mm256_sub_ps(x, gray_mean), none, none, gray + at);
    }
  }
  const int done = steps * kStep;
  if (done < pixels) {
    StdTermsRow_C(data + 3 * done, pixels - done, mean, mean_gray, red_offset,
                  channel + 3 * done, gray + 3 * done);
  }
}

}  // namespace pixelprep::detail
