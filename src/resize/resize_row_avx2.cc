// AVX2 rows of the bilinear resize, chosen at run time. Each gives the bytes
// of its _C twin.
#include <immintrin.h>

#include <cstring>

#include "resize/resize_coeffs.h"
#include "resize/resize_row.h"
#include "resize/resize_row_simd.h"

namespace pixelprep::detail {
namespace {

// (i + 0.5) * scale in double for i = j .. j + 3.
__m256d Centres4(__m256d scale, int32_t j) {
  const __m256d index =
      _mm256_add_pd(_mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(j),
                                                     _mm_setr_epi32(0, 1, 2, 3))),
                    _mm256_set1_pd(0.5));
  return _mm256_mul_pd(scale, index);
}

// Stores eight 32-bit results as the row's samples.
void Store8(int32_t* dst, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
}
void Store8(int16_t* dst, __m256i v) {
  // The pack works per 128-bit lane; the permute joins the two halves.
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(v, v), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(packed));
}

// As the SSE2 pair sums, 32 source bytes at a time; every step stays within
// its 128-bit lane, so the sums come out in order.
__m256i PairSums1(__m256i v) {
  return _mm256_add_epi16(_mm256_and_si256(v, _mm256_set1_epi16(0xFF)),
                          _mm256_srli_epi16(v, 8));
}
__m256i PairSums4(__m256i v) {
  const __m256i lo = _mm256_unpacklo_epi8(v, _mm256_setzero_si256());
  const __m256i hi = _mm256_unpackhi_epi8(v, _mm256_setzero_si256());
  return _mm256_add_epi16(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi));
}

__m256i Load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Output bytes [0, n) of a box row, 32 at a time, for the pair sums Sums.
template <__m256i (*Sums)(__m256i)>
int32_t BoxBlocks(const uint8_t* row0, const uint8_t* row1, int32_t count,
                  uint8_t* dst) {
  int32_t n = 0;
  for (; n + 32 <= count; n += 32) {
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(Sums(Load32(row0 + 2 * n)), Sums(Load32(row1 + 2 * n))), 2);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(Sums(Load32(row0 + 2 * n + 32)), Sums(Load32(row1 + 2 * n + 32))), 2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8));
  }
  return n;
}

// The vector operations of the rows written once for every width
// (resize_row_simd.h), on 256-bit vectors. Packs work within each 128-bit
// half; the permutes put the bytes back in order.
struct Avx2Vectors {
  using Vec = __m256i;
  static constexpr int32_t kLanes = 8;
  static Vec Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void Store(void* p, Vec v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  static Vec Pair16(int16_t lo, int16_t hi) {
    return _mm256_set1_epi32(static_cast<uint16_t>(lo) | (static_cast<int32_t>(hi) << 16));
  }
  // The weights are non-negative, so each half of the pair extends with
  // zeros.
  static Vec Weigh32(Vec a, Vec b, Vec w) {
    return _mm256_add_epi32(_mm256_mullo_epi32(a, _mm256_and_si256(w, _mm256_set1_epi32(0xFFFF))),
                            _mm256_mullo_epi32(b, _mm256_srli_epi32(w, 16)));
  }
  static Vec MaddLow16(Vec a, Vec b, Vec w) {
    return _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w);
  }
  static Vec MaddHigh16(Vec a, Vec b, Vec w) {
    return _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w);
  }
  static Vec ShiftRight32(Vec v, __m128i by) { return _mm256_srl_epi32(v, by); }
  static Vec PackBytes(Vec q0, Vec q1, Vec q2, Vec q3) {
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    return _mm256_permutevar8x32_epi32(
        _mm256_packus_epi16(_mm256_packs_epi32(q0, q1), _mm256_packs_epi32(q2, q3)), order);
  }
  static Vec PackPairBytes(Vec lo0, Vec hi0, Vec lo1, Vec hi1) {
    return _mm256_permute4x64_epi64(
        _mm256_packus_epi16(_mm256_packs_epi32(lo0, hi0), _mm256_packs_epi32(lo1, hi1)), 0xD8);
  }
};

}  // namespace

