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

// Four pixels per step: the bytes of each channel gathered into 32-bit
// lanes, differences in single precision, squares in double precision
// (exact), then added to the four sums one pixel after another.
template <bool kBiased>
void StdRowAvx2(const uint8_t* data, int pixels, const Centres& c,
                double red_offset, SquareSums* sums) {
  const __m128i pick_b = _mm_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1,
                                       -1, -1, 9, -1, -1, -1);
  const __m128i pick_g = _mm_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1,
                                       -1, -1, 10, -1, -1, -1);
  const __m128i pick_r = _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1,
                                       -1, -1, 11, -1, -1, -1);
  const __m128 mean_b = _mm_set1_ps(c.mean[0]), mean_g = _mm_set1_ps(c.mean[1]);
  const __m128 mean_r = _mm_set1_ps(c.mean[2]), gray = _mm_set1_ps(c.gray);
  const __m256d offset = _mm256_set1_pd(red_offset);
  SquareSums s = *sums;
  __m128d blue_green = _mm_setr_pd(s.blue, s.green);
  __m128d red_gray = _mm_setr_pd(s.biased_red, s.gray);
  int i = 0;
  // A step reads 16 bytes for its 12: it stops two pixels before the end.
  for (; i + 6 <= pixels; i += 4) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 3 * i));
    const __m128 xb = _mm_cvtepi32_ps(_mm_shuffle_epi8(v, pick_b));
    const __m128 xg = _mm_cvtepi32_ps(_mm_shuffle_epi8(v, pick_g));
    const __m128 xr = _mm_cvtepi32_ps(_mm_shuffle_epi8(v, pick_r));
    const __m256d db = _mm256_cvtps_pd(_mm_sub_ps(xb, mean_b));
    const __m256d dg = _mm256_cvtps_pd(_mm_sub_ps(xg, mean_g));
    const __m256d dr = _mm256_cvtps_pd(_mm_sub_ps(xr, mean_r));
    const __m256d hb = _mm256_cvtps_pd(_mm_sub_ps(xb, gray));
    const __m256d hg = _mm256_cvtps_pd(_mm_sub_ps(xg, gray));
    const __m256d hr = _mm256_cvtps_pd(_mm_sub_ps(xr, gray));
    const __m256d sb = _mm256_mul_pd(db, db);
    const __m256d sg = _mm256_mul_pd(dg, dg);
    const __m256d sr =
        _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(dr, dr), offset), offset);
    const __m256d sgray = _mm256_add_pd(
        _mm256_mul_pd(hb, hb),
        _mm256_add_pd(_mm256_mul_pd(hg, hg), _mm256_mul_pd(hr, hr)));
    if (kBiased) {
      // Blue and green side by side, red and gray side by side: one vector
      // addition each per pixel, lane by lane the same additions in the
      // same order. (128-bit shuffles: the 256-bit ones are slow on some
      // processors.)
      const __m128d b01 = _mm256_castpd256_pd128(sb), b23 = _mm256_extractf128_pd(sb, 1);
      const __m128d g01 = _mm256_castpd256_pd128(sg), g23 = _mm256_extractf128_pd(sg, 1);
      const __m128d r01 = _mm256_castpd256_pd128(sr), r23 = _mm256_extractf128_pd(sr, 1);
      const __m128d y01 = _mm256_castpd256_pd128(sgray),
                    y23 = _mm256_extractf128_pd(sgray, 1);
      blue_green = _mm_add_pd(blue_green, _mm_unpacklo_pd(b01, g01));
      red_gray = _mm_add_pd(red_gray, _mm_unpacklo_pd(r01, y01));
      blue_green = _mm_add_pd(blue_green, _mm_unpackhi_pd(b01, g01));
      red_gray = _mm_add_pd(red_gray, _mm_unpackhi_pd(r01, y01));
      blue_green = _mm_add_pd(blue_green, _mm_unpacklo_pd(b23, g23));
      red_gray = _mm_add_pd(red_gray, _mm_unpacklo_pd(r23, y23));
      blue_green = _mm_add_pd(blue_green, _mm_unpackhi_pd(b23, g23));
      red_gray = _mm_add_pd(red_gray, _mm_unpackhi_pd(r23, y23));
      continue;
    }
    alignas(32) double tb[4], tg[4], tr[4], tgray[4];
    _mm256_store_pd(tb, sb);
    _mm256_store_pd(tg, sg);
    _mm256_store_pd(tr, sr);
    _mm256_store_pd(tgray, sgray);
    for (int k = 0; k < 4; ++k) {
      s.blue += tb[k];
      s.green += tg[k];
      s.red = static_cast<float>(static_cast<double>(s.red) + tr[k]);
      s.gray += tgray[k];
    }
  }
  if (kBiased) {
    _mm_storel_pd(&s.blue, blue_green);
    _mm_storeh_pd(&s.green, blue_green);
    _mm_storel_pd(&s.biased_red, red_gray);
    _mm_storeh_pd(&s.gray, red_gray);
  }
  *sums = s;
  StdRow_C(data + 3 * i, pixels - i, c, red_offset, sums);
}

}  // namespace

void StdRow_AVX2(const uint8_t* data, int pixels, const Centres& c,
                 double red_offset, SquareSums* sums) {
  if (red_offset != 0.0) {
    StdRowAvx2<true>(data, pixels, c, red_offset, sums);
  } else {
    StdRowAvx2<false>(data, pixels, c, red_offset, sums);
  }
}

}  // namespace pixelprep::detail
