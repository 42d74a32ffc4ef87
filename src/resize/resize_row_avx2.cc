// AVX2 rows of the bilinear resize, chosen at run time. Each gives the bytes
// of its _C twin. The rows of the exact column ratios without a table are in
// resize_pattern_row_avx2.cc.
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "resize/resize_coeffs.h"
#include "resize/resize_row.h"
#include "resize/resize_row_simd.h"

namespace pixelprep::detail {
namespace {

// Stores eight 32-bit results as the row's samples.
void Store8(int32_t* dst, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v); }
void Store8(int16_t* dst, __m256i v) {
  // The pack works per 128-bit lane; the permute joins the two halves.
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(v, v), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(packed));
}

// The vector operations of the rows written once for every width
// (resize_row_simd.h), on 256-bit vectors. Packs work within each 128-bit
// half; the permutes put the bytes back in order.
struct Avx2Vectors {
  using Vec = __m256i;
  static constexpr int32_t kLanes = 8;
  static constexpr int32_t kBytes = 32;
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
  static Vec Set16(int16_t v) { return _mm256_set1_epi16(v); }
  static Vec Add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
  template <int n>
  static Vec ShiftRight16(Vec v) {
    return _mm256_srli_epi16(v, n);
  }
  static Vec MulLow16(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
  static Vec ShiftRight16(Vec v, __m128i by) { return _mm256_srl_epi16(v, by); }
  // An unsigned-by-signed byte multiply-add by ones.
  static Vec AdjacentByteSums(Vec v) { return _mm256_maddubs_epi16(v, _mm256_set1_epi8(1)); }
  static Vec PixelPairSums(Vec v) {
    const __m256i channel_pairs =
        _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                         7, 8, 12, 9, 13, 10, 14, 11, 15);
    return AdjacentByteSums(_mm256_shuffle_epi8(v, channel_pairs));
  }
  static Vec PackBytes16(Vec lo, Vec hi) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
  }
  static Vec PackPairBytes(Vec lo0, Vec hi0, Vec lo1, Vec hi1) {
    return _mm256_permute4x64_epi64(
        _mm256_packus_epi16(_mm256_packs_epi32(lo0, hi0), _mm256_packs_epi32(lo1, hi1)), 0xD8);
  }
  static Vec LoadPairs(const uint8_t* p, int32_t step) {
    auto two = [step](const uint8_t* at) {
      return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + step)));
    };
    return _mm256_set_m128i(two(p + 2 * static_cast<int64_t>(step)), two(p));
  }
  static Vec Sub16(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
  template <int n>
  static Vec ShiftLeft16(Vec v) {
    return _mm256_slli_epi16(v, n);
  }
  static Vec MulHigh16(Vec a, Vec b) { return _mm256_mulhi_epi16(a, b); }
  static Vec Widen8(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
};

}  // namespace

// The position scale * (i + 0.5) - 0.5 of ResizeColumnCoeff, evaluated in
// double and rounded to single, equals one fused multiply-add in single
// precision for i < 2^22 (and below the destination width): both round the
// exact value once. The product of scale (24 significant bits) and i + 0.5
// (at most 23) is exact in double, and so is the difference: with
// scale >= 2^-30 (a source of 2 columns or more) its bits span at most 53
// places, from 2^-1 or the product's last bit up to the product's first or,
// below 0.5, to 2^-2; scales of 2^29 and more leave fewer than 8 columns. i + 0.5 itself and its
// steps of 8 are exact in single precision. ResizeColumnCoeff then gives the same index and weights
// from the same position.
namespace {

// The position of column `column` as the rows below compute it.
__attribute__((target("fma"))) float ColumnPosition(float scale, int32_t column) {
  const __m128 centre = _mm_set_ss(static_cast<float>(column) + 0.5f);
  return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(scale), centre, _mm_set_ss(-0.5f)));
}