void ResizeColumnsRow_AVX2(float scale, int32_t src_width, int32_t channels,
                           int32_t first, int32_t width, int32_t* offsets,
                           int16_t* weights) {
  int32_t j = 0;
  if (ColumnsFitSimd(src_width)) {
    const __m256d scale_d = _mm256_set1_pd(static_cast<double>(scale));
    const __m256i last = _mm256_set1_epi32(src_width - 2);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 unit = _mm256_set1_ps(static_cast<float>(kResizeOne));
    const __m256i step = _mm256_set1_epi32(channels);
    // (i + 0.5) * scale has at most 24 + 29 significant bits while
    // 2i + 1 < 2^29, so it is exact in double, and so is each sum of it and
    // 8 * scale: the centres advance by addition with the same values.
    const int32_t exact_end = first < (int32_t{1} << 28) - width ? width : 0;
    const __m256d advance = _mm256_set1_pd(8.0 * static_cast<double>(scale));
    const __m256d half = _mm256_set1_pd(0.5);
    __m256d centre_lo = Centres4(scale_d, first);
    __m256d centre_hi = Centres4(scale_d, first + 4);
    for (; j + 8 <= exact_end; j += 8) {
      // Rounded to single only after subtracting 0.5, like the column
      // position of ResizeColumnCoeff.
      const __m256 position =
          _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(centre_hi, half)),
                          _mm256_cvtpd_ps(_mm256_sub_pd(centre_lo, half)));
      centre_lo = _mm256_add_pd(centre_lo, advance);
      centre_hi = _mm256_add_pd(centre_hi, advance);
      const __m256 floor = _mm256_floor_ps(position);
      __m256i index = _mm256_cvttps_epi32(floor);
      __m256 fraction = _mm256_sub_ps(position, floor);
      // Left of column 0, or at or beyond column src_width - 2: that column
      // alone.
      const __m256i left = _mm256_cmpgt_epi32(_mm256_setzero_si256(), index);
      index = _mm256_max_epi32(index, _mm256_setzero_si256());
      const __m256i right = _mm256_cmpgt_epi32(index, _mm256_sub_epi32(last, _mm256_set1_epi32(1)));
      index = _mm256_min_epi32(index, last);
      fraction = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_or_si256(left, right)), fraction);
      const __m256i c0 = _mm256_cvttps_epi32(_mm256_mul_ps(unit, _mm256_sub_ps(one, fraction)));
      const __m256i c1 = _mm256_sub_epi32(_mm256_set1_epi32(kResizeOne), c0);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(weights + 2 * j),
                          _mm256_or_si256(c0, _mm256_slli_epi32(c1, 16)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets + j),
                          _mm256_mullo_epi32(index, step));
    }
  }
  ResizeColumnsRow_C(scale, src_width, channels, first + j, width - j,
                     offsets + j, weights + 2 * j);
}

template <typename Sample>
void ResizeRowH4_AVX2(const uint8_t* src, int32_t src_bytes,
                      const int32_t* offsets, const int16_t* weights,
                      int32_t width, int32_t channels, Sample* dst) {
  // Two columns at a time, one per 128-bit lane; each column's two pixels are
  // the 8 bytes at its offset, inside the row.
  const __m256i zero = _mm256_setzero_si256();
  const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  int32_t j = 0;
  for (; j + 2 <= width; j += 2) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + offsets[j]));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + offsets[j + 1]));
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
    const __m256i mixed = _mm256_unpacklo_epi8(both, _mm256_srli_si256(both, 4));
    const __m256i pairs = _mm256_permutevar8x32_epi32(
        _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + 2 * j))),
        spread);
    Store8(dst + 4 * j, _mm256_madd_epi16(_mm256_unpacklo_epi8(mixed, zero), pairs));
  }
  ResizeRowH4_SSE2(src, src_bytes, offsets + j, weights + 2 * j, width - j,
                   channels, dst + 4 * j);
}

