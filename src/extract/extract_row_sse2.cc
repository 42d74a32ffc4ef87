// SSE2 extraction kernels: four pixels per step. The color kernels look each
// byte up in its position's table and store whole vectors; the gray kernel
// splits the bytes into lanes and does the gray weighting and normalisation
// four lanes at a time with the scalar operations in the scalar order.
#include <emmintrin.h>

#include <cstring>

#include "extract/extract_row.h"

namespace pixelprep::detail {
namespace {

// The 12 bytes of four pixels, pixel i's bytes in the low three bytes of
// 32-bit lane i. Reads exactly those 12 bytes.
__m128i LoadFourPixels(const uint8_t* src) {
  int32_t last;
  std::memcpy(&last, src + 8, 4);
  const __m128i x =
      _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)),
                         _mm_cvtsi32_si128(last));
  return _mm_unpacklo_epi64(
      _mm_unpacklo_epi32(x, _mm_srli_si128(x, 3)),
      _mm_unpacklo_epi32(_mm_srli_si128(x, 6), _mm_srli_si128(x, 9)));
}

// Output value i of a block of four pixels (twelve values) is byte
// r = i, or reversed r = i + 2 - 2 * (i % 3), looked up in the table of
// byte position r % 3.
template <bool kReversed>
void InterleavedRow(const uint8_t* src, const float* table, float* dst,
                    int count) {
  const int64_t blocks = count / 4;
  for (int64_t b = 0; b < blocks; ++b) {
    const uint8_t* s = src + 12 * b;
    float* d = dst + 12 * b;
    const auto value = [&](int i) {
      const int r = kReversed ? i + 2 - 2 * (i % 3) : i;
      return table[256 * (r % 3) + s[r]];
    };
    _mm_storeu_ps(d, _mm_setr_ps(value(0), value(1), value(2), value(3)));
    _mm_storeu_ps(d + 4, _mm_setr_ps(value(4), value(5), value(6), value(7)));
    _mm_storeu_ps(d + 8, _mm_setr_ps(value(8), value(9), value(10), value(11)));
  }
  const int64_t done = 4 * blocks;
  const ToFloatInterleavedRowFn tail =
      kReversed ? ToFloatInterleavedReversedRow_C : ToFloatInterleavedRow_C;
  tail(src + 3 * done, table, dst + 3 * done, count - done);
}

}  // namespace

void ToGrayRow_SSE2(const uint8_t* src, float* dst, int count,
                    const GrayNorm& norm) {
  const int64_t blocks = count / 4;
  WithGrayModes(norm, [&](auto shift, auto scale, auto range) {
    const __m128i low_byte = _mm_set1_epi32(0xFF);
    const __m128 weight_r = _mm_set1_ps(0.299f);
    const __m128 weight_g = _mm_set1_ps(0.587f);
    const __m128 weight_b = _mm_set1_ps(0.114f);
    const __m128 mean = _mm_set1_ps(norm.mean);
    const __m128 dev = _mm_set1_ps(norm.dev);
    const __m128 lower = _mm_set1_ps(norm.lower);
    const __m128 span = _mm_set1_ps(norm.span);
    for (int64_t i = 0; i < blocks; ++i) {
      const __m128i px = LoadFourPixels(src + 12 * i);
      const __m128 b = _mm_cvtepi32_ps(_mm_and_si128(px, low_byte));
      const __m128 g =
          _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, 8), low_byte));
      const __m128 r =
          _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, 16), low_byte));
      __m128 t = _mm_mul_ps(r, weight_r);
      t = _mm_add_ps(t, _mm_mul_ps(g, weight_g));
      __m128 v = _mm_add_ps(_mm_mul_ps(b, weight_b), t);
      if constexpr (decltype(shift)::value) v = _mm_sub_ps(v, mean);
      if constexpr (decltype(scale)::value) v = _mm_div_ps(v, dev);
      if constexpr (decltype(range)::value) {
        v = _mm_div_ps(_mm_sub_ps(v, lower), span);
      }
      _mm_storeu_ps(dst + 4 * i, v);
    }
  });
  ToGrayRow_C(src + 12 * blocks, dst + 4 * blocks, count - 4 * blocks, norm);
}

void ToFloatPlanarRow_SSE2(const uint8_t* src, const float* table,
                           float* plane0, float* plane1, float* plane2,
                           int count) {
  const float* t0 = table;
  const float* t1 = table + 256;
  const float* t2 = table + 512;
  const int64_t blocks = count / 4;
  for (int64_t i = 0; i < blocks; ++i) {
    const uint8_t* s = src + 12 * i;
    _mm_storeu_ps(plane0 + 4 * i,
                  _mm_setr_ps(t0[s[0]], t0[s[3]], t0[s[6]], t0[s[9]]));
    _mm_storeu_ps(plane1 + 4 * i,
                  _mm_setr_ps(t1[s[1]], t1[s[4]], t1[s[7]], t1[s[10]]));
    _mm_storeu_ps(plane2 + 4 * i,
                  _mm_setr_ps(t2[s[2]], t2[s[5]], t2[s[8]], t2[s[11]]));
  }
  const int64_t done = 4 * blocks;
  ToFloatPlanarRow_C(src + 3 * done, table, plane0 + done, plane1 + done,
                     plane2 + done, count - done);
}

void ToFloatInterleavedRow_SSE2(const uint8_t* src, const float* table,
                                float* dst, int count) {
  InterleavedRow<false>(src, table, dst, count);
}

void ToFloatInterleavedReversedRow_SSE2(const uint8_t* src, const float* table,
                                        float* dst, int count) {
  InterleavedRow<true>(src, table, dst, count);
}

}  // namespace pixelprep::detail
