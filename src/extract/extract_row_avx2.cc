// AVX2 gray extraction: eight pixels per step, the bytes split into 32-bit
// lanes by shuffles for the shared gray row.
#include <immintrin.h>

#include "extract/extract_row.h"
#include "extract/gray_vector_row.h"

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

// The operations of the shared gray row.
struct Avx2Gray {
  using Floats = __m256;
  static constexpr int kPixels = 8;
  static void LoadPixels(const uint8_t* src, Floats& b, Floats& g, Floats& r) {
    const __m256i px = LoadEightPixels(src);
    b = _mm256_cvtepi32_ps(BytePosition(px, 0));
    g = _mm256_cvtepi32_ps(BytePosition(px, 1));
    r = _mm256_cvtepi32_ps(BytePosition(px, 2));
  }
  static Floats Set(float x) { return _mm256_set1_ps(x); }
  static Floats Add(Floats a, Floats b) { return _mm256_add_ps(a, b); }
  static Floats Sub(Floats a, Floats b) { return _mm256_sub_ps(a, b); }
  static Floats Mul(Floats a, Floats b) { return _mm256_mul_ps(a, b); }
  static Floats Div(Floats a, Floats b) { return _mm256_div_ps(a, b); }
  static void Store(float* p, Floats v) { _mm256_storeu_ps(p, v); }
};

}  // namespace

void ToGrayRow_AVX2(const uint8_t* src, float* dst, int count,
                    const GrayNorm& norm) {
  ToGrayRowVector<Avx2Gray>(src, dst, count, norm);
}

}  // namespace pixelprep::detail
