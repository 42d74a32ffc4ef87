// AVX2 rows of the exact column ratios of ColumnPairPattern (2x, 3:2),
// three channels, without a table, chosen at run time. Each gives the bytes
// of its _C twin.
#include <immintrin.h>

#include <cstring>

#include "resize/resize_row.h"

namespace pixelprep::detail {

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
        _mm256_castsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + Pattern::kLoad[0]))),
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
void PatternRow(const uint8_t* src, int32_t src_width, int32_t first, int32_t width, int16_t* dst) {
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
void PatternFusedRow(const uint8_t* row0, const uint8_t* row1, int32_t src_width, int32_t first,
                     int32_t width, int16_t cy0, int16_t cy1, int32_t shift, uint8_t* dst) {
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
        const __m128i hi =
            _mm_srl_epi16(_mm_add_epi16(_mm_mullo_epi16(hi0, _mm256_castsi256_si128(w0)),
                                        _mm_mullo_epi16(hi1, _mm256_castsi256_si128(w1))),
                          by);
        uint8_t* out = dst + 3 * static_cast<int64_t>(at - first);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out),
            _mm_packus_epi16(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_packus_epi16(hi, hi));
      });
}

// Both patterns weight their first three samples (3, 1), the next three
// (1, 3), and so on, so they share one table.
alignas(16) constexpr int8_t kAlternateColumnWeights[48] = {
    3, 1, 3, 1, 3, 1, 1, 3, 1, 3, 1, 3, 3, 1, 3, 1, 3, 1, 1, 3, 1, 3, 1, 3,
    3, 1, 3, 1, 3, 1, 1, 3, 1, 3, 1, 3, 3, 1, 3, 1, 3, 1, 1, 3, 1, 3, 1, 3};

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
      0, 3, 1, 4,  2, 5,  0, 3, 1, 4,  2, 5,  3, 6,  4,  7,  5,  8,  3, 6,  4,  7,  5,  8,
      6, 9, 7, 10, 8, 11, 6, 9, 7, 10, 8, 11, 9, 12, 10, 13, 11, 14, 9, 12, 10, 13, 11, 14};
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
      0, 3,  1,  4,  2,  5,  3,  6,  4, 7, 5, 8, 9, 12, 10, 13, 2, 5,  3, 6,  4,  7,  5,  8,
      9, 12, 10, 13, 11, 14, 12, 15, 1, 4, 2, 5, 6, 9,  7,  10, 8, 11, 9, 12, 10, 13, 11, 14};
  static constexpr const int8_t* kWeights = kAlternateColumnWeights;
};

}  // namespace

void ResizeRowH3Double_AVX2(const uint8_t* src, int32_t src_width, int32_t channels, int32_t first,
                            int32_t width, int16_t* dst) {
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

void ResizeRowH3ThreeHalvesFused_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                                      int32_t channels, int32_t first, int32_t width, int16_t cy0,
                                      int16_t cy1, int32_t shift, uint8_t* dst) {
  if (channels != 3) {
    return ResizeRowHThreeHalvesFused_C(row0, row1, src_width, channels, first, width, cy0, cy1,
                                        shift, dst);
  }
  PatternFusedRow<ThreeHalvesColumns>(row0, row1, src_width, first, width, cy0, cy1, shift, dst);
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
    return ResizeRowHDoubleBlended_C(v, v_first, v_count, src_width, channels, first, width, shift,
                                     dst);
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
    return ResizeRowHDoubleBlended_C(v, v_first, v_count, src_width, 3, first, width, shift, dst);
  }
  int32_t j = 2 * start;
  ResizeRowHDoubleBlended_C(v, v_first, v_count, src_width, 3, first, j - first, shift, dst);
  const __m128i by = _mm_cvtsi32_si128(shift);
  const __m256i interleave =
      _mm256_setr_epi8(0, 1, 2, 8, 9, 10, 3, 4, 5, 11, 12, 13, -1, -1, -1, -1, 0, 1, 2, 8, 9, 10, 3,
                       4, 5, 11, 12, 13, -1, -1, -1, -1);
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
    0, 3,  1, 4,  2, 5,  0, 3,  1, 4,  2, 5,  3,  6,  4,  7,  5,  8,  3, 6,  4,  7,  5,  8,
    6, 9,  7, 10, 8, 11, 6, 9,  2, 5,  3, 6,  4,  7,  5,  8,  6,  9,  4, 7,  5,  8,  6,  9,
    7, 10, 8, 11, 9, 12, 7, 10, 8, 11, 9, 12, 10, 13, 11, 14, 5,  8,  3, 6,  4,  7,  5,  8,
    6, 9,  7, 10, 8, 11, 6, 9,  7, 10, 8, 11, 9,  12, 10, 13, 11, 14, 9, 12, 10, 13, 11, 14};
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
      ResizeRowDouble_C(row0, row1, src_width, channels, from, to - from, cy[r][0], cy[r][1], shift,
                        dst[r] + static_cast<int64_t>(from - first) * channels);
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
        _mm256_castsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + (32 * g) % 48))),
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
        sum[g] =
            _mm256_srl_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(paired[0][g], weights[r][0][g]),
                                              _mm256_maddubs_epi16(paired[1][g], weights[r][1][g])),
                             by);
      }
      uint8_t* out = dst[r] + 3 * static_cast<int64_t>(2 * m + 1 - first);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                          _mm256_permute4x64_epi64(_mm256_packus_epi16(sum[0], sum[1]), 0xD8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
                       _mm256_castsi256_si128(
                           _mm256_permute4x64_epi64(_mm256_packus_epi16(sum[2], sum[2]), 0x08)));
    }
  };
  int32_t m = m_first;
  for (; m <= m_last; m += 8) step(m);
  if (m - 8 < m_last) step(m_last);
  ends(2 * m_last + 17, end);
}

}  // namespace

void ResizeRowDouble_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                          int32_t channels, int32_t first, int32_t width, int16_t cy0, int16_t cy1,
                          int32_t shift, uint8_t* dst) {
  const int16_t cy[1][2] = {{cy0, cy1}};
  uint8_t* const out[1] = {dst};
  DoubleRows<1>(row0, row1, src_width, channels, first, width, cy, shift, out);
}

void ResizeRowsDouble_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                           int32_t channels, int32_t first, int32_t width, int16_t cy0, int16_t cy1,
                           int16_t cy0_next, int16_t cy1_next, int32_t shift, uint8_t* dst,
                           uint8_t* dst_next) {
  const int16_t cy[2][2] = {{cy0, cy1}, {cy0_next, cy1_next}};
  uint8_t* const out[2] = {dst, dst_next};
  DoubleRows<2>(row0, row1, src_width, channels, first, width, cy, shift, out);
}

}  // namespace pixelprep::detail
