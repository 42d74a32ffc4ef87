// SSE2 rows of the bilinear resize, the x86-64 baseline. Each gives the bytes
// of its _C twin; columns a wide load cannot reach inside the row go to it.
// The 2x row without a table is in resize_pattern_row_sse2.cc.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "resize/resize_coeffs.h"
#include "resize/resize_row.h"
#include "resize/resize_row_simd.h"

namespace pixelprep::detail {
namespace {

int32_t LoadPair(const uint8_t* p) {
  uint16_t pair;
  std::memcpy(&pair, p, sizeof pair);
  return pair;
}

__m128i LoadBytes4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return _mm_cvtsi32_si128(v);
}

// The weight pair of column j in every 32-bit lane.
__m128i BroadcastPair(const int16_t* weights, int32_t j) {
  int32_t pair;
  std::memcpy(&pair, weights + 2 * j, sizeof pair);
  return _mm_set1_epi32(pair);
}

// floor(x) as integers for |x| < 2^31: truncation, minus one where it rounded
// up.
__m128i FloorToInt(__m128 x) {
  const __m128i t = _mm_cvttps_epi32(x);
  const __m128 above = _mm_cmpgt_ps(_mm_cvtepi32_ps(t), x);
  return _mm_add_epi32(t, _mm_castps_si128(above));
}

// (i + 0.5) * scale - 0.5 in double, rounded to single, for i = j .. j + 1.
__m128 Positions2(__m128d scale, int32_t j) {
  const __m128d index =
      _mm_add_pd(_mm_cvtepi32_pd(_mm_set_epi32(0, 0, j + 1, j)), _mm_set1_pd(0.5));
  return _mm_cvtpd_ps(_mm_sub_pd(_mm_mul_pd(scale, index), _mm_set1_pd(0.5)));
}

// Stores four 32-bit results as the row's samples.
void Store4(int32_t* dst, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v); }
void Store4(int16_t* dst, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packs_epi32(v, v));
}
void Store8(int32_t* dst, __m128i lo, __m128i hi) {
  Store4(dst, lo);
  Store4(dst + 4, hi);
}
void Store8(int16_t* dst, __m128i lo, __m128i hi) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packs_epi32(lo, hi));
}

// a * w0 + b * w1 in each 32-bit lane, for values below 2^19 and a weight
// pair w (w0 in the low half) summing to at most 2048. SSE2 has no 32-bit
// multiply, so each value v is split into v >> 8 and v & 255; the halves of
// a and b form 16-bit pairs that one multiply-add each weighs, and the parts
// are recombined.
__m128i WeighSplit(__m128i a, __m128i b, __m128i w) {
  const __m128i low_byte = _mm_set1_epi32(0xFF);
  const __m128i high = _mm_or_si128(_mm_srli_epi32(a, 8), _mm_slli_epi32(_mm_srli_epi32(b, 8), 16));
  const __m128i low =
      _mm_or_si128(_mm_and_si128(a, low_byte), _mm_slli_epi32(_mm_and_si128(b, low_byte), 16));
  return _mm_add_epi32(_mm_slli_epi32(_mm_madd_epi16(high, w), 8), _mm_madd_epi16(low, w));
}

// Four results of at most 255 as the low 4 bytes.
int32_t PackBytes4(__m128i v) {
  return _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, v), v));
}