// The first of the columns first + 0 .. first + count - 1 whose position is
// at least `threshold` (count if none), relative to first. Positions never
// decrease with the column, so a guess in double precision is corrected by
// stepping.
__attribute__((target("fma"))) int32_t FirstColumnAtOrPast(float scale, int32_t first,
                                                           int32_t count, float threshold) {
  double guess = (static_cast<double>(threshold) + 0.5) / scale - 0.5 - first;
  guess = guess < 0 ? 0 : (guess > count ? count : guess);
  int32_t j = static_cast<int32_t>(guess);
  while (j > 0 && ColumnPosition(scale, first + j - 1) >= threshold) --j;
  while (j < count && ColumnPosition(scale, first + j) < threshold) ++j;
  return j;
}

// The table entries of columns first, first + 1, ... eight at a time.
class EightColumns {
 public:
  __attribute__((target("fma")))
  EightColumns(float scale, int32_t src_width, int32_t channels, int32_t first)
      : scale_(_mm256_set1_ps(scale)),
        last_(_mm256_set1_epi32(src_width - 2)),
        step_(_mm256_set1_epi32(channels)),
        centre_(
            _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(
                              _mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
                          _mm256_set1_ps(0.5f))) {}

  // The next eight into offsets[0 .. 7] and weights[0 .. 15]; kClamp false
  // where every one of them lies in [0, src_width - 2).
  template <bool kClamp>
  __attribute__((target("fma"))) void Next(int32_t* offsets, int16_t* weights) {
    const __m256 position = _mm256_fmadd_ps(scale_, centre_, _mm256_set1_ps(-0.5f));
    centre_ = _mm256_add_ps(centre_, _mm256_set1_ps(8.0f));
    const __m256 floor = _mm256_floor_ps(position);
    __m256i index = _mm256_cvttps_epi32(floor);
    __m256 fraction = _mm256_sub_ps(position, floor);
    if constexpr (kClamp) {
      // Left of column 0, or at or beyond column src_width - 2: that column
      // alone.
      const __m256i left = _mm256_cmpgt_epi32(_mm256_setzero_si256(), index);
      index = _mm256_max_epi32(index, _mm256_setzero_si256());
      const __m256i right =
          _mm256_cmpgt_epi32(index, _mm256_sub_epi32(last_, _mm256_set1_epi32(1)));
      index = _mm256_min_epi32(index, last_);
      fraction = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_or_si256(left, right)), fraction);
    }
    // One fused operation rounds 2048 - 2048 fraction once, which is 2048
    // times 1 - fraction rounded, as the rule computes it: scaling by a power
    // of two changes no significand (1 - fraction is 0 or at least 2^-24).
    const __m256 one = _mm256_set1_ps(static_cast<float>(kResizeOne));
    const __m256i c0 = _mm256_cvttps_epi32(_mm256_fnmadd_ps(one, fraction, one));
    // c0 | (2048 - c0) << 16, with 0 <= c0 <= 2048.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(weights),
                        _mm256_add_epi32(_mm256_mullo_epi32(c0, _mm256_set1_epi32(-65535)),
                                         _mm256_set1_epi32(kResizeOne << 16)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets), _mm256_mullo_epi32(index, step_));
  }

 private:
  __m256 scale_;
  __m256i last_, step_;
  __m256 centre_;
};

}  // namespace

// Columns lo .. hi - 1 need neither clamp: their positions lie in [0, sw - 2),
// so their floors index a pixel with a pixel after it. Blocks of eight
// inside that range skip the clamps; the others take them.
__attribute__((target("fma"))) void ResizeColumnsRow_AVX2(float scale, int32_t src_width,
                                                          int32_t channels, int32_t first,
                                                          int32_t width, int32_t* offsets,
                                                          int16_t* weights) {
  int32_t j = 0;
  if (ColumnsFitSimd(src_width) && first >= 0) {
    constexpr int32_t kExact = int32_t{1} << 22;
    const int32_t exact_end =
        first < kExact ? (width < kExact - first ? width : kExact - first) : 0;
    const int32_t lo = FirstColumnAtOrPast(scale, first, exact_end, 0.0f);
    const int32_t hi =
        FirstColumnAtOrPast(scale, first, exact_end, static_cast<float>(src_width - 2));
    EightColumns columns(scale, src_width, channels, first);
    for (; j < lo && j + 8 <= exact_end; j += 8) columns.Next<true>(offsets + j, weights + 2 * j);
    for (; j + 8 <= hi; j += 8) columns.Next<false>(offsets + j, weights + 2 * j);
    for (; j + 8 <= exact_end; j += 8) columns.Next<true>(offsets + j, weights + 2 * j);
  }
  ResizeColumnsRow_C(scale, src_width, channels, first + j, width - j, offsets + j,
                     weights + 2 * j);
}

