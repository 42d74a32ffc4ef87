// OpenCV's linear passes in AVX2, as the SSE2 rows: two outputs a vector
// across, sixteen sums down. The area rows are the SSE2 ones (each
// output's sum is a chain of dependent single-precision adds).
#include <immintrin.h>

#include <cstring>

#include "channels.h"
#include "cv_row.h"
#include "cv_row_simd.h"

namespace pixelprep::filters {
namespace {

// Outputs x and x + 1 in the two halves: each half's two pixels
// interleaved, widened together, against its weight pair.
template <int C>
void LinearPixels(const uint8_t* in, ptrdiff_t in_bytes, const int* offsets,
                  const int16_t* weights, int outputs, int* out) {
  const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  int x = 0;
  for (; (x + 1) * C + 4 <= outputs * C; x += 2) {
    const int* o = offsets + 2 * x;
    if (o[0] + 4 > in_bytes || o[1] + 4 > in_bytes || o[2] + 4 > in_bytes ||
        o[3] + 4 > in_bytes) {
      CvLinearPixel<C>(in, offsets, weights, x, out);
      CvLinearPixel<C>(in, offsets, weights, x + 1, out);
      continue;
    }
    const __m128i first = _mm_unpacklo_epi8(CvLoadWord(in + o[0]), CvLoadWord(in + o[1]));
    const __m128i second = _mm_unpacklo_epi8(CvLoadWord(in + o[2]), CvLoadWord(in + o[3]));
    const __m256i taps = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(first, second));
    const __m256i pairs = _mm256_permutevar8x32_epi32(
        _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + 2 * x))),
        spread);
    const __m256i sums = _mm256_madd_epi16(taps, pairs);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * C), _mm256_castsi256_si128(sums));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (x + 1) * C),
                     _mm256_extracti128_si256(sums, 1));
  }
  for (; x < outputs; ++x) CvLinearPixel<C>(in, offsets, weights, x, out);
}

void LinearHorizontal(const uint8_t* in, ptrdiff_t in_bytes, int channels, const int* offsets,
                      const int16_t* weights, int outputs, int* out) {
  const bool few = WithFewChannels(channels, [&](auto c) {
    LinearPixels<decltype(c)::value>(in, in_bytes, offsets, weights, outputs, out);
  });
  if (!few) kCvRowsScalar.linear_horizontal(in, in_bytes, channels, offsets, weights, outputs, out);
}

// Sixteen sums at a time (the SSE2 row's arithmetic; the packs work in
// halves, so the 16-bit values are put back in order before the products).
void LinearVertical(const int* top, const int* bottom, int b0, int b1, size_t width,
                    uint8_t* out) {
  const __m256i w0 = _mm256_set1_epi16(static_cast<int16_t>(b0));
  const __m256i w1 = _mm256_set1_epi16(static_cast<int16_t>(b1));
  const __m256i two = _mm256_set1_epi16(2);
  const auto load = [](const int* p) {
    const __m256i packed = _mm256_packs_epi32(
        _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), 4),
        _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)), 4));
    return _mm256_permute4x64_epi64(packed, 0xD8);
  };
  size_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i sum = _mm256_add_epi16(_mm256_mulhi_epi16(load(top + x), w0),
                                         _mm256_mulhi_epi16(load(bottom + x), w1));
    const __m256i rounded = _mm256_srai_epi16(_mm256_add_epi16(sum, two), 2);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(rounded, rounded), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
  }
  for (; x < width; ++x) out[x] = CvLinearByte(top[x], bottom[x], b0, b1);
}

}  // namespace

const CvRows kCvRowsAvx2 = {LinearHorizontal, LinearVertical, cv_sse2::AreaHorizontal,
                            cv_sse2::Saturate};

}  // namespace pixelprep::filters