// The vector operations of the rows written once for every width
// (resize_row_simd.h), on 128-bit vectors.
struct Sse2Vectors {
  using Vec = __m128i;
  static constexpr int32_t kLanes = 4;
  static constexpr int32_t kBytes = 16;
  static Vec Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void Store(void* p, Vec v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  static Vec Pair16(int16_t lo, int16_t hi) {
    return _mm_set1_epi32(static_cast<uint16_t>(lo) | (static_cast<int32_t>(hi) << 16));
  }
  static Vec Weigh32(Vec a, Vec b, Vec w) { return WeighSplit(a, b, w); }
  static Vec MaddLow16(Vec a, Vec b, Vec w) { return _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w); }
  static Vec MaddHigh16(Vec a, Vec b, Vec w) { return _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w); }
  static Vec ShiftRight32(Vec v, __m128i by) { return _mm_srl_epi32(v, by); }
  static Vec PackBytes(Vec q0, Vec q1, Vec q2, Vec q3) {
    return _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
  }
  static Vec Set16(int16_t v) { return _mm_set1_epi16(v); }
  static Vec Add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
  template <int n>
  static Vec ShiftRight16(Vec v) {
    return _mm_srli_epi16(v, n);
  }
  static Vec MulLow16(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
  static Vec ShiftRight16(Vec v, __m128i by) { return _mm_srl_epi16(v, by); }
  static Vec AdjacentByteSums(Vec v) {
    return _mm_add_epi16(_mm_and_si128(v, _mm_set1_epi16(0xFF)), _mm_srli_epi16(v, 8));
  }
  static Vec PixelPairSums(Vec v) {
    const __m128i lo = _mm_unpacklo_epi8(v, _mm_setzero_si128());
    const __m128i hi = _mm_unpackhi_epi8(v, _mm_setzero_si128());
    return _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
  }
  static Vec PackBytes16(Vec lo, Vec hi) { return _mm_packus_epi16(lo, hi); }
  static Vec LoadPairs(const uint8_t* p, int32_t step) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + step)));
  }
  static Vec Sub16(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
  template <int n>
  static Vec ShiftLeft16(Vec v) {
    return _mm_slli_epi16(v, n);
  }
  static Vec MulHigh16(Vec a, Vec b) { return _mm_mulhi_epi16(a, b); }
  static Vec Widen8(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
  }
  // Within one 128-bit vector the low and high multiply-adds are in order.
  static Vec PackPairBytes(Vec lo0, Vec hi0, Vec lo1, Vec hi1) {
    return PackBytes(lo0, hi0, lo1, hi1);
  }
};

}  // namespace

namespace {

// Pixels moved kMove >= channels bytes at a time: each move runs into the
// next pixel's place, which that pixel's own move rewrites. The columns
// whose move would read past the row or write past the output take the
// scalar row.
template <int32_t kMove>
void GatherByMoves(const uint8_t* row, int32_t row_bytes, const int32_t* offsets, int32_t width,
                   int32_t channels, uint8_t* dst) {
  const int32_t count = width * channels;
  const int32_t inside = count < kMove ? 0 : (count - kMove) / channels + 1;
  const int32_t end = WideColumnsEnd(offsets, inside, row_bytes, kMove);
  for (int32_t j = 0; j < end; ++j) {
    std::memcpy(dst + static_cast<int64_t>(j) * channels, row + offsets[j], kMove);
  }
  ResizeRowGather_C(row, row_bytes, offsets + end, width - end, channels,
                    dst + static_cast<int64_t>(end) * channels);
}

}  // namespace

void ResizeRowGather_SSE2(const uint8_t* row, int32_t row_bytes, const int32_t* offsets,
                          int32_t width, int32_t channels, uint8_t* dst) {
  if (channels <= 4) return GatherByMoves<4>(row, row_bytes, offsets, width, channels, dst);
  if (channels <= 8) return GatherByMoves<8>(row, row_bytes, offsets, width, channels, dst);
  ResizeRowGather_C(row, row_bytes, offsets, width, channels, dst);
}