// One channel. Where a group of columns has its pixels within the 16 bytes
// from its first column's offset, one load and one byte shuffle, indexed by
// the offsets less the first, pair each column's two pixels: sixteen columns
// a step in two groups of eight, one per 128-bit lane, where the offsets of
// eight columns span at most 14 bytes (upscales); else eight columns in two
// groups of four (downscales to about 4.7:1); else the SSE2 row, the pairs
// one by one. Multiply-adds weigh the pairs. Columns whose loads would leave
// the row take the SSE2 row, and so do the rows of larger downscales.
template <typename Sample>
void ResizeRowH1_AVX2(const uint8_t* src, int32_t src_bytes, const int32_t* offsets,
                      const int16_t* weights, int32_t width, int32_t channels, Sample* dst) {
  const __m256i group_of_four = _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4);
  // The low byte of each 32-bit lane twice: four columns' pixels in the low
  // half of each 128-bit lane.
  const __m256i low_bytes_twice =
      _mm256_setr_epi8(0, 0, 4, 4, 8, 8, 12, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 8, 8, 12, 12,
                       0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i second = _mm256_set1_epi16(0x0100);
  const __m256i last_pair = _mm256_set1_epi32(14);
  auto load2 = [src](int32_t lo, int32_t hi) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + lo))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + hi)), 1);
  };
  auto weights_at = [weights](int32_t j) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 2 * j));
  };
  auto eight = [&](int32_t j) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + j));
    const __m256i within = _mm256_sub_epi32(at, _mm256_permutevar8x32_epi32(at, group_of_four));
    if (!_mm256_testz_si256(_mm256_cmpgt_epi32(within, last_pair), _mm256_set1_epi32(-1))) {
      return ResizeRowH1_SSE2(src, src_bytes, offsets + j, weights + 2 * j, 8, channels, dst + j);
    }
    const __m256i index = _mm256_add_epi8(_mm256_shuffle_epi8(within, low_bytes_twice), second);
    const __m128i pairs = _mm256_castsi256_si128(_mm256_permute4x64_epi64(
        _mm256_shuffle_epi8(load2(offsets[j], offsets[j + 4]), index), 0x08));
    Store8(dst + j, _mm256_madd_epi16(_mm256_cvtepu8_epi16(pairs), weights_at(j)));
  };
  const __m256i last_pair16 = _mm256_set1_epi16(14);
  const __m256i twice = _mm256_set1_epi16(0x0101);
  const __m256i zero = _mm256_setzero_si256();
  int32_t end = WideColumnsEnd(offsets, width, src_bytes, 16);
  // Rows stepping more than 4 bytes a column on average, whose groups of
  // four mostly spread too wide, go to the SSE2 row whole.
  if (end > 0 && offsets[end - 1] - offsets[0] > int64_t{4} * end) end = 0;
  int32_t j = 0;
  for (; j + 16 <= end; j += 16) {
    const __m256i at0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + j));
    const __m256i at1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + j + 8));
    // Columns 0-7 in the low lane, 8-15 in the high one, as 16-bit values.
    const __m256i within = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(_mm256_sub_epi32(at0, _mm256_set1_epi32(offsets[j])),
                           _mm256_sub_epi32(at1, _mm256_set1_epi32(offsets[j + 8]))),
        0xD8);
    if (!_mm256_testz_si256(_mm256_cmpgt_epi16(within, last_pair16), _mm256_set1_epi32(-1))) {
      eight(j);
      eight(j + 8);
      continue;
    }
    const __m256i index = _mm256_add_epi16(_mm256_mullo_epi16(within, twice), second);
    const __m256i pairs = _mm256_shuffle_epi8(load2(offsets[j], offsets[j + 8]), index);
    // Columns 0-3 and 8-11, then 4-7 and 12-15.
    const __m256i w0 = weights_at(j), w1 = weights_at(j + 8);
    const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi8(pairs, zero),
                                         _mm256_permute2x128_si256(w0, w1, 0x20));
    const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi8(pairs, zero),
                                         _mm256_permute2x128_si256(w0, w1, 0x31));
    if constexpr (std::is_same_v<Sample, int16_t>) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j), _mm256_packs_epi32(lo, hi));
    } else {
      Store8(dst + j, _mm256_permute2x128_si256(lo, hi, 0x20));
      Store8(dst + j + 8, _mm256_permute2x128_si256(lo, hi, 0x31));
    }
  }
  for (; j + 8 <= end; j += 8) eight(j);
  ResizeRowH1_SSE2(src, src_bytes, offsets + j, weights + 2 * j, width - j, channels, dst + j);
}

