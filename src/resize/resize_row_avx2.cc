// AVX2 rows of the bilinear resize, chosen at run time. Each gives the bytes
// of its _C twin.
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
void Store8(int32_t* dst, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
}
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
    const __m256i channel_pairs = _mm256_setr_epi8(
        0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,
        0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    return AdjacentByteSums(_mm256_shuffle_epi8(v, channel_pairs));
  }
  static Vec PackBytes16(Vec lo, Vec hi) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
  }
  static Vec PackPairBytes(Vec lo0, Vec hi0, Vec lo1, Vec hi1) {
    return _mm256_permute4x64_epi64(
        _mm256_packus_epi16(_mm256_packs_epi32(lo0, hi0), _mm256_packs_epi32(lo1, hi1)), 0xD8);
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
// below 0.5, to 2^-2; scales of 2^29 and more leave fewer than 8 columns. i + 0.5 itself and its steps of 8 are exact
// in single precision. ResizeColumnCoeff then gives the same index and
// weights from the same position.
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
  __attribute__((target("fma"))) EightColumns(float scale, int32_t src_width,
                                              int32_t channels, int32_t first)
      : scale_(_mm256_set1_ps(scale)),
        last_(_mm256_set1_epi32(src_width - 2)),
        step_(_mm256_set1_epi32(channels)),
        centre_(_mm256_add_ps(
            _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(first),
                                                _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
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
__attribute__((target("fma"))) void ResizeColumnsRow_AVX2(
    float scale, int32_t src_width, int32_t channels, int32_t first, int32_t width,
    int32_t* offsets, int16_t* weights) {
  int32_t j = 0;
  if (ColumnsFitSimd(src_width) && first >= 0) {
    constexpr int32_t kExact = int32_t{1} << 22;
    const int32_t exact_end = first < kExact ? (width < kExact - first ? width : kExact - first) : 0;
    const int32_t lo = FirstColumnAtOrPast(scale, first, exact_end, 0.0f);
    const int32_t hi =
        FirstColumnAtOrPast(scale, first, exact_end, static_cast<float>(src_width - 2));
    EightColumns columns(scale, src_width, channels, first);
    for (; j < lo && j + 8 <= exact_end; j += 8) columns.Next<true>(offsets + j, weights + 2 * j);
    for (; j + 8 <= hi; j += 8) columns.Next<false>(offsets + j, weights + 2 * j);
    for (; j + 8 <= exact_end; j += 8) columns.Next<true>(offsets + j, weights + 2 * j);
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

// Three channels, two columns at a time, one per 128-bit lane: the 8 bytes
// at each column's offset hold its two pixels, one shuffle pairs each
// channel of the first pixel with that of the second as 16-bit values, and
// one multiply-add weighs them, leaving three samples and a spare lane per
// half. The permute puts the six samples first, and the store of eight
// writes two into the next column, which overwrites them; the columns whose
// load or store would leave the row take the SSE2 row.
template <typename Sample>
void ResizeRowH3_AVX2(const uint8_t* src, int32_t src_bytes,
                      const int32_t* offsets, const int16_t* weights,
                      int32_t width, int32_t channels, Sample* dst) {
  const __m256i pairs_of_channels = _mm256_setr_epi8(
      0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1,
      0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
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
  ResizeRowH3_SSE2(src, src_bytes, offsets + j, weights + 2 * j, width - j,
                   channels, dst + 3 * j);
}

// Three channels with narrow weights of at most 127 (t >= 5), four columns
// at a time, two per 128-bit lane: the 8 bytes at each column's offset, one
// shuffle pairing each channel of its first pixel with that of its second,
// and one multiply-add of unsigned bytes by signed byte weights, exact since
// every sum stays below 2^15. The permute puts the twelve samples first; the
// store of sixteen writes four into the next two columns, which overwrite
// them.
void ResizeRowH3ByteWeights_AVX2(const uint8_t* src, int32_t src_bytes,
                                 const int32_t* offsets, const int16_t* weights,
                                 int32_t width, int32_t channels, int16_t* dst) {
  const __m256i pairs_of_channels = _mm256_setr_epi8(
      0, 3, 1, 4, 2, 5, 8, 11, 9, 12, 10, 13, -1, -1, -1, -1,
      0, 3, 1, 4, 2, 5, 8, 11, 9, 12, 10, 13, -1, -1, -1, -1);
  // The low bytes of the (cx0, cx1) pairs of columns j, j + 1 in the low
  // lane and j + 2, j + 3 in the high lane, each pair three times.
  const __m256i weight_bytes = _mm256_setr_epi8(
      0, 2, 0, 2, 0, 2, 4, 6, 4, 6, 4, 6, -1, -1, -1, -1,
      8, 10, 8, 10, 8, 10, 12, 14, 12, 14, 12, 14, -1, -1, -1, -1);
  const __m256i twelve_first = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  const int32_t end = WideColumnsEnd(offsets, width - 2, src_bytes, 8);
  auto load2 = [&](int32_t j) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + offsets[j]));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(a),
                                         reinterpret_cast<const double*>(src + offsets[j + 1])));
  };
  int32_t j = 0;
  for (; j + 4 <= end; j += 4) {
    const __m256i pixels = _mm256_inserti128_si256(_mm256_castsi128_si256(load2(j)), load2(j + 2), 1);
    const __m256i w = _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 2 * j))),
        weight_bytes);
    const __m256i sums = _mm256_maddubs_epi16(_mm256_shuffle_epi8(pixels, pairs_of_channels), w);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 3 * j),
                        _mm256_permutevar8x32_epi32(sums, twelve_first));
  }
  ResizeRowH3_AVX2(src, src_bytes, offsets + j, weights + 2 * j, width - j, channels,
                   dst + 3 * j);
}

