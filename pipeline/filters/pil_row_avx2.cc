// Pillow's passes in AVX2: as the SSE2 rows (16-bit multiplies of each
// weight's two halves), four taps a multiply across, 32 bytes down.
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

// Each output's channels in the 32-bit lanes of both halves, each half
// summing two of every four taps: 16 bytes loaded into both halves, spread
// by one shuffle.
template <int C>
void HorizontalPixels(const uint8_t* in, int in_width, uint8_t* out, const PilTable& table) {
  const __m256i order = TapShuffle<C>();
  const int outputs = static_cast<int>(table.first.size());
  const int row_bytes = in_width * C;
  for (int i = 0; i < outputs; ++i) {
    const int groups = (table.count[i] + 3) / 4;
    if ((table.first[i] + 4 * (groups - 1)) * C + 16 > row_bytes) {
      PilHorizontalPixel<C>(in, out, table, i);
      continue;
    }
    const uint8_t* p = in + table.first[i] * C;
    const size_t at = static_cast<size_t>(i) * table.pairs * 4;
    const int32_t* hw = &table.high[at];
    const int32_t* lw = &table.low[at];
    __m256i high = _mm256_setzero_si256(), low = _mm256_setzero_si256();
    for (int g = 0; g < groups; ++g) {
      const __m256i pixels = _mm256_broadcastsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * g * C)));
      const __m256i taps = _mm256_shuffle_epi8(pixels, order);
      high = _mm256_add_epi32(high, _mm256_madd_epi16(taps, _mm256_loadu_si256(
                                                                reinterpret_cast<const __m256i*>(hw + 8 * g))));
      low = _mm256_add_epi32(low, _mm256_madd_epi16(taps, _mm256_loadu_si256(
                                                              reinterpret_cast<const __m256i*>(lw + 8 * g))));
    }
    const __m128i h = _mm_add_epi32(_mm256_castsi256_si128(high), _mm256_extracti128_si256(high, 1));
    const __m128i l = _mm_add_epi32(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1));
    const __m128i half = _mm_set1_epi32(1 << (kPilPrecisionBits - 1));
    const __m128i joined = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(h, kPilLowBits), l), half), kPilPrecisionBits);
    const __m128i sum = _mm_packs_epi32(joined, _mm_setzero_si128());
    const uint32_t bytes =
        static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, _mm_setzero_si128())));
    std::memcpy(out + i * C, &bytes, C);
  }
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