template <typename Sample>
void ResizeRowH4_AVX2(const uint8_t* src, int32_t src_bytes, const int32_t* offsets,
                      const int16_t* weights, int32_t width, int32_t channels, Sample* dst) {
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
  ResizeRowH4_SSE2(src, src_bytes, offsets + j, weights + 2 * j, width - j, channels, dst + 4 * j);
}

// Three channels, two columns at a time, one per 128-bit lane: the 8 bytes
// at each column's offset hold its two pixels, one shuffle pairs each
// channel of the first pixel with that of the second as 16-bit values, and
// one multiply-add weighs them, leaving three samples and a spare lane per
// half. The permute puts the six samples first, and the store of eight
// writes two into the next column, which overwrites them; the columns whose
// load or store would leave the row take the SSE2 row.
template <typename Sample>
void ResizeRowH3_AVX2(const uint8_t* src, int32_t src_bytes, const int32_t* offsets,
                      const int16_t* weights, int32_t width, int32_t channels, Sample* dst) {
  const __m256i pairs_of_channels =
      _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1, 0, -1, 3, -1, 1,
                       -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
  const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256i six_first = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  const int32_t end = WideColumnsEnd(offsets, width - 1, src_bytes, 8);
  int32_t j = 0;
  for (; j + 2 <= end; j += 2) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + offsets[j]));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + offsets[j + 1]));
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
    const __m256i w = _mm256_permutevar8x32_epi32(
        _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + 2 * j))),
        spread);
    const __m256i sums = _mm256_permutevar8x32_epi32(
        _mm256_madd_epi16(_mm256_shuffle_epi8(both, pairs_of_channels), w), six_first);
    Store8(dst + 3 * j, sums);
  }
  ResizeRowH3_SSE2(src, src_bytes, offsets + j, weights + 2 * j, width - j, channels, dst + 3 * j);
}

// Three channels with narrow weights of at most 127 (t >= 5), four columns
// at a time, two per 128-bit lane: the 8 bytes at each column's offset, one
// shuffle pairing each channel of its first pixel with that of its second,
// and one multiply-add of unsigned bytes by signed byte weights, exact since
// every sum stays below 2^15. The permute puts the twelve samples first; the
// store of sixteen writes four into the next two columns, which overwrite
// them.
void ResizeRowH3ByteWeights_AVX2(const uint8_t* src, int32_t src_bytes, const int32_t* offsets,
                                 const int16_t* weights, int32_t width, int32_t channels,
                                 int16_t* dst) {
  const __m256i pairs_of_channels =
      _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 8, 11, 9, 12, 10, 13, -1, -1, -1, -1, 0, 3, 1, 4, 2, 5, 8,
                       11, 9, 12, 10, 13, -1, -1, -1, -1);
  // The low bytes of the (cx0, cx1) pairs of columns j, j + 1 in the low
  // lane and j + 2, j + 3 in the high lane, each pair three times.
  const __m256i weight_bytes =
      _mm256_setr_epi8(0, 2, 0, 2, 0, 2, 4, 6, 4, 6, 4, 6, -1, -1, -1, -1, 8, 10, 8, 10, 8, 10, 12,
                       14, 12, 14, 12, 14, -1, -1, -1, -1);
  const __m256i twelve_first = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  const int32_t end = WideColumnsEnd(offsets, width - 2, src_bytes, 8);
  auto load2 = [&](int32_t j) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + offsets[j]));
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(a), reinterpret_cast<const double*>(src + offsets[j + 1])));
  };
  int32_t j = 0;
  for (; j + 4 <= end; j += 4) {
    const __m256i pixels =
        _mm256_inserti128_si256(_mm256_castsi128_si256(load2(j)), load2(j + 2), 1);
    const __m256i w = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(
                                              reinterpret_cast<const __m128i*>(weights + 2 * j))),
                                          weight_bytes);
    const __m256i sums = _mm256_maddubs_epi16(_mm256_shuffle_epi8(pixels, pairs_of_channels), w);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 3 * j),
                        _mm256_permutevar8x32_epi32(sums, twelve_first));
  }
  ResizeRowH3_AVX2(src, src_bytes, offsets + j, weights + 2 * j, width - j, channels, dst + 3 * j);
}

