// SSE2 rows of the exact column ratios of ColumnPairPattern (2x), three
// channels, without a table. Each gives the bytes of its _C twin.
#include <emmintrin.h>

#include <algorithm>

#include "resize/resize_row.h"

namespace pixelprep::detail {

namespace {

// Source pixels of a 2x row per chunk, blended on the stack.
constexpr int32_t kDoubleChunkPixels = 128;

// Eight source bytes of each row from sample n, blended with the row weights:
// at most 255 * 32 per 16-bit lane.
__m128i BlendRows8(const uint8_t* row0, const uint8_t* row1, int64_t n, __m128i w0, __m128i w1) {
  const __m128i zero = _mm_setzero_si128();
  auto widen = [&](const uint8_t* r) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + n)), zero);
  };
  return _mm_add_epi16(_mm_mullo_epi16(widen(row0), w0), _mm_mullo_epi16(widen(row1), w1));
}

// Columns 2 p0 .. 2 p1 - 1 (1 <= p0, p1 - p0 >= 3, p1 <= src_width - 2),
// written at out. With V the blend of the two rows and D its samples with
// every pixel repeated (D[6m + q] = V[3m + q % 3]), output sample u of the
// row is (a D[u - 3] + (4 - a) D[u + 3]) >> shift, a = 1 where u % 6 < 3,
// else 3: the blends of pixels m - 1, m and of m, m + 1. V covers pixels
// p0 - 1 .. p1 + 1, D pixels p0 - 1 .. p1.
void DoubleChunk(const uint8_t* row0, const uint8_t* row1, int32_t p0, int32_t p1, __m128i w0,
                 __m128i w1, const __m128i (&phase_weights)[3][2], __m128i by, uint8_t* out) {
  alignas(16) int16_t v[3 * (kDoubleChunkPixels + 5)];
  alignas(16) int16_t d[6 * (kDoubleChunkPixels + 5)];
  const int32_t pixels = p1 - p0 + 3;
  const int32_t samples = 3 * pixels;
  const int64_t base = 3 * static_cast<int64_t>(p0 - 1);
  auto blend = [&](int32_t n) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + n), BlendRows8(row0, row1, base + n, w0, w1));
  };
  int32_t n = 0;
  for (; n + 8 <= samples; n += 8) blend(n);
  if (n < samples) blend(samples - 8);
  // Each pixel's three samples and one more, stored twice: the surplus
  // sample is overwritten by the next store.
  for (int32_t k = 0; k < pixels - 1; ++k) {
    const __m128i pixel = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + 3 * k));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 6 * k), pixel);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 6 * k + 3), pixel);
  }
  const int32_t count = 6 * (p1 - p0);
  auto weigh = [&](int32_t u) {
    const __m128i(&w)[2] = phase_weights[u % 6 / 2];
    return _mm_srl_epi16(
        _mm_add_epi16(
            _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + u + 3)), w[0]),
            _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + u + 9)), w[1])),
        by);
  };
  auto step = [&](int32_t u) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + u), _mm_packus_epi16(weigh(u), weigh(u + 8)));
  };
  int32_t u = 0;
  for (; u + 16 <= count; u += 16) step(u);
  if (u < count) step(count - 16);
}

}  // namespace

// Three channels: the two source rows blended into 16-bit samples, their
// pixels repeated, and the column weights applied to two loads of those,
// chunk by chunk on the stack. The columns that take one pixel alone or
// fall outside whole pixels of the span take the scalar row.
void ResizeRowDouble_SSE2(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                          int32_t channels, int32_t first, int32_t width, int16_t cy0, int16_t cy1,
                          int32_t shift, uint8_t* dst) {
  const int32_t end = first + width;
  // Pixels p with columns 2p and 2p + 1 in the span, blending two pixels.
  const int32_t p_lo = std::max(1, (first + 1) / 2);
  const int32_t p_hi = std::min(src_width - 2, end / 2);
  if (channels != 3 || cy0 + cy1 > 32 || p_hi - p_lo < 3) {
    return ResizeRowDouble_C(row0, row1, src_width, channels, first, width, cy0, cy1, shift, dst);
  }
  ResizeRowDouble_C(row0, row1, src_width, 3, first, 2 * p_lo - first, cy0, cy1, shift, dst);
  const __m128i w0 = _mm_set1_epi16(cy0), w1 = _mm_set1_epi16(cy1);
  __m128i phase_weights[3][2];
  for (int phase = 0; phase < 3; ++phase) {
    alignas(16) int16_t a[8], b[8];
    for (int l = 0; l < 8; ++l) {
      a[l] = static_cast<int16_t>((2 * phase + l) % 6 < 3 ? 1 : 3);
      b[l] = static_cast<int16_t>(4 - a[l]);
    }
    phase_weights[phase][0] = _mm_load_si128(reinterpret_cast<const __m128i*>(a));
    phase_weights[phase][1] = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
  }
  const __m128i by = _mm_cvtsi32_si128(shift);
  for (int32_t p0 = p_lo; p0 < p_hi;) {
    // The last chunk takes up to 2 pixels more, so that none is shorter than 3.
    const int32_t p1 = p_hi - p0 < kDoubleChunkPixels + 3 ? p_hi : p0 + kDoubleChunkPixels;
    DoubleChunk(row0, row1, p0, p1, w0, w1, phase_weights, by,
                dst + 3 * static_cast<int64_t>(2 * p0 - first));
    p0 = p1;
  }
  ResizeRowDouble_C(row0, row1, src_width, 3, 2 * p_hi, end - 2 * p_hi, cy0, cy1, shift,
                    dst + 3 * static_cast<int64_t>(2 * p_hi - first));
}

}  // namespace pixelprep::detail