#define PIXELPREP_RESIZE_ROW_H_AVX2(name)                                   \
  template void name<int32_t>(const uint8_t*, int32_t, const int32_t*,    \
                              const int16_t*, int32_t, int32_t, int32_t*); \
  template void name<int16_t>(const uint8_t*, int32_t, const int32_t*,    \
                              const int16_t*, int32_t, int32_t, int16_t*);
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
int32_t GatherVColumns(const uint8_t* row0, const uint8_t* row1, OffsetOf offset_of,
                       int32_t end, int32_t channels, int16_t cy0, int16_t cy1, uint8_t* dst) {
  int32_t j = 0;
  const __m256i w = _mm256_set1_epi32(static_cast<uint16_t>(cy0) |
                                      (static_cast<int32_t>(cy1) << 16));
  const __m256i three_of_four = _mm256_setr_epi8(
      0, 1, 2, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
      0, 1, 2, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  auto pairs = [&](int32_t c) {
    int32_t a, b;
    std::memcpy(&a, row0 + offset_of(c), sizeof a);
    std::memcpy(&b, row1 + offset_of(c), sizeof b);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b));
  };
  for (; j + 4 <= end; j += 4) {
    const __m256i both = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_unpacklo_epi64(pairs(j), pairs(j + 1))),
        _mm_unpacklo_epi64(pairs(j + 2), pairs(j + 3)), 1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i first = _mm256_srli_epi32(
        _mm256_madd_epi16(_mm256_unpacklo_epi8(both, zero), w), 11);
    const __m256i second = _mm256_srli_epi32(
        _mm256_madd_epi16(_mm256_unpackhi_epi8(both, zero), w), 11);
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
void ResizeRowGatherV_AVX2(const uint8_t* row0, const uint8_t* row1,
                           int32_t row_bytes, const int32_t* offsets,
                           int32_t width, int32_t channels, int16_t cy0,
                           int16_t cy1, uint8_t* dst) {
  int32_t j = 0;
  if (channels == 3 || channels == 4) {
    const int32_t end = WideColumnsEnd(offsets, channels == 3 ? width - 1 : width, row_bytes, 4);
    j = GatherVColumns(row0, row1, [offsets](int32_t c) { return offsets[c]; }, end, channels,
                       cy0, cy1, dst);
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
    const __m256i pairs_of_channels = _mm256_setr_epi8(
        0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1,
        0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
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
    const __m256i three_of_four = _mm256_setr_epi8(
        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i twenty_four_first = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    // The 24 bytes of columns at .. at + 7 first, their pixels read from
    // loads starting `back` bytes before them and paired by `pairs`. The
    // weights of columns m and m + 4 are pair m of each 128-bit half.
    auto eight_columns = [&](int32_t at, int32_t back,
                             __m256i pairs) __attribute__((always_inline)) {
      const __m256i all_weights =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 2 * at));
      auto two = [&](auto m) {
        const __m256i w = _mm256_shuffle_epi32(all_weights, 0x55 * m.value);
        return blend(load16(row0, at + m.value, at + m.value + 4, back),
                     load16(row1, at + m.value, at + m.value + 4, back), w, pairs);
      };
      const __m256i bytes = _mm256_packus_epi16(
          _mm256_packs_epi32(two(std::integral_constant<int32_t, 0>()),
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
    const __m256i pairs_back = _mm256_setr_epi8(
        10, -1, 13, -1, 11, -1, 14, -1, 12, -1, 15, -1, -1, -1, -1, -1,
        10, -1, 13, -1, 11, -1, 14, -1, 12, -1, 15, -1, -1, -1, -1, -1);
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
          _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + 2 * j))),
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
  ResizeRowFused_C(row0, row1, row_bytes, offsets + j, weights + 2 * j, width - j, channels,
                   cy0, cy1, dst + static_cast<int64_t>(j) * channels);
}

namespace {

// Three channels of a two-column pattern, eight columns (24 samples) at a
// time from a column of parity kParity whose first pixel is 0 or more: samples
// 0-15 from the 16 bytes at offsets kLoad[0] and kLoad[1] of the step's first
// pixel (one per 128-bit lane), 16-23 from those at kLoad[2], each through
// one shuffle pairing the bytes of a sample's two pixels and one multiply-add
// of unsigned pixels by byte weights, exact below 2^15.
template <class Pattern>
class PatternSamples {
 public:
  PatternSamples()
      : pairs01_(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Pattern::kPairs))),
        weights01_(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Pattern::kWeights))),
        pairs2_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Pattern::kPairs + 32))),
        weights2_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Pattern::kWeights + 32))) {}

  // The samples of the step whose first pixel starts at p: 0-15 in lo, 16-23 in hi.
  void Of(const uint8_t* p, __m256i& lo, __m128i& hi) const {
    const __m256i bytes01 = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + Pattern::kLoad[0]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + Pattern::kLoad[1])), 1);
    const __m128i bytes2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + Pattern::kLoad[2]));
    lo = _mm256_maddubs_epi16(_mm256_shuffle_epi8(bytes01, pairs01_), weights01_);
    hi = _mm_maddubs_epi16(_mm_shuffle_epi8(bytes2, pairs2_), weights2_);
  }

 private:
  __m256i pairs01_, weights01_;
  __m128i pairs2_, weights2_;
};