#define PIXELPREP_RESIZE_ROW_H_AVX2(name)                                                       \
  template void name<int32_t>(const uint8_t*, int32_t, const int32_t*, const int16_t*, int32_t, \
                              int32_t, int32_t*);                                               \
  template void name<int16_t>(const uint8_t*, int32_t, const int32_t*, const int16_t*, int32_t, \
                              int32_t, int16_t*);
PIXELPREP_RESIZE_ROW_H_AVX2(ResizeRowH1_AVX2)
PIXELPREP_RESIZE_ROW_H_AVX2(ResizeRowH3_AVX2)
PIXELPREP_RESIZE_ROW_H_AVX2(ResizeRowH4_AVX2)
#undef PIXELPREP_RESIZE_ROW_H_AVX2

namespace {

// Three or four channels, four columns at a time, two per 128-bit lane: the
// 4 bytes at each column's offset in each row, interleaved into (row0, row1)
// pairs, widened and weighed with one multiply-add per two columns. Three
// channels keep three bytes of each column's four and store each lane's two
// columns with 8 bytes, the last two of which the next columns overwrite.
// Columns 0 .. end - 1 may be taken (their 4-byte loads stay in the rows,
// and a three-channel store's surplus in the row); returns the columns done.
template <typename OffsetOf>
int32_t GatherVColumns(const uint8_t* row0, const uint8_t* row1, OffsetOf offset_of, int32_t end,
                       int32_t channels, int16_t cy0, int16_t cy1, uint8_t* dst) {
  int32_t j = 0;
  const __m256i w =
      _mm256_set1_epi32(static_cast<uint16_t>(cy0) | (static_cast<int32_t>(cy1) << 16));
  const __m256i three_of_four =
      _mm256_setr_epi8(0, 1, 2, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  auto pairs = [&](int32_t c) {
    int32_t a, b;
    std::memcpy(&a, row0 + offset_of(c), sizeof a);
    std::memcpy(&b, row1 + offset_of(c), sizeof b);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b));
  };
  for (; j + 4 <= end; j += 4) {
    const __m256i both =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(pairs(j), pairs(j + 1))),
                                _mm_unpacklo_epi64(pairs(j + 2), pairs(j + 3)), 1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i first =
        _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(both, zero), w), 11);
    const __m256i second =
        _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi8(both, zero), w), 11);
    // Per lane: the bytes of its first column, then of its second.
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(first, second), zero);
    uint8_t* out = dst + static_cast<int64_t>(j) * channels;
    if (channels == 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                       _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08)));
    } else {
      const __m256i kept = _mm256_shuffle_epi8(packed, three_of_four);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(kept));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm256_extracti128_si256(kept, 1));
    }
  }
  return j;
}

}  // namespace

// Columns whose loads or stores would leave their rows take the SSE2 row.
void ResizeRowGatherV_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                           const int32_t* offsets, int32_t width, int32_t channels, int16_t cy0,
                           int16_t cy1, uint8_t* dst) {
  int32_t j = 0;
  if (channels == 3 || channels == 4) {
    const int32_t end = WideColumnsEnd(offsets, channels == 3 ? width - 1 : width, row_bytes, 4);
    j = GatherVColumns(
        row0, row1, [offsets](int32_t c) { return offsets[c]; }, end, channels, cy0, cy1, dst);
  }
  ResizeRowGatherV_SSE2(row0, row1, row_bytes, offsets + j, width - j, channels, cy0, cy1,
                        dst + static_cast<int64_t>(j) * channels);
}

