// OpenCV's linear passes and whole-ratio boxes in AVX2: eight outputs a
// step across (two for one channel), sixteen sums down, 32 box columns and
// 16 box sums a step. The fractional area rows are the SSE2 ones (each
// output's sum is a chain of dependent single-precision adds).
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "channels.h"
#include "cv_row.h"
#include "cv_row_simd.h"

namespace pixelprep::filters {
namespace {

// One output's pixels as the scalar rule reads them, for the outputs the
// wide loads of LinearSteps cannot reach.
template <int C>
void LinearTail(const uint8_t* in, const int* offsets, const int16_t* weights, int from,
                int outputs, int* out) {
  for (int x = from; x < outputs; ++x) CvLinearPixel<C>(in, offsets, weights, x, out);
}

// One channel: outputs x and x + 1 in the two halves, each half's two
// pixels interleaved, widened together, against its weight pair.
void LinearPixels1(const uint8_t* in, ptrdiff_t in_bytes, const int* offsets,
                   const int16_t* weights, int outputs, int* out) {
  const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  int x = 0;
  for (; (x + 1) + 4 <= outputs; x += 2) {
    const int* o = offsets + 2 * x;
    if (o[0] + 4 > in_bytes || o[1] + 4 > in_bytes || o[2] + 4 > in_bytes || o[3] + 4 > in_bytes) {
      LinearTail<1>(in, offsets, weights, x, x + 2, out);
      continue;
    }
    const __m128i first = _mm_unpacklo_epi8(CvLoadWord(in + o[0]), CvLoadWord(in + o[1]));
    const __m128i second = _mm_unpacklo_epi8(CvLoadWord(in + o[2]), CvLoadWord(in + o[3]));
    const __m256i taps = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(first, second));
    const __m256i pairs = _mm256_permutevar8x32_epi32(
        _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + 2 * x))),
        spread);
    const __m256i sums = _mm256_madd_epi16(taps, pairs);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(sums));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 1), _mm256_extracti128_si256(sums, 1));
  }
  LinearTail<1>(in, offsets, weights, x, outputs, out);
}

// Outputs a step of LinearSteps, whose 8 * C sums fill C vectors.
constexpr int kLinearStep = 8;

// The first of the (at most two) outputs whose sums fill 128-bit half j
// (sums 4j to 4j + 3) of a step.
constexpr int HalfOutput(int channels, int j) { return 4 * j / channels; }

// For sum vector v of a step, the byte of the half's two loads (output
// HalfOutput's 8 bytes low, the next output's high) under each 16-bit
// lane: each sum's left and right pixel, zero-extended.
template <int C>
__m256i SpreadOrder(int v) {
  alignas(32) int8_t order[32];
  for (int h = 0; h < 2; ++h) {
    const int j = 2 * v + h;
    for (int s = 0; s < 4; ++s) {
      const int sum = 4 * j + s, k = sum % C;
      const int base = (sum / C - HalfOutput(C, j)) * 8;
      int8_t* lane = order + 16 * h + 4 * s;
      lane[0] = static_cast<int8_t>(base + k);
      lane[2] = static_cast<int8_t>(base + C + k);
      lane[1] = lane[3] = -1;
    }
  }
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(order));
}

// For sum vector v, the output (of the step's eight weight pairs) of each
// sum.
template <int C>
__m256i WeightOrder(int v) {
  alignas(32) int32_t order[8];
  for (int s = 0; s < 8; ++s) order[s] = (8 * v + s) / C;
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(order));
}

// Two to four channels, eight outputs a step: each output's two pixels one
// 8-byte load (its right pixel follows its left, or weighs 0), two loads a
// 128-bit half, one shuffle spreading them into each sum's pixel pair and
// one permute its weight pair.
template <int C>
void LinearSteps(const uint8_t* in, ptrdiff_t in_bytes, const int* offsets, const int16_t* weights,
                 int outputs, int* out) {
  __m256i spread[C], pick[C];
  for (int v = 0; v < C; ++v) spread[v] = SpreadOrder<C>(v), pick[v] = WeightOrder<C>(v);
  // The offsets rise: the outputs before `reach` may load 8 bytes.
  int reach = outputs;
  while (reach > 0 && offsets[2 * (reach - 1)] + 8 > in_bytes) --reach;
  int x = 0;
  for (; x + kLinearStep <= reach; x += kLinearStep) {
    const int* o = offsets + 2 * x;
    __m128i q[kLinearStep];
    for (int i = 0; i < kLinearStep; ++i) {
      q[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + o[2 * i]));
    }
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 2 * x));
    const auto half = [&](int j) {
      const int a = HalfOutput(C, j);
      return _mm_unpacklo_epi64(q[a], q[a + 1 < kLinearStep ? a + 1 : a]);
    };
    for (int v = 0; v < C; ++v) {
      const __m256i pixels = _mm256_set_m128i(half(2 * v + 1), half(2 * v));
      const __m256i sums = _mm256_madd_epi16(_mm256_shuffle_epi8(pixels, spread[v]),
                                             _mm256_permutevar8x32_epi32(w, pick[v]));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * C + 8 * v), sums);
    }
  }
  LinearTail<C>(in, offsets, weights, x, outputs, out);
}