// Columns first .. first + width - 1 of a three-channel pattern row: `step(at,
// pixel)` for the eight columns from column at (first pixel `pixel`) where a
// step's loads stay in a row, `scalar(j, n)` for the n columns from j around
// them. A row of one step or more ends with a step that overlaps the one
// before it; the columns that take one pixel alone go to the scalar row.
template <class Pattern, class Scalar, class Step>
void PatternSteps(int32_t src_width, int32_t first, int32_t width, Scalar scalar, Step step) {
  constexpr ColumnPairPattern kColumns = Pattern::kColumns;
  auto first_pixel = [&](int32_t j) {
    return kColumns.pixels_per_pair * (j / 2) + kColumns.first_pixel[j % 2];
  };
  const int32_t end = first + width;
  // Columns before stop blend two pixels up to src_width - 1.
  int32_t stop = end;
  while (stop > first && first_pixel(stop - 1) >= src_width - 2) --stop;
  int32_t j = first;
  while (j < stop && (j % 2 != Pattern::kParity || first_pixel(j) < 0)) ++j;
  scalar(first, j - first);
  const int32_t row_bytes = 3 * src_width;
  auto fits = [&](int32_t at) {
    return at + 8 <= stop && 3 * first_pixel(at) + Pattern::kLoad[2] + 16 <= row_bytes;
  };
  if (fits(j)) {
    int32_t at = j;
    for (; fits(at); at += 8) step(at, first_pixel(at));
    // The last column of the step's parity that still fits.
    int32_t last = at - 8;
    for (int32_t k = at - 6; k > last && k < stop; k += 2) {
      if (fits(k)) last = k;
    }
    if (last > at - 8) step(last, first_pixel(last));
    j = last + 8;
  }
  scalar(j, end - j);
}