// The offsets computed in the loop; the columns left take the SSE2 row
// through stacked offsets.
void ResizeRowGatherVStep_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                               int32_t offset, int32_t step, int32_t width, int32_t channels,
                               int16_t cy0, int16_t cy1, uint8_t* dst) {
  int32_t j = 0;
  if (channels == 3 || channels == 4) {
    // Columns whose 4 bytes lie in the rows: offset + c * step <= row_bytes - 4.
    const int64_t room = static_cast<int64_t>(row_bytes) - 4 - offset;
    int64_t end = channels == 3 ? width - 1 : width;
    if (room < 0) end = 0;
    if (step > 0 && room / step + 1 < end) end = room / step + 1;
    j = GatherVColumns(
        row0, row1, [offset, step](int32_t c) { return offset + c * step; },
        static_cast<int32_t>(end), channels, cy0, cy1, dst);
  }
  GatherVByTableChunks(ResizeRowGatherV_SSE2, row0, row1, row_bytes, offset + j * step, step,
                       width - j, channels, cy0, cy1, dst + static_cast<int64_t>(j) * channels);
}

// Three channels: each row's horizontal pass as in ResizeRowH3_AVX2, one
// column per 128-bit lane, the two blended with 32-bit multiplies and
// shifted. Eight columns at a time: the four vectors pair columns j + m and
// j + m + 4, so that the packs leave columns j .. j + 3 in order in the low
// lane and j + 4 .. j + 7 in the high one, four bytes each; a shuffle and a
// permute make them 24 bytes and one store of 32 writes 8 more, into the
// next three columns, which overwrite them. Near the row's end the loads
// end at the pixels read, and the last eight columns overlap the ones
// before. Then two columns at a time, each column's three bytes stored with
// 4, the last of which the next column overwrites. Other channel counts,
// and the columns whose loads or stores would leave their rows, take the
// scalar row.
void ResizeRowFused_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                         const int32_t* offsets, const int16_t* weights, int32_t width,
                         int32_t channels, int16_t cy0, int16_t cy1, uint8_t* dst) {
  int32_t j = 0;
  if (channels == 3) {
    const __m256i pairs_of_channels =
        _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1, 0, -1, 3, -1, 1,
                         -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    const __m256i w0 = _mm256_set1_epi32(cy0);
    const __m256i w1 = _mm256_set1_epi32(cy1);
    // One column's pixels of a row in each lane, weighed by w.
    auto horizontal = [&](__m256i both, __m256i w, __m256i pairs) {
      return _mm256_madd_epi16(_mm256_shuffle_epi8(both, pairs), w);
    };
    // The two rows' columns blended, as 32-bit values below 256.
    auto blend = [&](__m256i both0, __m256i both1, __m256i w, __m256i pairs) {
      const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(horizontal(both0, w, pairs), w0),
                                           _mm256_mullo_epi32(horizontal(both1, w, pairs), w1));
      return _mm256_srli_epi32(sum, kResizeShift);
    };
    // The 16 bytes from `back` bytes before the offsets of columns a and b.
    auto load16 = [&](const uint8_t* row, int32_t a, int32_t b, int32_t back) {
      return _mm256_inserti128_si256(
          _mm256_castsi128_si256(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + (offsets[a] - back)))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + (offsets[b] - back))), 1);
    };
    const __m256i three_of_four =
        _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                         8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i twenty_four_first = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    // The 24 bytes of columns at .. at + 7 first, their pixels read from
    // loads starting `back` bytes before them and paired by `pairs`. The
    // weights of columns m and m + 4 are pair m of each 128-bit half.
    auto eight_columns = [&](int32_t at, int32_t back, __m256i pairs)
        __attribute__((always_inline)) {
      const __m256i all_weights =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 2 * at));
      auto two = [&](auto m) {
        const __m256i w = _mm256_shuffle_epi32(all_weights, 0x55 * m.value);
        return blend(load16(row0, at + m.value, at + m.value + 4, back),
                     load16(row1, at + m.value, at + m.value + 4, back), w, pairs);
      };
      const __m256i bytes =
          _mm256_packus_epi16(_mm256_packs_epi32(two(std::integral_constant<int32_t, 0>()),
                                                 two(std::integral_constant<int32_t, 1>())),
                              _mm256_packs_epi32(two(std::integral_constant<int32_t, 2>()),
                                                 two(std::integral_constant<int32_t, 3>())));
      return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(bytes, three_of_four),
                                         twenty_four_first);
    };
    auto store32 = [&](int32_t at, __m256i v) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 3 * static_cast<int64_t>(at)), v);
    };
    const int32_t end16 = WideColumnsEnd(offsets, width - 3, row_bytes, 16);
    for (; j + 8 <= end16; j += 8) store32(j, eight_columns(j, 0, pairs_of_channels));
    // The columns left read near the row's end (offsets never decrease):
    // each lane loads the 16 bytes ending 6 bytes past its column's offset,
    // where that offset is 10 or more, and the last step overlaps the one
    // before it with a store of exactly 24 bytes.
    constexpr int32_t kBack = 10;
    const __m256i pairs_back =
        _mm256_setr_epi8(10, -1, 13, -1, 11, -1, 14, -1, 12, -1, 15, -1, -1, -1, -1, -1, 10, -1, 13,
                         -1, 11, -1, 14, -1, 12, -1, 15, -1, -1, -1, -1, -1);
    if (j + 8 <= width - 3 && offsets[j] >= kBack) {
      for (; j + 8 <= width - 3; j += 8) store32(j, eight_columns(j, kBack, pairs_back));
    }
    if (j < width && width - 8 >= 0 && width - 8 <= j && offsets[width - 8] >= kBack) {
      const __m256i v = eight_columns(width - 8, kBack, pairs_back);
      uint8_t* out = dst + 3 * static_cast<int64_t>(width - 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(v));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(v, 1));
      j = width;
    }
    const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const int32_t end = WideColumnsEnd(offsets, width - 1, row_bytes, 8);
    auto load8 = [&](const uint8_t* row) {
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + offsets[j]));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + offsets[j + 1]));
      return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
    };
    for (; j + 2 <= end; j += 2) {
      const __m256i w = _mm256_permutevar8x32_epi32(
          _mm256_castsi128_si256(
              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + 2 * j))),
          spread);
      const __m256i r = blend(load8(row0), load8(row1), w, pairs_of_channels);
      const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(r, r), r);
      uint8_t* out = dst + 3 * static_cast<int64_t>(j);
      const int32_t first = _mm256_cvtsi256_si32(bytes);
      const int32_t second = _mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1));
      std::memcpy(out, &first, sizeof first);
      std::memcpy(out + 3, &second, sizeof second);
    }
  }
  ResizeRowFused_C(row0, row1, row_bytes, offsets + j, weights + 2 * j, width - j, channels, cy0,
                   cy1, dst + static_cast<int64_t>(j) * channels);
}

