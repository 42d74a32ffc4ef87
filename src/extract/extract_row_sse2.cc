// SSE2 extraction kernels: four pixels per step. The color kernels look each
// byte up in its position's table and store whole vectors; the gray kernel
// splits the bytes into lanes for the shared gray row.
#include <emmintrin.h>

#include <cstring>

#include "extract/extract_row.h"
#include "extract/gray_vector_row.h"

namespace pixelprep::detail {
namespace {

// The 12 bytes of four pixels, pixel i's bytes in the low three bytes of
// 32-bit lane i. Reads exactly those 12 bytes.
__m128i LoadFourPixels(const uint8_t* src) {
  int32_t last;
  std::memcpy(&last, src + 8, 4);
  const __m128i x = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)),
                                       _mm_cvtsi32_si128(last));
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(x, _mm_srli_si128(x, 3)),
                            _mm_unpacklo_epi32(_mm_srli_si128(x, 6), _mm_srli_si128(x, 9)));
}

// Output value i of a block of four pixels (twelve values) is byte
// r = i, or reversed r = i + 2 - 2 * (i % 3), looked up in the table of
// byte position r % 3.
template <bool kReversed>
void InterleavedRow(const uint8_t* src, const float* table, float* dst, int count) {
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

// The operations of the shared gray row.
struct Sse2Gray {
  using Floats = __m128;
  static constexpr int kPixels = 4;
  static void LoadPixels(const uint8_t* src, Floats& b, Floats& g, Floats& r) {
    const __m128i low_byte = _mm_set1_epi32(0xFF);
    const __m128i px = LoadFourPixels(src);
    b = _mm_cvtepi32_ps(_mm_and_si128(px, low_byte));
    g = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, 8), low_byte));
    r = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, 16), low_byte));
  }
  static Floats Set(float x) { return _mm_set1_ps(x); }
  static Floats Add(Floats a, Floats b) { return _mm_add_ps(a, b); }
  static Floats Sub(Floats a, Floats b) { return _mm_sub_ps(a, b); }
  static Floats Mul(Floats a, Floats b) { return _mm_mul_ps(a, b); }
  static Floats Div(Floats a, Floats b) { return _mm_div_ps(a, b); }
  static void Store(float* p, Floats v) { _mm_storeu_ps(p, v); }
};

}  // namespace

void ToGrayRow_SSE2(const uint8_t* src, float* dst, int count, const GrayNorm& norm) {
  ToGrayRowVector<Sse2Gray>(src, dst, count, norm);
}

void ToFloatPlanarRow_SSE2(const uint8_t* src, const float* table, float* plane0, float* plane1,
                           float* plane2, int count) {
  const float* t0 = table;
  const float* t1 = table + 256;
  const float* t2 = table + 512;
  const int64_t blocks = count / 4;
  for (int64_t i = 0; i < blocks; ++i) {
    const uint8_t* s = src + 12 * i;
    _mm_storeu_ps(plane0 + 4 * i, _mm_setr_ps(t0[s[0]], t0[s[3]], t0[s[6]], t0[s[9]]));
    _mm_storeu_ps(plane1 + 4 * i, _mm_setr_ps(t1[s[1]], t1[s[4]], t1[s[7]], t1[s[10]]));
    _mm_storeu_ps(plane2 + 4 * i, _mm_setr_ps(t2[s[2]], t2[s[5]], t2[s[8]], t2[s[11]]));
  }
  const int64_t done = 4 * blocks;
  ToFloatPlanarRow_C(src + 3 * done, table, plane0 + done, plane1 + done, plane2 + done,
                     count - done);
}

void ToFloatInterleavedRow_SSE2(const uint8_t* src, const float* table, float* dst, int count) {
  InterleavedRow<false>(src, table, dst, count);
}

void ToFloatInterleavedReversedRow_SSE2(const uint8_t* src, const float* table, float* dst,
                                        int count) {
  InterleavedRow<true>(src, table, dst, count);
}

}  // namespace pixelprep::detail