// The narrow horizontal row of a pattern.
template <class Pattern>
void PatternRow(const uint8_t* src, int32_t src_width, int32_t first, int32_t width,
                int16_t* dst) {
  const PatternSamples<Pattern> samples;
  PatternSteps<Pattern>(
      src_width, first, width,
      [&](int32_t j, int32_t n) {
        Pattern::kScalar(src, src_width, 3, j, n, dst + static_cast<int64_t>(j - first) * 3);
      },
      [&](int32_t at, int32_t pixel) {
        __m256i lo;
        __m128i hi;
        samples.Of(src + 3 * pixel, lo, hi);
        int16_t* out = dst + 3 * static_cast<int64_t>(at - first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), hi);
      });
}

// Both passes of a pattern row: each step's samples of the two rows blended
// in unsigned 16-bit lanes (every sum below 2^16), shifted, packed to 24
// bytes.
template <class Pattern>
void PatternFusedRow(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                     int32_t first, int32_t width, int16_t cy0, int16_t cy1, int32_t shift,
                     uint8_t* dst) {
  const PatternSamples<Pattern> samples;
  const __m256i w0 = _mm256_set1_epi16(cy0);
  const __m256i w1 = _mm256_set1_epi16(cy1);
  const __m128i by = _mm_cvtsi32_si128(shift);
  PatternSteps<Pattern>(
      src_width, first, width,
      [&](int32_t j, int32_t n) {
        Pattern::kFusedScalar(row0, row1, src_width, 3, j, n, cy0, cy1, shift,
                              dst + static_cast<int64_t>(j - first) * 3);
      },
      [&](int32_t at, int32_t pixel) {
        __m256i lo0, lo1;
        __m128i hi0, hi1;
        samples.Of(row0 + 3 * pixel, lo0, hi0);
        samples.Of(row1 + 3 * pixel, lo1, hi1);
        const __m256i lo = _mm256_srl_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(lo0, w0), _mm256_mullo_epi16(lo1, w1)), by);
        const __m128i hi = _mm_srl_epi16(
            _mm_add_epi16(_mm_mullo_epi16(hi0, _mm256_castsi256_si128(w0)),
                          _mm_mullo_epi16(hi1, _mm256_castsi256_si128(w1))),
            by);
        uint8_t* out = dst + 3 * static_cast<int64_t>(at - first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_packus_epi16(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_packus_epi16(hi, hi));
      });
}

// Both patterns weight their first three samples (3, 1), the next three
// (1, 3), and so on, so they share one table.
alignas(16) constexpr int8_t kAlternateColumnWeights[48] = {
    3, 1, 3, 1, 3, 1, 1, 3, 1, 3, 1, 3, 3, 1, 3, 1,
    3, 1, 1, 3, 1, 3, 1, 3, 3, 1, 3, 1, 3, 1, 1, 3,
    1, 3, 1, 3, 3, 1, 3, 1, 3, 1, 1, 3, 1, 3, 1, 3};