void ResizeColumnsRow_SSE2(float scale, int32_t src_width, int32_t channels, int32_t first,
                           int32_t width, int32_t* offsets, int16_t* weights) {
  int32_t j = 0;
  if (ColumnsFitSimd(src_width)) {
    const __m128d scale_d = _mm_set1_pd(static_cast<double>(scale));
    const __m128i last = _mm_set1_epi32(src_width - 2);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 unit = _mm_set1_ps(static_cast<float>(kResizeOne));
    for (; j + 4 <= width; j += 4) {
      const __m128 position =
          _mm_movelh_ps(Positions2(scale_d, first + j), Positions2(scale_d, first + j + 2));
      __m128i index = FloorToInt(position);
      __m128 fraction = _mm_sub_ps(position, _mm_cvtepi32_ps(index));
      // Left of column 0, or at or beyond column src_width - 2: that column
      // alone.
      const __m128i left = _mm_cmplt_epi32(index, _mm_setzero_si128());
      index = _mm_andnot_si128(left, index);
      const __m128i right = _mm_cmpgt_epi32(index, _mm_sub_epi32(last, _mm_set1_epi32(1)));
      index = _mm_or_si128(_mm_andnot_si128(right, index), _mm_and_si128(right, last));
      fraction = _mm_andnot_ps(_mm_castsi128_ps(_mm_or_si128(left, right)), fraction);
      const __m128i c0 = _mm_cvttps_epi32(_mm_mul_ps(unit, _mm_sub_ps(one, fraction)));
      const __m128i c1 = _mm_sub_epi32(_mm_set1_epi32(kResizeOne), c0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(weights + 2 * j),
                       _mm_or_si128(c0, _mm_slli_epi32(c1, 16)));
      int32_t columns[4];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(columns), index);
      for (int n = 0; n < 4; ++n) offsets[j + n] = columns[n] * channels;
    }
  }
  ResizeColumnsRow_C(scale, src_width, channels, first + j, width - j, offsets + j,
                     weights + 2 * j);
}

template <typename Sample>
void ResizeRowH1_SSE2(const uint8_t* src, int32_t src_bytes, const int32_t* offsets,
                      const int16_t* weights, int32_t width, int32_t channels, Sample* dst) {
  const __m128i zero = _mm_setzero_si128();
  int32_t j = 0;
  for (; j + 8 <= width; j += 8) {
    __m128i pairs = _mm_cvtsi32_si128(LoadPair(src + offsets[j]));
    pairs = _mm_insert_epi16(pairs, LoadPair(src + offsets[j + 1]), 1);
    pairs = _mm_insert_epi16(pairs, LoadPair(src + offsets[j + 2]), 2);
    pairs = _mm_insert_epi16(pairs, LoadPair(src + offsets[j + 3]), 3);
    pairs = _mm_insert_epi16(pairs, LoadPair(src + offsets[j + 4]), 4);
    pairs = _mm_insert_epi16(pairs, LoadPair(src + offsets[j + 5]), 5);
    pairs = _mm_insert_epi16(pairs, LoadPair(src + offsets[j + 6]), 6);
    pairs = _mm_insert_epi16(pairs, LoadPair(src + offsets[j + 7]), 7);
    const __m128i* w = reinterpret_cast<const __m128i*>(weights + 2 * j);
    Store8(dst + j, _mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), _mm_loadu_si128(w)),
           _mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), _mm_loadu_si128(w + 1)));
  }
  ResizeRowH_C(src, src_bytes, offsets + j, weights + 2 * j, width - j, channels, dst + j);
}

template <typename Sample>
void ResizeRowH3_SSE2(const uint8_t* src, int32_t src_bytes, const int32_t* offsets,
                      const int16_t* weights, int32_t width, int32_t channels, Sample* dst) {
  // Two 4-byte loads per column reach 7 bytes; each store writes one value
  // of the next column, which that column then overwrites.
  const int32_t end = WideColumnsEnd(offsets, width - 1, src_bytes, 7);
  const __m128i zero = _mm_setzero_si128();
  int32_t j = 0;
  for (; j < end; ++j) {
    const uint8_t* p = src + offsets[j];
    const __m128i mixed = _mm_unpacklo_epi8(LoadBytes4(p), LoadBytes4(p + 3));
    Store4(dst + 3 * j, _mm_madd_epi16(_mm_unpacklo_epi8(mixed, zero), BroadcastPair(weights, j)));
  }
  ResizeRowH_C(src, src_bytes, offsets + j, weights + 2 * j, width - j, channels, dst + 3 * j);
}

