// Pillow's passes in SSE2: 16-bit multiplies of each weight's two halves
// (PilTable's split), two taps a multiply, summed in 32 bits as the scalar
// rule sums (integer sums, so the same bytes in any order).
#include <emmintrin.h>

#include <cstring>

#include "channels.h"
#include "pil_row.h"

namespace pixelprep::filters {
namespace {

// The 32-bit sums of the two halves put back together, rounded and
// shifted (not yet clamped).
inline __m128i Join(__m128i high, __m128i low) {
  const __m128i half = _mm_set1_epi32(1 << (kPilPrecisionBits - 1));
  return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(high, kPilLowBits), low), half),
                        kPilPrecisionBits);
}

// Each output's channels in the four 32-bit lanes: two taps' pixels loaded
// as 8 bytes, each channel's two values interleaved into one 16-bit pair.
template <int C>
void HorizontalPixels(const uint8_t* in, int in_width, uint8_t* out, const PilTable& table) {
  const __m128i zero = _mm_setzero_si128();
  const int outputs = static_cast<int>(table.first.size());
  const int row_bytes = in_width * C;
  for (int i = 0; i < outputs; ++i) {
    const int pairs = (table.count[i] + 1) / 2;
    if ((table.first[i] + 2 * (pairs - 1)) * C + 8 > row_bytes) {
      PilHorizontalPixel<C>(in, out, table, i);
      continue;
    }
    const uint8_t* p = in + table.first[i] * C;
    const size_t at = static_cast<size_t>(i) * table.pairs * 4;
    const int32_t* hw = &table.high[at];
    const int32_t* lw = &table.low[at];
    __m128i high = zero, low = zero;
    for (int q = 0; q < pairs; ++q) {
      const __m128i pixels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2 * q * C));
      const __m128i taps =
          _mm_unpacklo_epi8(_mm_unpacklo_epi8(pixels, _mm_srli_si128(pixels, C)), zero);
      high = _mm_add_epi32(
          high,
          _mm_madd_epi16(taps, _mm_loadu_si128(reinterpret_cast<const __m128i*>(hw + 4 * q))));
      low = _mm_add_epi32(
          low, _mm_madd_epi16(taps, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lw + 4 * q))));
    }
    const __m128i sum = _mm_packs_epi32(Join(high, low), zero);
    const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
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

// 16 bytes at a time, two input rows a multiply: their bytes interleaved
// into 16-bit pairs against the pair's two weights.
void Vertical(const uint8_t* in, ptrdiff_t stride, ptrdiff_t width, const PilTable& table, int i,
              uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const int count = table.count[i];
  const uint8_t* first = in + table.first[i] * stride;
  const size_t at = static_cast<size_t>(i) * table.pairs * 4;
  ptrdiff_t x = 0;
  for (; x + 16 <= width; x += 16) {
    __m128i high[4] = {zero, zero, zero, zero}, low[4] = {zero, zero, zero, zero};
    for (int t = 0; t < count; t += 2) {
      const uint8_t* a = first + t * stride + x;
      const uint8_t* b = t + 1 < count ? a + stride : a;  // its weight is 0
      const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
      const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
      const __m128i wh = _mm_set1_epi32(table.high[at + 2 * t]);
      const __m128i wl = _mm_set1_epi32(table.low[at + 2 * t]);
      const __m128i pairs[2] = {_mm_unpacklo_epi8(ra, rb), _mm_unpackhi_epi8(ra, rb)};
      for (int h = 0; h < 2; ++h) {
        const __m128i taps[2] = {_mm_unpacklo_epi8(pairs[h], zero),
                                 _mm_unpackhi_epi8(pairs[h], zero)};
        for (int k = 0; k < 2; ++k) {
          high[2 * h + k] = _mm_add_epi32(high[2 * h + k], _mm_madd_epi16(taps[k], wh));
          low[2 * h + k] = _mm_add_epi32(low[2 * h + k], _mm_madd_epi16(taps[k], wl));
        }
      }
    }
    // Signed saturation to 16 bits, then unsigned to 8: the clamp to 0-255.
    const __m128i bytes =
        _mm_packus_epi16(_mm_packs_epi32(Join(high[0], low[0]), Join(high[1], low[1])),
                         _mm_packs_epi32(Join(high[2], low[2]), Join(high[3], low[3])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), bytes);
  }
  PilVerticalTail(in, stride, x, width, table, i, out);
}

}  // namespace

const PilRows kPilRowsSse2 = {Horizontal, Vertical};

}  // namespace pixelprep::filters
