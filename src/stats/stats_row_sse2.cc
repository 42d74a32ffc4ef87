// SSE2 statistics rows (the x86-64 baseline).
#include <emmintrin.h>

#include "stats/stats_row.h"
#include "stats/vector_rows.h"

namespace pixelprep::detail {
namespace {

// The operations of the shared vector rows.
struct Sse2 {
  using Vec = __m128i;
  static constexpr int kWidth = 16;
  static Vec Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
  }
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

// The same additions as the scalar row, two at a time where two
// accumulators take one each: a byte's two squares arrive in one load, the
// gray terms are added in their order in the high lanes, and blue with gray,
// green with red share a register. Each lane rounds as its scalar addition
// does.
void AddSquaresRow_SSE2(const uint8_t* data, int pixels, const SquareTables& t,
                        bool biased, SquareSums* sums) {
  if (!biased) {
    AddSquaresRow_C(data, pixels, t, biased, sums);
    return;
  }
  const SquarePair* blue = t.channel[0];
  const SquarePair* green = t.channel[1];
  const SquarePair* red = t.channel[2];
  __m128d blue_gray = _mm_set_pd(sums->gray, sums->blue);
  __m128d green_red = _mm_set_pd(sums->biased_red, sums->green);
  for (int64_t i = 0; i < pixels; ++i) {
    const uint8_t* p = data + kChannels * i;
    const __m128d b = _mm_load_pd(&blue[p[0]].own);
    const __m128d g = _mm_load_pd(&green[p[1]].own);
    const __m128d r = _mm_load_pd(&red[p[2]].own);
    // High lane: gray_b + (gray_g + gray_r); the low lanes are not used.
    const __m128d gray = _mm_add_pd(b, _mm_add_pd(g, r));
    blue_gray = _mm_add_pd(blue_gray, _mm_move_sd(gray, b));
    green_red = _mm_add_pd(green_red, _mm_unpacklo_pd(g, r));
  }
  sums->blue = _mm_cvtsd_f64(blue_gray);
  sums->gray = _mm_cvtsd_f64(_mm_unpackhi_pd(blue_gray, blue_gray));
  sums->green = _mm_cvtsd_f64(green_red);
  sums->biased_red = _mm_cvtsd_f64(_mm_unpackhi_pd(green_red, green_red));
}

void MinMaxRow_SSE2(const uint8_t* data, int pixels, uint8_t lo[3],
                    uint8_t hi[3]) {
  MinMaxRowVector<Sse2>(data, pixels, lo, hi);
}

}  // namespace pixelprep::detail