void LinearHorizontal(const uint8_t* in, ptrdiff_t in_bytes, int channels, const int* offsets,
                      const int16_t* weights, int outputs, int* out) {
  const bool few = WithFewChannels(channels, [&](auto c) {
    constexpr int C = decltype(c)::value;
    if constexpr (C == 1) {
      LinearPixels1(in, in_bytes, offsets, weights, outputs, out);
    } else {
      LinearSteps<C>(in, in_bytes, offsets, weights, outputs, out);
    }
  });
  if (!few) kCvRowsScalar.linear_horizontal(in, in_bytes, channels, offsets, weights, outputs, out);
}

// Sixteen sums at a time (the SSE2 row's arithmetic; the packs work in
// halves, so the 16-bit values are put back in order before the products).
void LinearVertical(const int* top, const int* bottom, int b0, int b1, size_t width, uint8_t* out) {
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

// 32 columns at a time, summed in 16 bits over at most 257 rows, then
// widened into the 32-bit sums.
void BoxColumns(const uint8_t* in, ptrdiff_t stride, int count, size_t width, int32_t* sums) {
  const __m256i zero = _mm256_setzero_si256();
  const auto widen = [](__m128i v) { return _mm256_cvtepu16_epi32(v); };
  size_t i = 0;
  for (; i + 32 <= width; i += 32) {
    __m256i total[4] = {zero, zero, zero, zero};
    for (int from = 0; from < count; from += kCvBoxRows16) {
      __m256i low = zero, high = zero;
      const uint8_t* p = in + from * stride + i;
      for (int r = from; r < std::min(count, from + kCvBoxRows16); ++r, p += stride) {
        low = _mm256_add_epi16(
            low, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        high = _mm256_add_epi16(
            high, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))));
      }
      total[0] = _mm256_add_epi32(total[0], widen(_mm256_castsi256_si128(low)));
      total[1] = _mm256_add_epi32(total[1], widen(_mm256_extracti128_si256(low, 1)));
      total[2] = _mm256_add_epi32(total[2], widen(_mm256_castsi256_si128(high)));
      total[3] = _mm256_add_epi32(total[3], widen(_mm256_extracti128_si256(high, 1)));
    }
    for (int k = 0; k < 4; ++k) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i + 8 * k), total[k]);
    }
  }
  kCvRowsScalar.box_columns(in + i, stride, count, width - i, sums + i);
}

// 16 starts at a time (the SSE2 row's arithmetic; the 32-bit packs work in
// halves, which the 128-bit pack of the two halves puts back in order).
void BoxSums(const int32_t* sums, int channels, int box, float scale, bool quarter, size_t width,
             uint8_t* out) {
  const __m256 factor = _mm256_set1_ps(scale);
  const __m256i two = _mm256_set1_epi32(2);
  size_t j = 0;
  for (; j + 16 <= width; j += 16) {
    __m256i v[2];
    for (int k = 0; k < 2; ++k) {
      const int32_t* p = sums + j + 8 * k;
      __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      for (int b = 1; b < box; ++b) {
        sum = _mm256_add_epi32(
            sum, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + b * channels)));
      }
      v[k] = quarter ? _mm256_srai_epi32(_mm256_add_epi32(sum, two), 2)
                     : _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), factor));
    }
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(v[0], v[1]), 0xD8);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out + j),
        _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
  }
  kCvRowsScalar.box_sums(sums + j, channels, box, scale, quarter, width - j, out + j);
}

}  // namespace

const CvRows kCvRowsAvx2 = {LinearHorizontal,  LinearVertical, cv_sse2::AreaHorizontal,
                            cv_sse2::Saturate, BoxColumns,     BoxSums};

}  // namespace pixelprep::filters