// Sample q of a step blends channel q % 3 of two pixels; the shuffles give
// their byte offsets from each lane's load, the weights (4 - cx1, cx1).
// 2x: from an odd column 2m + 1, pixels m + q / 6 and the next, (3, 1) for
// q % 6 < 3, else (1, 3); all 24 samples lie in the 16 bytes at pixel m.
struct DoubleColumns {
  static constexpr ColumnPairPattern kColumns = kDoubleColumns;
  static constexpr int32_t kParity = 1;
  static constexpr int32_t kLoad[3] = {0, 0, 0};
  static constexpr ResizeRowHPatternFn kScalar = ResizeRowHDouble_C;
  alignas(16) static constexpr int8_t kPairs[48] = {
      0, 3, 1, 4, 2, 5, 0, 3, 1, 4, 2, 5, 3, 6, 4, 7,
      5, 8, 3, 6, 4, 7, 5, 8, 6, 9, 7, 10, 8, 11, 6, 9,
      7, 10, 8, 11, 9, 12, 10, 13, 11, 14, 9, 12, 10, 13, 11, 14};
  static constexpr const int8_t* kWeights = kAlternateColumnWeights;
};

// 3:2: from an even column 2m, even columns blend pixels 3m + 3i and the
// next with (3, 1), odd ones 3m + 3i + 1 and the next with (1, 3); the
// lanes load at bytes 0, 9 and 21 of pixel 3m.
struct ThreeHalvesColumns {
  static constexpr ColumnPairPattern kColumns = kThreeHalvesColumns;
  static constexpr int32_t kParity = 0;
  static constexpr int32_t kLoad[3] = {0, 9, 21};
  static constexpr ResizeRowHPatternFn kScalar = ResizeRowHThreeHalves_C;
  static constexpr ResizeRowHPatternFusedFn kFusedScalar = ResizeRowHThreeHalvesFused_C;
  alignas(16) static constexpr int8_t kPairs[48] = {
      0, 3, 1, 4, 2, 5, 3, 6, 4, 7, 5, 8, 9, 12, 10, 13,
      2, 5, 3, 6, 4, 7, 5, 8, 9, 12, 10, 13, 11, 14, 12, 15,
      1, 4, 2, 5, 6, 9, 7, 10, 8, 11, 9, 12, 10, 13, 11, 14};
  static constexpr const int8_t* kWeights = kAlternateColumnWeights;
};

}  // namespace

void ResizeRowH3Double_AVX2(const uint8_t* src, int32_t src_width, int32_t channels,
                            int32_t first, int32_t width, int16_t* dst) {
  if (channels != 3) return ResizeRowHDouble_C(src, src_width, channels, first, width, dst);
  PatternRow<DoubleColumns>(src, src_width, first, width, dst);
}

void ResizeRowH3ThreeHalves_AVX2(const uint8_t* src, int32_t src_width, int32_t channels,
                                 int32_t first, int32_t width, int16_t* dst) {
  if (channels != 3) {
    return ResizeRowHThreeHalves_C(src, src_width, channels, first, width, dst);
  }
  PatternRow<ThreeHalvesColumns>(src, src_width, first, width, dst);
}

void ResizeRowH3ThreeHalvesFused_AVX2(const uint8_t* row0, const uint8_t* row1,
                                      int32_t src_width, int32_t channels, int32_t first,
                                      int32_t width, int16_t cy0, int16_t cy1, int32_t shift,
                                      uint8_t* dst) {
  if (channels != 3) {
    return ResizeRowHThreeHalvesFused_C(row0, row1, src_width, channels, first, width, cy0,
                                        cy1, shift, dst);
  }
  PatternFusedRow<ThreeHalvesColumns>(row0, row1, src_width, first, width, cy0, cy1, shift,
                                      dst);
}

void ResizeRowHalf_AVX2(const uint8_t* src, int32_t width, int32_t channels,
                        int16_t* dst) {
  HalfRow<Avx2Vectors>(src, width, channels, dst);
}