void ResizeRowHalf_AVX2(const uint8_t* src, int32_t width, int32_t channels, int16_t* dst) {
  HalfRow<Avx2Vectors>(src, width, channels, dst);
}

void ResizeRowBox_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t width, int32_t channels,
                       uint8_t* dst) {
  BoxRow<Avx2Vectors>(row0, row1, width, channels, dst);
}

void ResizeRowV_AVX2(const int32_t* h0, const int32_t* h1, int16_t cy0, int16_t cy1, int32_t count,
                     uint8_t* dst) {
  BlendRowV<Avx2Vectors>(h0, h1, cy0, cy1, count, dst);
}

void ResizeRowVNarrow_AVX2(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                           int32_t shift, int32_t count, uint8_t* dst) {
  BlendRowVNarrow<Avx2Vectors>(h0, h1, cy0, cy1, shift, count, dst);
}

void ResizeRowVNarrow16_AVX2(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                             int32_t shift, int32_t count, uint8_t* dst) {
  BlendRowVNarrow16<Avx2Vectors>(h0, h1, cy0, cy1, shift, count, dst);
}

// Two to four channels, one column at a time: the 4 samples at the column's
// offset and the 4 at the next pixel, weighed with 32-bit multiplies. The
// store writes 4 bytes, the surplus ones into the next column, which
// overwrites them. Other channel counts take the SSE2 row.
void ResizeRowHBlended_AVX2(const int32_t* v, int32_t v_count, const int32_t* offsets,
                            const int16_t* weights, int32_t width, int32_t channels, int32_t shift,
                            uint8_t* dst) {
  if (channels < 2 || channels > 4) {
    return ResizeRowHBlended_SSE2(v, v_count, offsets, weights, width, channels, shift, dst);
  }
  const __m128i by = _mm_cvtsi32_si128(shift);
  const int32_t end =
      WideColumnsEnd(offsets, channels == 4 ? width : width - 1, v_count, channels + 4);
  int32_t j = 0;
  for (; j < end; ++j) {
    const int32_t* p = v + offsets[j];
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + channels));
    const __m128i sum = _mm_add_epi32(_mm_mullo_epi32(a, _mm_set1_epi32(weights[2 * j])),
                                      _mm_mullo_epi32(b, _mm_set1_epi32(weights[2 * j + 1])));
    const __m128i r = _mm_srl_epi32(sum, by);
    const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(r, r), r));
    std::memcpy(dst + static_cast<int64_t>(j) * channels, &four, sizeof four);
  }
  ResizeRowHBlended_C(v, v_count, offsets + j, weights + 2 * j, width - j, channels, shift,
                      dst + static_cast<int64_t>(j) * channels);
}

