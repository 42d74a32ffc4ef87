// SSE2 statistics rows (the x86-64 baseline).
#include <emmintrin.h>

#include "stats/deviation_rows.h"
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

// The lane operation the shared deviation row needs.
struct Sse2Pairs {
  static __m128d LowFrom(__m128d high, __m128d low) { return _mm_move_sd(high, low); }
};

}  // namespace

void SumRow_SSE2(const uint8_t* data, int pixels, const int shift[3],
                 uint64_t sums[3]) {
  SumRowVector<Sse2>(data, pixels, shift, sums);
}

void AddSquaresRow_SSE2(const uint8_t* data, int pixels, const SquareTables& t,
                        bool biased, SquareSums* sums) {
  AddSquaresRowPairs<Sse2Pairs>(data, pixels, t, biased, sums);
}

void MinMaxRow_SSE2(const uint8_t* data, int pixels, uint8_t lo[3],
                    uint8_t hi[3]) {
  MinMaxRowVector<Sse2>(data, pixels, lo, hi);
}

}  // namespace pixelprep::detail