void ResizeRowBox_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t width,
                       int32_t channels, uint8_t* dst) {
  BoxRow<Avx2Vectors>(row0, row1, width, channels, dst);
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

void ResizeRowVNarrow16_AVX2(const int16_t* h0, const int16_t* h1, int16_t cy0,
                             int16_t cy1, int32_t shift, int32_t count,
                             uint8_t* dst) {
  BlendRowVNarrow16<Avx2Vectors>(h0, h1, cy0, cy1, shift, count, dst);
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

// 32 samples at a time: the two rows' bytes interleaved, and one multiply-add
// of unsigned pixels by the byte weights (at most 64 each, no saturation);
// the permutes undo the interleave's split into 128-bit lanes.
void ResizeRowVSource16_AVX2(const uint8_t* row0, const uint8_t* row1, int16_t cy0,
                             int16_t cy1, int32_t count, int16_t* dst) {
  const __m256i w = _mm256_set1_epi16(static_cast<int16_t>(cy0 | (cy1 << 8)));
  int32_t n = 0;
  for (; n + 32 <= count; n += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + n));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + n));
    const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), w);
    const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), w);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n + 16),
                        _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  ResizeRowVSource16_C(row0 + n, row1 + n, cy0, cy1, count - n, dst + n);
}

// Three channels, eight columns (four source pixels m .. m + 3) at a time,
// two pixels per 128-bit lane: with V the samples of a lane's pixels and L,
// R those one pixel to the left and right, column 2m is (L + 3V) >> shift
// and column 2m + 1 (3V + R) >> shift, in unsigned 16-bit lanes (every sum
// is below 2^16); one pack and one shuffle interleave the two columns'
// bytes, a permute joins the lanes' 12 bytes; the last step overlaps the one
// before it. Columns at the row's ends
// (those that take one pixel alone, and the odd column before a step) and
// the steps whose loads would leave v take the scalar row.
void ResizeRowH3DoubleBlended_AVX2(const int16_t* v, int32_t v_first, int32_t v_count,
                                   int32_t src_width, int32_t channels, int32_t first,
                                   int32_t width, int32_t shift, uint8_t* dst) {
  if (channels != 3) {
    return ResizeRowHDoubleBlended_C(v, v_first, v_count, src_width, channels, first, width,
                                     shift, dst);
  }
  const int32_t end = first + width;
  // Columns 2m and 2m + 1 blend pixels m - 1, m and m + 1 for 1 <= m <= sw - 3;
  // a step from m loads samples 3 (m - 1 - v_first) to 3 (m + 3 - v_first) + 7.
  auto fits = [&](int32_t m) {
    return m >= 1 && m - 1 >= v_first && m + 3 <= src_width - 3 && 2 * m + 8 <= end &&
           3 * (m + 3 - v_first) + 8 <= v_count;
  };
  // Plain comparisons: a library template instantiated here would be built
  // for AVX2 and could be chosen by the linker for every caller.
  int32_t start = (first + 1) / 2;
  if (start < 1) start = 1;
  if (start < v_first + 1) start = v_first + 1;
  if (!fits(start)) {
    return ResizeRowHDoubleBlended_C(v, v_first, v_count, src_width, 3, first, width, shift,
                                     dst);
  }
  int32_t j = 2 * start;
  ResizeRowHDoubleBlended_C(v, v_first, v_count, src_width, 3, first, j - first, shift, dst);
  const __m128i by = _mm_cvtsi32_si128(shift);
  const __m256i interleave = _mm256_setr_epi8(
      0, 1, 2, 8, 9, 10, 3, 4, 5, 11, 12, 13, -1, -1, -1, -1,
      0, 1, 2, 8, 9, 10, 3, 4, 5, 11, 12, 13, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  auto lanes = [&](const int16_t* p) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 6)), 1);
  };
  auto step = [&](int32_t m) {
    const int16_t* p = v + 3 * static_cast<int64_t>(m - v_first);
    const __m256i center = lanes(p);
    const __m256i three = _mm256_add_epi16(center, _mm256_add_epi16(center, center));
    const __m256i even = _mm256_srl_epi16(_mm256_add_epi16(lanes(p - 3), three), by);
    const __m256i odd = _mm256_srl_epi16(_mm256_add_epi16(three, lanes(p + 3)), by);
    const __m256i bytes = _mm256_permutevar8x32_epi32(
        _mm256_shuffle_epi8(_mm256_packus_epi16(even, odd), interleave), join);
    uint8_t* out = dst + 3 * static_cast<int64_t>(2 * m - first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
  };
  int32_t m = start;
  for (; fits(m); m += 4) step(m);
  // The last step that fits overlaps the one before it.
  for (int32_t back = m - 1; back > m - 4; --back) {
    if (fits(back)) {
      m = back + 4;
      step(back);
      break;
    }
  }
  j = 2 * m;
  ResizeRowHDoubleBlended_C(v, v_first, v_count, src_width, 3, j, end - j, shift,
                            dst + 3 * static_cast<int64_t>(j - first));
}

