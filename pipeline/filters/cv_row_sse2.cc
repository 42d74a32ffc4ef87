// OpenCV's linear and area passes in SSE2: the linear sums in 16-bit
// multiplies (its 11-bit weights fit them), the area sums in single
// precision, one multiply and one add per share in the scalar order.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "channels.h"
#include "cv_row.h"
#include "cv_row_simd.h"

namespace pixelprep::filters {
namespace {

// An output's channels in the 32-bit lanes: its two pixels interleaved into
// 16-bit pairs against its weight pair. Each store writes four sums; the
// pixels whose store would pass the row, or whose load the input row,
// take the scalar rule.
template <int C>
void LinearPixels(const uint8_t* in, ptrdiff_t in_bytes, const int* offsets, const int16_t* weights,
                  int outputs, int* out) {
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; (x + 1) * C + (4 - C) <= outputs * C; ++x) {
    const int a = offsets[2 * x], b = offsets[2 * x + 1];
    if (a + 4 > in_bytes || b + 4 > in_bytes) {
      CvLinearPixel<C>(in, offsets, weights, x, out);
      continue;
    }
    int32_t pair;
    std::memcpy(&pair, weights + 2 * x, 4);
    const __m128i taps =
        _mm_unpacklo_epi8(_mm_unpacklo_epi8(CvLoadWord(in + a), CvLoadWord(in + b)), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * C),
                     _mm_madd_epi16(taps, _mm_set1_epi32(pair)));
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

// Eight sums at a time: each shifted sum fits 16 bits, so the product's
// high half is OpenCV's (b * (sum >> 4)) >> 16.
void LinearVertical(const int* top, const int* bottom, int b0, int b1, size_t width, uint8_t* out) {
  const __m128i w0 = _mm_set1_epi16(static_cast<int16_t>(b0));
  const __m128i w1 = _mm_set1_epi16(static_cast<int16_t>(b1));
  const __m128i two = _mm_set1_epi16(2);
  const auto load = [](const int* p) {
    return _mm_packs_epi32(
        _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 4),
        _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), 4));
  };
  size_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m128i sum =
        _mm_add_epi16(_mm_mulhi_epi16(load(top + x), w0), _mm_mulhi_epi16(load(bottom + x), w1));
    const __m128i rounded = _mm_srai_epi16(_mm_add_epi16(sum, two), 2);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(rounded, rounded));
  }
  for (; x < width; ++x) out[x] = CvLinearByte(top[x], bottom[x], b0, b1);
}

template <int C>
void AreaPixels(const uint8_t* in, ptrdiff_t in_bytes, const CvShare* shares, size_t count,
                float* out) {
  const __m128i zero = _mm_setzero_si128();
  const auto store = [&](int o, __m128 sum) {
    float lanes[4];
    _mm_storeu_ps(lanes, sum);
    std::memcpy(out + o * C, lanes, C * sizeof(float));
  };
  __m128 sum = _mm_setzero_ps();
  int current = count > 0 ? shares[0].out : 0;
  for (size_t s = 0; s < count; ++s) {
    const CvShare& share = shares[s];
    if (share.out != current) {
      store(current, sum);
      sum = _mm_setzero_ps();
      current = share.out;
    }
    const uint8_t* p = in + share.in * C;
    __m128i word;
    if (share.in * C + 4 <= in_bytes) {
      word = CvLoadWord(p);
    } else {
      int32_t bytes = 0;
      std::memcpy(&bytes, p, C);
      word = _mm_cvtsi32_si128(bytes);
    }
    const __m128 pixel = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(word, zero), zero));
    sum = _mm_add_ps(sum, _mm_mul_ps(pixel, _mm_set1_ps(share.weight)));
  }
  if (count > 0) store(current, sum);
}

}  // namespace

namespace cv_sse2 {

// Each output's channels in the lanes, its shares summed in order.
void AreaHorizontal(const uint8_t* in, ptrdiff_t in_bytes, int channels, const CvShare* shares,
                    size_t count, float* out, size_t width) {
  std::memset(out, 0, width * sizeof(float));
  const bool few = WithFewChannels(
      channels, [&](auto c) { AreaPixels<decltype(c)::value>(in, in_bytes, shares, count, out); });
  if (!few) kCvRowsScalar.area_horizontal(in, in_bytes, channels, shares, count, out, width);
}

// 16 at a time: the conversion rounds half to even, the packs clamp.
void Saturate(const float* in, size_t width, uint8_t* out) {
  size_t x = 0;
  for (; x + 16 <= width; x += 16) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) v[k] = _mm_cvtps_epi32(_mm_loadu_ps(in + x + 4 * k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_packus_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3])));
  }
  for (; x < width; ++x) out[x] = CvSaturate(in[x]);
}

}  // namespace cv_sse2

namespace {

// 16 columns at a time, summed in 16 bits over at most 257 rows (255 * 257
// fits them), then widened into the 32-bit sums.
void BoxColumns(const uint8_t* in, ptrdiff_t stride, int count, size_t width, int32_t* sums) {
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= width; i += 16) {
    __m128i total[4] = {zero, zero, zero, zero};
    for (int from = 0; from < count; from += kCvBoxRows16) {
      __m128i low = zero, high = zero;
      const uint8_t* p = in + from * stride + i;
      for (int r = from; r < std::min(count, from + kCvBoxRows16); ++r, p += stride) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        low = _mm_add_epi16(low, _mm_unpacklo_epi8(v, zero));
        high = _mm_add_epi16(high, _mm_unpackhi_epi8(v, zero));
      }
      total[0] = _mm_add_epi32(total[0], _mm_unpacklo_epi16(low, zero));
      total[1] = _mm_add_epi32(total[1], _mm_unpackhi_epi16(low, zero));
      total[2] = _mm_add_epi32(total[2], _mm_unpacklo_epi16(high, zero));
      total[3] = _mm_add_epi32(total[3], _mm_unpackhi_epi16(high, zero));
    }
    for (int k = 0; k < 4; ++k) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 4 * k), total[k]);
    }
  }
  kCvRowsScalar.box_columns(in + i, stride, count, width - i, sums + i);
}

// 16 starts at a time: box loads a start, then the scalar rounding (the
// conversion rounds half to even, the packs clamp).
void BoxSums(const int32_t* sums, int channels, int box, float scale, bool quarter, size_t width,
             uint8_t* out) {
  const __m128 factor = _mm_set1_ps(scale);
  const __m128i two = _mm_set1_epi32(2);
  size_t j = 0;
  for (; j + 16 <= width; j += 16) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) {
      const int32_t* p = sums + j + 4 * k;
      __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      for (int b = 1; b < box; ++b) {
        sum =
            _mm_add_epi32(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + b * channels)));
      }
      v[k] = quarter ? _mm_srai_epi32(_mm_add_epi32(sum, two), 2)
                     : _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), factor));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                     _mm_packus_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3])));
  }
  kCvRowsScalar.box_sums(sums + j, channels, box, scale, quarter, width - j, out + j);
}

}  // namespace

const CvRows kCvRowsSse2 = {LinearHorizontal,  LinearVertical, cv_sse2::AreaHorizontal,
                            cv_sse2::Saturate, BoxColumns,     BoxSums};

}  // namespace pixelprep::filters