template void ResizeRowH4_AVX2<int32_t>(const uint8_t*, int32_t, const int32_t*,
                                        const int16_t*, int32_t, int32_t, int32_t*);
template void ResizeRowH4_AVX2<int16_t>(const uint8_t*, int32_t, const int32_t*,
                                        const int16_t*, int32_t, int32_t, int16_t*);

void ResizeRowHalf_AVX2(const uint8_t* src, int32_t width, int32_t channels,
                        int16_t* dst) {
  int32_t j = 0;
  if (channels == 1) {
    for (; j + 16 <= width; j += 16) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j), PairSums1(Load32(src + 2 * j)));
    }
  } else if (channels == 4) {
    for (; j + 4 <= width; j += 4) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * j),
                          PairSums4(Load32(src + 8 * j)));
    }
  }
  ResizeRowHalf_SSE2(src + 2 * static_cast<int64_t>(j) * channels, width - j,
                     channels, dst + static_cast<int64_t>(j) * channels);
}

// 64 source bytes of each row give 32 output bytes; the byte pack works per
// lane, and the permute restores the order.
void ResizeRowBox_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t width,
                       int32_t channels, uint8_t* dst) {
  int32_t n = 0;  // output bytes done
  if (channels == 1) n = BoxBlocks<PairSums1>(row0, row1, width, dst);
  if (channels == 4) n = BoxBlocks<PairSums4>(row0, row1, 4 * width, dst);
  const int32_t j = n / channels;
  ResizeRowBox_SSE2(row0 + 2 * n, row1 + 2 * n, width - j, channels, dst + n);
}

void ResizeRowV_AVX2(const int32_t* h0, const int32_t* h1, int16_t cy0,
                     int16_t cy1, int32_t count, uint8_t* dst) {
  BlendRowV<Avx2Vectors>(h0, h1, cy0, cy1, count, dst);
}

void ResizeRowVNarrow_AVX2(const int16_t* h0, const int16_t* h1, int16_t cy0,
                           int16_t cy1, int32_t shift, int32_t count,
                           uint8_t* dst) {
  BlendRowVNarrow<Avx2Vectors>(h0, h1, cy0, cy1, shift, count, dst);
}

// Two to four channels, one column at a time: the 4 samples at the column's
// offset and the 4 at the next pixel, weighed with 32-bit multiplies. The
// store writes 4 bytes, the surplus ones into the next column, which
// overwrites them. Other channel counts take the SSE2 row.
void ResizeRowHBlended_AVX2(const int32_t* v, int32_t v_count,
                            const int32_t* offsets, const int16_t* weights,
                            int32_t width, int32_t channels, int32_t shift,
                            uint8_t* dst) {
  if (channels < 2 || channels > 4) {
    return ResizeRowHBlended_SSE2(v, v_count, offsets, weights, width, channels,
                                  shift, dst);
  }
  const __m128i by = _mm_cvtsi32_si128(shift);
  const int32_t end = WideColumnsEnd(offsets, channels == 4 ? width : width - 1,
                                     v_count, channels + 4);
  int32_t j = 0;
  for (; j < end; ++j) {
    const int32_t* p = v + offsets[j];
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + channels));
    const __m128i sum =
        _mm_add_epi32(_mm_mullo_epi32(a, _mm_set1_epi32(weights[2 * j])),
                      _mm_mullo_epi32(b, _mm_set1_epi32(weights[2 * j + 1])));
    const __m128i r = _mm_srl_epi32(sum, by);
    const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(r, r), r));
    std::memcpy(dst + static_cast<int64_t>(j) * channels, &four, sizeof four);
  }
  ResizeRowHBlended_C(v, v_count, offsets + j, weights + 2 * j, width - j,
                      channels, shift, dst + static_cast<int64_t>(j) * channels);
}

}  // namespace pixelprep::detail