template <typename Sample>
void ResizeRowH4_SSE2(const uint8_t* src, int32_t /*src_bytes*/, const int32_t* offsets,
                      const int16_t* weights, int32_t width, int32_t /*channels*/, Sample* dst) {
  // The two pixels of a column are the 8 bytes at its offset, inside the row.
  const __m128i zero = _mm_setzero_si128();
  for (int32_t j = 0; j < width; ++j) {
    const __m128i both = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + offsets[j]));
    const __m128i mixed = _mm_unpacklo_epi8(both, _mm_srli_si128(both, 4));
    Store4(dst + 4 * j, _mm_madd_epi16(_mm_unpacklo_epi8(mixed, zero), BroadcastPair(weights, j)));
  }
}

#define PIXELPREP_RESIZE_ROW_H_SSE2(name)                                                       \
  template void name<int32_t>(const uint8_t*, int32_t, const int32_t*, const int16_t*, int32_t, \
                              int32_t, int32_t*);                                               \
  template void name<int16_t>(const uint8_t*, int32_t, const int32_t*, const int16_t*, int32_t, \
                              int32_t, int16_t*);
PIXELPREP_RESIZE_ROW_H_SSE2(ResizeRowH1_SSE2)
PIXELPREP_RESIZE_ROW_H_SSE2(ResizeRowH3_SSE2)
PIXELPREP_RESIZE_ROW_H_SSE2(ResizeRowH4_SSE2)
#undef PIXELPREP_RESIZE_ROW_H_SSE2

void ResizeRowHalf_SSE2(const uint8_t* src, int32_t width, int32_t channels, int16_t* dst) {
  HalfRow<Sse2Vectors>(src, width, channels, dst);
}

void ResizeRowBox_SSE2(const uint8_t* row0, const uint8_t* row1, int32_t width, int32_t channels,
                       uint8_t* dst) {
  BoxRow<Sse2Vectors>(row0, row1, width, channels, dst);
}

// Three or four channels, one column at a time: the 4 bytes at the column's
// offset in each row, interleaved into (row0, row1) pairs and weighed with
// one multiply-add. For three channels the fourth value is stored too and
// overwritten by the next column.
void ResizeRowGatherV_SSE2(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                           const int32_t* offsets, int32_t width, int32_t channels, int16_t cy0,
                           int16_t cy1, uint8_t* dst) {
  int32_t j = 0;
  if (channels == 3 || channels == 4) {
    const int32_t end = WideColumnsEnd(offsets, channels == 3 ? width - 1 : width, row_bytes, 4);
    const __m128i w =
        _mm_set1_epi32(static_cast<uint16_t>(cy0) | (static_cast<int32_t>(cy1) << 16));
    const __m128i zero = _mm_setzero_si128();
    for (; j < end; ++j) {
      const __m128i pairs = _mm_unpacklo_epi8(
          _mm_unpacklo_epi8(LoadBytes4(row0 + offsets[j]), LoadBytes4(row1 + offsets[j])), zero);
      const int32_t four = PackBytes4(_mm_srli_epi32(_mm_madd_epi16(pairs, w), 11));
      std::memcpy(dst + static_cast<int64_t>(j) * channels, &four, sizeof four);
    }
  }
  ResizeRowGatherV_C(row0, row1, row_bytes, offsets + j, width - j, channels, cy0, cy1,
                     dst + static_cast<int64_t>(j) * channels);
}

void ResizeRowBoxStep_SSE2(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                           int32_t step, int32_t width, int32_t channels, uint8_t* dst) {
  BoxStepRow<Sse2Vectors>(row0, row1, row_bytes, step, width, channels, dst);
}