namespace {

// Sample q of a 2x step from pixel m is channel q % 3 of column 2m + 1 + q / 3,
// which blends pixel m + q / 6 and the next; the byte offsets of its two
// pixels in the 16 bytes loaded at byte 0 (samples 0-15), 5 (16-31) or 12
// (32-47) of pixel m.
alignas(32) constexpr int8_t kDoubleStepPairs[96] = {
    0, 3, 1, 4, 2, 5, 0, 3, 1, 4, 2, 5, 3, 6, 4, 7,
    5, 8, 3, 6, 4, 7, 5, 8, 6, 9, 7, 10, 8, 11, 6, 9,
    2, 5, 3, 6, 4, 7, 5, 8, 6, 9, 4, 7, 5, 8, 6, 9,
    7, 10, 8, 11, 9, 12, 7, 10, 8, 11, 9, 12, 10, 13, 11, 14,
    5, 8, 3, 6, 4, 7, 5, 8, 6, 9, 7, 10, 8, 11, 6, 9,
    7, 10, 8, 11, 9, 12, 10, 13, 11, 14, 9, 12, 10, 13, 11, 14};
constexpr int32_t kDoubleStepLoads[3] = {0, 5, 12};

// Sixteen columns (48 bytes) of kOut destination rows at a time from an odd
// column 2m + 1: per source row three 16-byte loads, each broadcast to both
// 128-bit lanes, and one shuffle pairing the bytes of each sample's two
// pixels, which the destination rows share; per destination row one
// multiply-add per source row by the column weights times the row's weight,
// (3, 1) * cy or (1, 3) * cy, all bytes (cy <= 32); the two sums (below
// 2^15) are added and shifted, packed and stored. The last step overlaps the
// one before it; column 0, the columns that take pixel src_width - 2 alone
// and rows too short for a step take the scalar row.
template <int kOut>
void DoubleRows(const uint8_t* row0, const uint8_t* row1, int32_t src_width, int32_t channels,
                int32_t first, int32_t width, const int16_t (&cy)[kOut][2], int32_t shift,
                uint8_t* const (&dst)[kOut]) {
  const int32_t end = first + width;
  // A step from pixel m writes columns 2m + 1 .. 2m + 16, which blend two
  // pixels while 2m + 16 <= 2 src_width - 4, and reads bytes 3m .. 3m + 27.
  const int32_t m_first = first / 2;
  int32_t m_last = src_width - 10;
  if (m_last > (end - 17) / 2) m_last = (end - 17) / 2;
  bool fits = channels == 3 && end >= 17 && m_first <= m_last;
  for (int r = 0; r < kOut; ++r) fits = fits && cy[r][0] + cy[r][1] <= 32;
  auto scalar = [&](int32_t from, int32_t to) {
    for (int r = 0; r < kOut; ++r) {
      ResizeRowDouble_C(row0, row1, src_width, channels, from, to - from, cy[r][0], cy[r][1],
                        shift, dst[r] + static_cast<int64_t>(from - first) * channels);
    }
  };
  if (!fits) return scalar(first, end);
  // Columns from..to - 1 at the row's ends: column 0 and those from
  // 2 src_width - 3 on take one pixel alone, whose blend times 4 each of
  // them holds; any others take the scalar row.
  auto ends = [&](int32_t from, int32_t to) {
    auto alone = [&](int32_t pixel, int32_t lo, int32_t hi) {
      for (int r = 0; r < kOut; ++r) {
        uint8_t bytes[3];
        for (int k = 0; k < 3; ++k) {
          bytes[k] = static_cast<uint8_t>(
              (4 * (row0[3 * pixel + k] * cy[r][0] + row1[3 * pixel + k] * cy[r][1])) >> shift);
        }
        for (int32_t j = lo; j < hi; ++j) std::memcpy(dst[r] + 3 * (j - first), bytes, 3);
      }
    };
    if (from == 0 && to > 0) {
      alone(0, 0, 1);
      from = 1;
    }
    const int32_t right = 2 * src_width - 3;
    if (to > right && to > from) {
      alone(src_width - 2, right > from ? right : from, to);
      to = right > from ? right : from;
    }
    if (from < to) scalar(from, to);
  };
  ends(first, 2 * m_first + 1);
  __m256i pairs[3], weights[kOut][2][3];
  for (int g = 0; g < 3; ++g) {
    pairs[g] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kDoubleStepPairs + 32 * g));
    // Samples 16 g .. 16 g + 15 repeat the weights of 24 samples earlier.
    const int8_t* w = kAlternateColumnWeights;
    const __m256i column = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + (32 * g) % 48))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + (32 * g + 16) % 48)), 1);
    // Each byte times cy stays below 256: no carry into the byte above.
    for (int r = 0; r < kOut; ++r) {
      for (int b = 0; b < 2; ++b) {
        weights[r][b][g] = _mm256_mullo_epi16(column, _mm256_set1_epi16(cy[r][b]));
      }
    }
  }
  const __m128i by = _mm_cvtsi32_si128(shift);
  auto step = [&](int32_t m) {
    const uint8_t* p[2] = {row0 + 3 * static_cast<int64_t>(m), row1 + 3 * static_cast<int64_t>(m)};
    __m256i paired[2][3];
    for (int b = 0; b < 2; ++b) {
      for (int g = 0; g < 3; ++g) {
        paired[b][g] = _mm256_shuffle_epi8(
            _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p[b] + kDoubleStepLoads[g]))),
            pairs[g]);
      }
    }
    for (int r = 0; r < kOut; ++r) {
      __m256i sum[3];
      for (int g = 0; g < 3; ++g) {
        sum[g] = _mm256_srl_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(paired[0][g], weights[r][0][g]),
                             _mm256_maddubs_epi16(paired[1][g], weights[r][1][g])),
            by);
      }
      uint8_t* out = dst[r] + 3 * static_cast<int64_t>(2 * m + 1 - first);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                          _mm256_permute4x64_epi64(_mm256_packus_epi16(sum[0], sum[1]), 0xD8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
                       _mm256_castsi256_si128(_mm256_permute4x64_epi64(
                           _mm256_packus_epi16(sum[2], sum[2]), 0x08)));
    }
  };
  int32_t m = m_first;
  for (; m <= m_last; m += 8) step(m);
  if (m - 8 < m_last) step(m_last);
  ends(2 * m_last + 17, end);
}

}  // namespace

void ResizeRowDouble_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                          int32_t channels, int32_t first, int32_t width, int16_t cy0,
                          int16_t cy1, int32_t shift, uint8_t* dst) {
  const int16_t cy[1][2] = {{cy0, cy1}};
  uint8_t* const out[1] = {dst};
  DoubleRows<1>(row0, row1, src_width, channels, first, width, cy, shift, out);
}

void ResizeRowsDouble_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                           int32_t channels, int32_t first, int32_t width, int16_t cy0,
                           int16_t cy1, int16_t cy0_next, int16_t cy1_next, int32_t shift,
                           uint8_t* dst, uint8_t* dst_next) {
  const int16_t cy[2][2] = {{cy0, cy1}, {cy0_next, cy1_next}};
  uint8_t* const out[2] = {dst, dst_next};
  DoubleRows<2>(row0, row1, src_width, channels, first, width, cy, shift, out);
}

// 128 bytes per step, then 32, the last step overlapping the one before it.
// On AMD family 26 model 2 this took a 512 x 512 three-channel row of
// ResizeBilinearParallel at scale 1 (with its scratch) 15-20 % less time
// than the C runtime's copy; from about 2 KiB on, where that copy switches
// to a string move, and below one vector the C runtime's is as fast or
// faster.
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
