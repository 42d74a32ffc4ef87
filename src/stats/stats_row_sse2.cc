// SSE2 statistics rows (the x86-64 baseline).
#include <emmintrin.h>

#include <cstring>

#include "stats/deviation_rows.h"
#include "stats/stats_row.h"
#include "stats/vector_rows.h"

namespace pixelprep::detail {
namespace {

// The operations of the shared vector rows.
struct Sse2 {
  using Vec = __m128i;
  static constexpr int kWidth = 16;
  static Vec Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  // The aligned store needs a 16-byte boundary, which the shared rows' alignas(32) buffers give at
  // each 16-byte step; Load accepts any address, as pixel rows require.
  static void Store(void* p, Vec v) { _mm_store_si128(static_cast<__m128i*>(p), v); }
  static Vec Zero() { return _mm_setzero_si128(); }
  static Vec Set16(int16_t x) { return _mm_set1_epi16(x); }
  static Vec And(Vec a, Vec b) { return _mm_and_si128(a, b); }
  static Vec Or(Vec a, Vec b) { return _mm_or_si128(a, b); }
  static Vec Add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
  // Must be the unsigned product: shift 1 has scale 32768, which a signed multiply would read as
  // negative. A byte of 200 then gives 200 * 32768 >> 16 = 100.
  static Vec MulHigh16(Vec a, Vec b) { return _mm_mulhi_epu16(a, b); }
  template <int n>
  static Vec ShiftRight16(Vec a) {
    return _mm_srli_epi16(a, n);
  }
  template <int n>
  static Vec ShiftLeft16(Vec a) {
    return _mm_slli_epi16(a, n);
  }
  static Vec Equal8(Vec a, Vec b) { return _mm_cmpeq_epi8(a, b); }
  static uint64_t MoveMask(Vec a) { return static_cast<uint32_t>(_mm_movemask_epi8(a)); }
  static Vec Min8(Vec a, Vec b) { return _mm_min_epu8(a, b); }
  static Vec Max8(Vec a, Vec b) { return _mm_max_epu8(a, b); }
};

// The lane operation the shared deviation row needs.
struct Sse2Pairs {
  // The result keeps the upper lane of high and takes its lower lane from low.
  static __m128d LowFrom(__m128d high, __m128d low) { return _mm_move_sd(high, low); }
};

}  // namespace

void SumRow_SSE2(const uint8_t* data, int pixels, const int shift[3], uint64_t sums[3]) {
  SumRowVector<Sse2>(data, pixels, shift, sums);
}

void AddSquaresRow_SSE2(const uint8_t* data, int pixels, const SquareTables& t, bool biased,
                        SquareSums* sums) {
  AddSquaresRowPairs<Sse2Pairs>(data, pixels, t, biased, sums);
}

// Each channel's {own, gray} entry added in one 64-bit lane pair.
static inline __m128i StepEntry(const SquareStepTables& t, int c, uint64_t byte) {
  // The aligned load requires each table entry to start on a 16-byte boundary; entry[0] lands in
  // the low lane and entry[1] in the high one.
  return _mm_load_si128(reinterpret_cast<const __m128i*>(t.channel[c][byte]));
}

void AddSquareStepsRow_SSE2(const uint8_t* data, int pixels, const SquareStepTables& t,
                            int64_t steps[4]) {
  __m128i blue = _mm_setzero_si128(), green = blue, red = blue;
  // Eight pixels from three 8-byte loads, their bytes taken apart in
  // registers: a load per table entry and not one per byte as well.
  int64_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    uint64_t w[3];
    std::memcpy(w, data + kChannels * i, sizeof w);
#pragma GCC unroll 24
    for (int b = 0; b < 24; ++b) {
      // Relies on little-endian words, so that byte b of the group sits at bit 8 * (b % 8) of word
      // b / 8. For b = 10 that is word 1 shifted by 16, the green byte of pixel 3.
      const uint64_t byte = (w[b / 8] >> (8 * (b % 8))) & 0xFF;
      if (b % 3 == 0) blue = _mm_add_epi64(blue, StepEntry(t, 0, byte));
      if (b % 3 == 1) green = _mm_add_epi64(green, StepEntry(t, 1, byte));
      if (b % 3 == 2) red = _mm_add_epi64(red, StepEntry(t, 2, byte));
    }
  }
  // Takes the up to seven pixels left over, or the whole row if it is shorter than eight, so no
  // load reads past the end.
  for (; i < pixels; ++i) {
    const uint8_t* p = data + kChannels * i;
    blue = _mm_add_epi64(blue, StepEntry(t, 0, p[0]));
    green = _mm_add_epi64(green, StepEntry(t, 1, p[1]));
    red = _mm_add_epi64(red, StepEntry(t, 2, p[2]));
  }
  alignas(16) int64_t lanes[3][2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), blue);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), green);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), red);
  for (int c = 0; c < kChannels; ++c) steps[c] += lanes[c][0];
  // Each register gathered the gray steps of its own channel in the high lane, so the gray total
  // is the sum of all three.
  steps[3] += lanes[0][1] + lanes[1][1] + lanes[2][1];
}

// Rows under 16 pixels fall through to MinMaxRow_C, so here too at least one pixel is required.
// Longer rows fold the pixels after the last whole group in MergeExtremes.
void MinMaxRow_SSE2(const uint8_t* data, int pixels, uint8_t lo[3], uint8_t hi[3]) {
  MinMaxRowVector<Sse2>(data, pixels, lo, hi);
}

}  // namespace pixelprep::detail
