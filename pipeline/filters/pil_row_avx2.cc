// Pillow's passes in AVX2: as the SSE2 rows (16-bit multiplies of each
// weight's two halves), four taps a multiply and four outputs a finish
// across, 32 bytes down.
#include <immintrin.h>

#include <cstring>

#include "channels.h"
#include "pil_row.h"

namespace pixelprep::filters {
namespace {

inline __m256i Join(__m256i high, __m256i low) {
  const __m256i half = _mm256_set1_epi32(1 << (kPilPrecisionBits - 1));
  return _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(high, kPilLowBits), low), half),
      kPilPrecisionBits);
}

// For C channels, the byte of the 16 loaded (four taps' pixels) that each
// 16-bit lane takes: half h's lane 2k + j is channel k of tap 2h + j (zero
// past C), so each half multiplies one pair of taps.
template <int C>
__m256i TapShuffle() {
  alignas(32) int8_t order[32];
  for (int h = 0; h < 2; ++h) {
    for (int lane = 0; lane < 8; ++lane) {
      const int k = lane / 2, tap = 2 * h + lane % 2;
      order[16 * h + 2 * lane] = static_cast<int8_t>(k < C ? tap * C + k : -1);
      order[16 * h + 2 * lane + 1] = -1;
    }
  }
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(order));
}

// Output i's sums of each weight's two halves: its channels in the 32-bit
// lanes of both halves of high and low, each half summing two of every four
// taps (16 bytes loaded into both halves, spread by one shuffle).
template <int C>
inline void Sums(const uint8_t* in, const PilTable& table, __m256i order, int i, __m256i* high,
                 __m256i* low) {
  const int groups = (table.count[i] + 3) / 4;
  const uint8_t* p = in + table.first[i] * C;
  const size_t at = static_cast<size_t>(i) * table.pairs * 4;
  const int32_t* hw = &table.high[at];
  const int32_t* lw = &table.low[at];
  *high = _mm256_setzero_si256(), *low = _mm256_setzero_si256();
  for (int g = 0; g < groups; ++g) {
    const __m256i pixels = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * g * C)));
    const __m256i taps = _mm256_shuffle_epi8(pixels, order);
    *high = _mm256_add_epi32(
        *high,
        _mm256_madd_epi16(taps, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hw + 8 * g))));
    *low = _mm256_add_epi32(
        *low,
        _mm256_madd_epi16(taps, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lw + 8 * g))));
  }
}

// [a's two halves summed | b's two halves summed].
inline __m256i Fold(__m256i a, __m256i b) {
  return _mm256_add_epi32(_mm256_permute2x128_si256(a, b, 0x20),
                          _mm256_permute2x128_si256(a, b, 0x31));
}

// The bytes of the first C of every four, packed to the front.
template <int C>
__m128i PixelPacking() {
  alignas(16) int8_t order[16];
  for (int b = 0; b < 16; ++b) order[b] = static_cast<int8_t>(b < 4 * C ? b / C * 4 + b % C : -1);
  return _mm_load_si128(reinterpret_cast<const __m128i*>(order));
}

// Four outputs a step, finished together: their sums folded in pairs,
// joined, packed to bytes and stored in one move. The outputs whose windows
// end too near the row's end for 16-byte loads take the scalar rule.
template <int C>
void HorizontalPixels(const uint8_t* in, int in_width, uint8_t* out, const PilTable& table) {
  const __m256i order = TapShuffle<C>();
  const __m256i in_order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m128i packing = PixelPacking<C>();
  const int outputs = static_cast<int>(table.first.size());
  const int row_bytes = in_width * C;
  // A window's last load starts at its last tap or before, and the windows'
  // ends rise: the outputs before reach may all load 16 bytes.
  int reach = outputs;
  while (reach > 0 && (table.first[reach - 1] + table.count[reach - 1] - 1) * C + 16 > row_bytes) {
    --reach;
  }
  int i = 0;
  for (; i + 4 <= reach; i += 4) {
    __m256i high[4], low[4];
    for (int j = 0; j < 4; ++j) Sums<C>(in, table, order, i + j, &high[j], &low[j]);
    const __m256i first = Join(Fold(high[0], high[1]), Fold(low[0], low[1]));
    const __m256i second = Join(Fold(high[2], high[3]), Fold(low[2], low[3]));
    // Bytes of outputs 0, 2 | 1, 3 in the low words of each half, put in
    // order, their channels packed.
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packs_epi32(first, second), _mm256_setzero_si256());
    const __m128i pixels = _mm_shuffle_epi8(
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, in_order)), packing);
    uint8_t* to = out + i * C;
    if (i * C + 16 <= outputs * C) {
      // The bytes past the four pixels are the next outputs', written later.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), pixels);
    } else {
      alignas(16) uint8_t held[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(held), pixels);
      std::memcpy(to, held, 4 * C);
    }
  }
  for (; i < outputs; ++i) PilHorizontalPixel<C>(in, out, table, i);
}

void Horizontal(const uint8_t* in, int in_width, int channels, uint8_t* out,
                const PilTable& table) {
  const bool few = WithFewChannels(channels, [&](auto c) {
    constexpr int C = decltype(c)::value;
    HorizontalPixels<C>(in, in_width, out, table);
  });
  if (!few) kPilRowsScalar.horizontal(in, in_width, channels, out, table);
}

// 32 bytes at a time, two input rows a multiply (each half of the vector
// as the SSE2 row's 16 bytes, so the packs need no reordering).
void Vertical(const uint8_t* in, ptrdiff_t stride, ptrdiff_t width, const PilTable& table, int i,
              uint8_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  const int count = table.count[i];
  const uint8_t* first = in + table.first[i] * stride;
  const size_t at = static_cast<size_t>(i) * table.pairs * 4;
  ptrdiff_t x = 0;
  for (; x + 32 <= width; x += 32) {
    __m256i high[4] = {zero, zero, zero, zero}, low[4] = {zero, zero, zero, zero};
    for (int t = 0; t < count; t += 2) {
      const uint8_t* a = first + t * stride + x;
      const uint8_t* b = t + 1 < count ? a + stride : a;  // its weight is 0
      const __m256i ra = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
      const __m256i rb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
      const __m256i wh = _mm256_set1_epi32(table.high[at + 2 * t]);
      const __m256i wl = _mm256_set1_epi32(table.low[at + 2 * t]);
      const __m256i pairs[2] = {_mm256_unpacklo_epi8(ra, rb), _mm256_unpackhi_epi8(ra, rb)};
      for (int h = 0; h < 2; ++h) {
        const __m256i taps[2] = {_mm256_unpacklo_epi8(pairs[h], zero),
                                 _mm256_unpackhi_epi8(pairs[h], zero)};
        for (int k = 0; k < 2; ++k) {
          high[2 * h + k] = _mm256_add_epi32(high[2 * h + k], _mm256_madd_epi16(taps[k], wh));
          low[2 * h + k] = _mm256_add_epi32(low[2 * h + k], _mm256_madd_epi16(taps[k], wl));
        }
      }
    }
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packs_epi32(Join(high[0], low[0]), Join(high[1], low[1])),
                            _mm256_packs_epi32(Join(high[2], low[2]), Join(high[3], low[3])));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), bytes);
  }
  PilVerticalTail(in, stride, x, width, table, i, out);
}

}  // namespace

const PilRows kPilRowsAvx2 = {Horizontal, Vertical};

}  // namespace pixelprep::filters
