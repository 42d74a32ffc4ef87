// The nearest filters' copy of three-byte pixels in AVX2: eight pixels a
// step, each gathered as the four bytes at its offset, packed to three and
// stored. (For other channel counts the scalar copy measures faster.)
#include <immintrin.h>

#include "nearest_row.h"

namespace pixelprep::filters {

int GatherPixels3Avx2(const uint8_t* in, ptrdiff_t in_bytes, const int* offsets, int count,
                      uint8_t* out) {
  // Offsets past this would load beyond the row: the step holding one, and
  // those after it, are left to the scalar copy.
  const __m256i last = _mm256_set1_epi32(static_cast<int>(in_bytes - 4));
  // Each half's four pixels to its first 12 bytes, then the halves joined.
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                        1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i));
    const __m256i beyond = _mm256_cmpgt_epi32(at, last);
    if (!_mm256_testz_si256(beyond, beyond)) break;
    const __m256i pixels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(in), at, 1);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(pixels, pack), join);
    uint8_t* to = out + i * 3;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 16), _mm256_extracti128_si256(packed, 1));
  }
  return i;
}

}  // namespace pixelprep::filters
