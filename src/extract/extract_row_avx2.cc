// AVX2 gray extraction: eight pixels per step, the bytes split into 32-bit
// lanes by shuffles, then the weighting and normalisation eight lanes at a
// time in the scalar order (no fused multiply-add: this file is built with
// -mavx2 only).
#include <immintrin.h>

#include "extract/extract_row.h"

namespace pixelprep::detail {
namespace {

// The 24 bytes of eight pixels: pixels 0-3 in the low 12 bytes of the low
// half, pixels 4-7 in the low 12 bytes of the high half. Reads exactly those
// 24 bytes.
__m256i LoadEightPixels(const uint8_t* src) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const __m128i tail =
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 16));
  const __m128i high = _mm_alignr_epi8(tail, low, 12);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Byte k of the four pixels of each half, one per 32-bit lane, as from
// LoadEightPixels.
__m256i BytePosition(__m256i pixels, int k) {
  const char z = -1;  // a set top bit makes the shuffle write zero
  const char a = static_cast<char>(k), b = static_cast<char>(k + 3),
             c = static_cast<char>(k + 6), d = static_cast<char>(k + 9);
  return _mm256_shuffle_epi8(
      pixels, _mm256_setr_epi8(a, z, z, z, b, z, z, z, c, z, z, z, d, z, z, z,
                               a, z, z, z, b, z, z, z, c, z, z, z, d, z, z, z));
}

}  // namespace

void ToGrayRow_AVX2(const uint8_t* src, float* dst, int count,
                    const GrayNorm& norm) {
  const int64_t blocks = count / 8;
  WithGrayModes(norm, [&](auto shift, auto scale, auto range) {
    const __m256 weight_r = _mm256_set1_ps(0.299f);
    const __m256 weight_g = _mm256_set1_ps(0.587f);
    const __m256 weight_b = _mm256_set1_ps(0.114f);
    const __m256 mean = _mm256_set1_ps(norm.mean);
    const __m256 dev = _mm256_set1_ps(norm.dev);
    const __m256 lower = _mm256_set1_ps(norm.lower);
    const __m256 span = _mm256_set1_ps(norm.span);
    for (int64_t i = 0; i < blocks; ++i) {
      const __m256i px = LoadEightPixels(src + 24 * i);
      const __m256 b = _mm256_cvtepi32_ps(BytePosition(px, 0));
      const __m256 g = _mm256_cvtepi32_ps(BytePosition(px, 1));
      const __m256 r = _mm256_cvtepi32_ps(BytePosition(px, 2));
      __m256 t = _mm256_mul_ps(r, weight_r);
      t = _mm256_add_ps(t, _mm256_mul_ps(g, weight_g));
      __m256 v = _mm256_add_ps(_mm256_mul_ps(b, weight_b), t);
      if constexpr (decltype(shift)::value) v = _mm256_sub_ps(v, mean);
      if constexpr (decltype(scale)::value) v = _mm256_div_ps(v, dev);
      if constexpr (decltype(range)::value) {
        v = _mm256_div_ps(_mm256_sub_ps(v, lower), span);
      }
      _mm256_storeu_ps(dst + 8 * i, v);
    }
  });
  ToGrayRow_C(src + 24 * blocks, dst + 8 * blocks, count - 8 * blocks, norm);
}

}  // namespace pixelprep::detail