// 32 samples at a time: the two rows' bytes interleaved, and one multiply-add
// of unsigned pixels by the byte weights (at most 64 each, no saturation);
// the permutes undo the interleave's split into 128-bit lanes.
void ResizeRowBoxStep_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                           int32_t step, int32_t width, int32_t channels, uint8_t* dst) {
  BoxStepRow<Avx2Vectors>(row0, row1, row_bytes, step, width, channels, dst);
}

void ResizeRowVSourceBytes_AVX2(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                                int32_t count, uint8_t* dst) {
  BlendSourceRowsToBytes<Avx2Vectors>(row0, row1, cy0, cy1, count, dst);
}

void ResizeRowVSource16_AVX2(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                             int32_t count, int16_t* dst) {
  const __m256i w = _mm256_set1_epi16(static_cast<int16_t>(cy0 | (cy1 << 8)));
  int32_t n = 0;
  for (; n + 32 <= count; n += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + n));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + n));
    const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), w);
    const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), w);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n),
                        _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n + 16),
                        _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  ResizeRowVSource16_C(row0 + n, row1 + n, cy0, cy1, count - n, dst + n);
}

// 128 bytes per step, then 32, the last step overlapping the one before it:
// faster than the C runtime's copy on rows of one to 2 KiB, the length from
// which that copy switches to a string move (docs/performance.md); below one
// vector and from there on the C runtime's is as fast or faster.
void ResizeRowCopy_AVX2(const uint8_t* src, size_t bytes, uint8_t* dst) {
  constexpr size_t kVector = 32;
  if (bytes < kVector || bytes >= 2048) return ResizeRowCopy_C(src, bytes, dst);
  auto copy = [&](size_t n) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + n)));
  };
  size_t n = 0;
  for (; n + 4 * kVector <= bytes; n += 4 * kVector) {
    const __m256i* from = reinterpret_cast<const __m256i*>(src + n);
    const __m256i a = _mm256_loadu_si256(from), b = _mm256_loadu_si256(from + 1);
    const __m256i c = _mm256_loadu_si256(from + 2), d = _mm256_loadu_si256(from + 3);
    __m256i* to = reinterpret_cast<__m256i*>(dst + n);
    _mm256_storeu_si256(to, a);
    _mm256_storeu_si256(to + 1, b);
    _mm256_storeu_si256(to + 2, c);
    _mm256_storeu_si256(to + 3, d);
  }
  for (; n + kVector <= bytes; n += kVector) copy(n);
  if (n < bytes) copy(bytes - kVector);
}

}  // namespace pixelprep::detail
