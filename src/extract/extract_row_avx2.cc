// AVX2 extraction kernels: eight pixels per step. Bytes are split into
// 32-bit lanes by shuffles; the color kernels then gather each lane's value
// from its byte position's table, and the gray kernel does the weighting and
// normalisation eight lanes at a time in the scalar order (no fused
// multiply-add: this file is built with -mavx2 only).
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

// Eight table entries: table[offsets[l] + bytes[l]] for lane l, the bytes
// zero-extended from the low eight bytes of bytes.
__m256 LookUp(const float* table, __m128i bytes, __m256i offsets) {
  const __m256i index = _mm256_add_epi32(_mm256_cvtepu8_epi32(bytes), offsets);
  return _mm256_i32gather_ps(table, index, 4);
}

__m128i Load16(const uint8_t* src) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
}

// Output value i of a block of eight pixels (24 values) is byte r = i, or
// reversed r = i + 2 - 2 * (i % 3), looked up in the table of byte position
// r % 3. Each group of eight values takes its bytes from one 16-byte load
// inside the block's 24 bytes, put in order by a shuffle.
template <bool kReversed>
void InterleavedRow(const uint8_t* src, const float* table, float* dst,
                    int count) {
  constexpr int kLoadAt[3] = {0, kReversed ? 6 : 8, 8};
  __m128i order[3];
  __m256i offsets[3];
  for (int g = 0; g < 3; ++g) {
    alignas(16) int8_t bytes[16];
    alignas(32) int32_t lanes[8];
    for (int l = 0; l < 16; ++l) bytes[l] = -1;  // zero the unused bytes
    for (int l = 0; l < 8; ++l) {
      const int i = 8 * g + l;
      const int r = kReversed ? i + 2 - 2 * (i % 3) : i;
      bytes[l] = static_cast<int8_t>(r - kLoadAt[g]);
      lanes[l] = 256 * (r % 3);
    }
    order[g] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
    offsets[g] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
  }
  const int blocks = count / 8;
  for (int b = 0; b < blocks; ++b) {
    const uint8_t* s = src + 24 * b;
    float* d = dst + 24 * b;
    for (int g = 0; g < 3; ++g) {
      const __m128i bytes = _mm_shuffle_epi8(Load16(s + kLoadAt[g]), order[g]);
      _mm256_storeu_ps(d + 8 * g, LookUp(table, bytes, offsets[g]));
    }
  }
  const int done = 8 * blocks;
  const ToFloatInterleavedRowFn tail =
      kReversed ? ToFloatInterleavedReversedRow_C : ToFloatInterleavedRow_C;
  tail(src + 3 * done, table, dst + 3 * done, count - done);
}

}  // namespace

void ToGrayRow_AVX2(const uint8_t* src, float* dst, int count,
                    const GrayNorm& norm) {
  const int blocks = count / 8;
  WithGrayModes(norm, [&](auto shift, auto scale, auto range) {
    const __m256 weight_r = _mm256_set1_ps(0.299f);
    const __m256 weight_g = _mm256_set1_ps(0.587f);
    const __m256 weight_b = _mm256_set1_ps(0.114f);
    const __m256 mean = _mm256_set1_ps(norm.mean);
    const __m256 dev = _mm256_set1_ps(norm.dev);
    const __m256 lower = _mm256_set1_ps(norm.lower);
    const __m256 span = _mm256_set1_ps(norm.span);
    for (int i = 0; i < blocks; ++i) {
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

void ToFloatPlanarRow_AVX2(const uint8_t* src, const float* table,
                           float* plane0, float* plane1, float* plane2,
                           int count) {
  const int blocks = count / 8;
  for (int i = 0; i < blocks; ++i) {
    const __m256i px = LoadEightPixels(src + 24 * i);
    _mm256_storeu_ps(plane0 + 8 * i,
                     _mm256_i32gather_ps(table, BytePosition(px, 0), 4));
    _mm256_storeu_ps(plane1 + 8 * i,
                     _mm256_i32gather_ps(table + 256, BytePosition(px, 1), 4));
    _mm256_storeu_ps(plane2 + 8 * i,
                     _mm256_i32gather_ps(table + 512, BytePosition(px, 2), 4));
  }
  const int done = 8 * blocks;
  ToFloatPlanarRow_C(src + 3 * done, table, plane0 + done, plane1 + done,
                     plane2 + done, count - done);
}

void ToFloatInterleavedRow_AVX2(const uint8_t* src, const float* table,
                                float* dst, int count) {
  InterleavedRow<false>(src, table, dst, count);
}

void ToFloatInterleavedReversedRow_AVX2(const uint8_t* src, const float* table,
                                        float* dst, int count) {
  InterleavedRow<true>(src, table, dst, count);
}

}  // namespace pixelprep::detail