void ResizeRowVSourceBytes_SSE2(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                                int32_t count, uint8_t* dst) {
  BlendSourceRowsToBytes<Sse2Vectors>(row0, row1, cy0, cy1, count, dst);
}

void ResizeRowV_SSE2(const int32_t* h0, const int32_t* h1, int16_t cy0, int16_t cy1, int32_t count,
                     uint8_t* dst) {
  BlendRowV<Sse2Vectors>(h0, h1, cy0, cy1, count, dst);
}

void ResizeRowVNarrow_SSE2(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                           int32_t shift, int32_t count, uint8_t* dst) {
  BlendRowVNarrow<Sse2Vectors>(h0, h1, cy0, cy1, shift, count, dst);
}

void ResizeRowVNarrow16_SSE2(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                             int32_t shift, int32_t count, uint8_t* dst) {
  BlendRowVNarrow16<Sse2Vectors>(h0, h1, cy0, cy1, shift, count, dst);
}

// The two rows' bytes interleave into (row0, row1) pairs that one
// multiply-add weighs with (cy0, cy1): 16 samples per step.
void ResizeRowVSource_SSE2(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                           int32_t count, int32_t* dst) {
  const __m128i w = _mm_set1_epi32(static_cast<uint16_t>(cy0) | (static_cast<int32_t>(cy1) << 16));
  const __m128i zero = _mm_setzero_si128();
  auto store = [&](int32_t n, __m128i mixed) {
    Store8(dst + n, _mm_madd_epi16(_mm_unpacklo_epi8(mixed, zero), w),
           _mm_madd_epi16(_mm_unpackhi_epi8(mixed, zero), w));
  };
  int32_t n = 0;
  for (; n + 16 <= count; n += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + n));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + n));
    store(n, _mm_unpacklo_epi8(a, b));
    store(n + 8, _mm_unpackhi_epi8(a, b));
  }
  ResizeRowVSource_C(row0 + n, row1 + n, cy0, cy1, count - n, dst + n);
}

// Two to four channels, one column at a time: the 4 samples at the column's
// offset and the 4 at the next pixel, weighed lane by lane. The store writes
// 4 bytes, the surplus ones into the next column, which overwrites them.
// One channel: four columns at a time, their samples gathered.
void ResizeRowHBlended_SSE2(const int32_t* v, int32_t v_count, const int32_t* offsets,
                            const int16_t* weights, int32_t width, int32_t channels, int32_t shift,
                            uint8_t* dst) {
  const __m128i by = _mm_cvtsi32_si128(shift);
  int32_t j = 0;
  if (channels >= 2 && channels <= 4) {
    const int32_t end =
        WideColumnsEnd(offsets, channels == 4 ? width : width - 1, v_count, channels + 4);
    for (; j < end; ++j) {
      const int32_t* p = v + offsets[j];
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + channels));
      const int32_t four =
          PackBytes4(_mm_srl_epi32(WeighSplit(a, b, BroadcastPair(weights, j)), by));
      std::memcpy(dst + static_cast<int64_t>(j) * channels, &four, sizeof four);
    }
  } else if (channels == 1) {
    for (; j + 4 <= width; j += 4) {
      const int32_t* o = offsets + j;
      const __m128i a = _mm_setr_epi32(v[o[0]], v[o[1]], v[o[2]], v[o[3]]);
      const __m128i b = _mm_setr_epi32(v[o[0] + 1], v[o[1] + 1], v[o[2] + 1], v[o[3] + 1]);
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 2 * j));
      const int32_t four = PackBytes4(_mm_srl_epi32(WeighSplit(a, b, w), by));
      std::memcpy(dst + j, &four, sizeof four);
    }
  }
  ResizeRowHBlended_C(v, v_count, offsets + j, weights + 2 * j, width - j, channels, shift,
                      dst + static_cast<int64_t>(j) * channels);
}

}  // namespace pixelprep::detail
