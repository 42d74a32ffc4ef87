/*
 * Scalar code that resizes interleaved 8-bit pixels one row at a time. Horizontal rows turn source
 * bytes into weighted sums, using a table of offsets and weight pairs or a pattern that repeats
 * every two columns; vertical rows blend two such rows and shift the result down to bytes. Other
 * rows blend vertically first or do both passes at once. Nothing is kept between calls, so the
 * caller must pass a shift that matches the scale of both weight sets. Shifts truncate without
 * rounding, and the NEON rows finish their leftover columns here, so both must agree bit for bit.
 */
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "resize/resize_coeffs.h"
#include "resize/resize_row.h"

namespace pixelprep::detail {

// The tables are indexed from 0 but the coefficients come from the absolute column first + j, so a
// row can be filled in separate parts. Offsets count samples, not pixels: column 5 of a
// three-channel row gives 15.
void ResizeColumnsRow_C(float scale, int32_t src_width, int32_t channels, int32_t first,
                        int32_t width, int32_t* offsets, int16_t* weights) {
  for (int32_t j = 0; j < width; ++j) {
    const ColumnCoeff c = ResizeColumnCoeff(scale, first + j, src_width);
    offsets[j] = c.column * channels;
    weights[2 * j] = c.c0;
    // Taking the second weight as the complement makes each pair sum to exactly kResizeOne, so a
    // flat area keeps its value.
    weights[2 * j + 1] = static_cast<int16_t>(kResizeOne - c.c0);
  }
}

namespace {

// Column j weighs the pixel at offsets[j] and the next one with its pair,
// shifted: the horizontal pass over source bytes or blended samples.
template <typename In, typename Out>
void WeighColumnPairs(const In* src, const int32_t* offsets, const int16_t* weights, int32_t width,
                      int32_t channels, int32_t shift, Out* dst) {
  for (int32_t j = 0; j < width; ++j) {
    const In* p = src + offsets[j];
    const int32_t cx0 = weights[2 * j];
    const int32_t cx1 = weights[2 * j + 1];
    Out* out = dst + static_cast<int64_t>(j) * channels;
    for (int32_t k = 0; k < channels; ++k) {
      // The next pixel is read even when its weight is 0, so each offset must leave a whole pixel
      // after it in the row. With 3 channels and offset 6, channel 1 blends samples 7 and 10.
      out[k] = static_cast<Out>((p[k] * cx0 + p[k + channels] * cx1) >> shift);
    }
  }
}

}  // namespace

template <typename Sample>
void ResizeRowH_C(const uint8_t* src, int32_t /*src_bytes*/, const int32_t* offsets,
                  const int16_t* weights, int32_t width, int32_t channels, Sample* dst) {
  // A shift of 0 keeps the full sum for the vertical pass to divide. With int16_t samples the
  // weights must be small: a pair summing to 128 peaks at 255 * 128 = 32640, which still fits.
  WeighColumnPairs(src, offsets, weights, width, channels, 0, dst);
}
// The template body lives in this source file, so other files, such as the NEON rows, can link
// only to the sample types instantiated here.
template void ResizeRowH_C<int32_t>(const uint8_t*, int32_t, const int32_t*, const int16_t*,
                                    int32_t, int32_t, int32_t*);
template void ResizeRowH_C<int16_t>(const uint8_t*, int32_t, const int32_t*, const int16_t*,
                                    int32_t, int32_t, int16_t*);

// Sums pixels 2j and 2j + 1 without halving, so samples reach 510 and the vertical shift must take
// out the extra factor of 2. The source must hold 2 * width pixels.
void ResizeRowHalf_C(const uint8_t* src, int32_t width, int32_t channels, int16_t* dst) {
  for (int32_t j = 0; j < width; ++j) {
    const uint8_t* p = src + 2 * static_cast<int64_t>(j) * channels;
    int16_t* out = dst + static_cast<int64_t>(j) * channels;
    for (int32_t k = 0; k < channels; ++k) {
      out[k] = static_cast<int16_t>(p[k] + p[k + channels]);
    }
  }
}

namespace {

// Column j of a pattern: the offset of its first pixel in a row, and its
// weights in units of 512 (cx1 of 0 for a column that takes one pixel alone).
struct PatternColumn {
  int64_t offset;
  int32_t cx1;

  // Here j is the absolute output column, since its parity selects the weight. The pixel is
  // clamped to at most src_width - 2 because Sample also reads the pixel after it; src_width must
  // be at least 2, or the clamp has its bounds reversed. A first pixel of -1 becomes pixel 0 with
  // weights 4 and 0.
  PatternColumn(const ColumnPairPattern& pattern, int32_t src_width, int32_t channels, int32_t j) {
    const int32_t last = src_width - 2;
    const int32_t pixel = PatternFirstPixel(pattern, j);
    const bool alone = pixel < 0 || pixel >= last;
    offset = static_cast<int64_t>(std::clamp(pixel, 0, last)) * channels;
    cx1 = alone ? 0 : pattern.cx1[j % 2];
  }
  // The narrow horizontal sample of channel k of row r.
  int32_t Sample(const uint8_t* r, int32_t channels, int32_t k) const {
    // The weights sum to 4, so the sample is four times a pixel value: 100 and 200 with cx1 of 1
    // give 300 + 200 = 500, or 4 * 125. The peak of 1020 fits the int16_t that PatternRow stores.
    return (4 - cx1) * r[offset + k] + cx1 * r[offset + channels + k];
  }
};

// Columns are computed at their absolute index but written from the start of dst, so a caller can
// ask for any stretch of the row and get the same samples as in a whole one.
void PatternRow(const ColumnPairPattern& pattern, const uint8_t* src, int32_t src_width,
                int32_t channels, int32_t first, int32_t width, int16_t* dst) {
  for (int32_t j = first; j < first + width; ++j) {
    const PatternColumn c(pattern, src_width, channels, j);
    int16_t* out = dst + static_cast<int64_t>(j - first) * channels;
    for (int32_t k = 0; k < channels; ++k) {
      out[k] = static_cast<int16_t>(c.Sample(src, channels, k));
    }
  }
}

// Both passes of a pattern's columns first .. first + width - 1 from two
// source rows, through row weights divided by their power of two, shifted by
// `shift`. Channels is a constant where the caller knows it (3: the ends of
// the three-channel SIMD rows), so that each column's samples unroll.
template <typename Channels>
void FusedPatternRow(const ColumnPairPattern& pattern, const uint8_t* row0, const uint8_t* row1,
                     int32_t src_width, Channels channels, int32_t first, int32_t width,
                     int16_t cy0, int16_t cy1, int32_t shift, uint8_t* dst) {
  for (int32_t j = first; j < first + width; ++j) {
    const PatternColumn c(pattern, src_width, channels, j);
    uint8_t* out = dst + static_cast<int64_t>(j - first) * channels;
    for (int32_t k = 0; k < channels; ++k) {
      // Both passes stay in 32 bits and are truncated once. The shift has to remove the 4 of the
      // samples as well as the row weights' sum: with row weights summing to 4 and a shift of 4,
      // white gives 1020 * 4 >> 4 = 255.
      const int32_t sum = c.Sample(row0, channels, k) * cy0 + c.Sample(row1, channels, k) * cy1;
      out[k] = static_cast<uint8_t>(sum >> shift);
    }
  }
}

}  // namespace

void ResizeRowHDouble_C(const uint8_t* src, int32_t src_width, int32_t channels, int32_t first,
                        int32_t width, int16_t* dst) {
  PatternRow(kDoubleColumns, src, src_width, channels, first, width, dst);
}

void ResizeRowHThreeHalves_C(const uint8_t* src, int32_t src_width, int32_t channels, int32_t first,
                             int32_t width, int16_t* dst) {
  PatternRow(kThreeHalvesColumns, src, src_width, channels, first, width, dst);
}

void ResizeRowHThreeHalvesFused_C(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                                  int32_t channels, int32_t first, int32_t width, int16_t cy0,
                                  int16_t cy1, int32_t shift, uint8_t* dst) {
  FusedPatternRow(kThreeHalvesColumns, row0, row1, src_width, channels, first, width, cy0, cy1,
                  shift, dst);
}

void ResizeRowBox_C(const uint8_t* row0, const uint8_t* row1, int32_t width, int32_t channels,
                    uint8_t* dst) {
  // Halving in both directions is the stepped box with neighbouring 2 x 2 blocks, so the step is
  // two pixels.
  ResizeRowBoxStep_C(row0, row1, 2 * width * channels, 2 * channels, width, channels, dst);
}

// Averages a 2 x 2 block of pixels for each column, with blocks starting `step` bytes apart.
void ResizeRowBoxStep_C(const uint8_t* row0, const uint8_t* row1, int32_t /*row_bytes*/,
                        int32_t step, int32_t width, int32_t channels, uint8_t* dst) {
  for (int32_t j = 0; j < width; ++j) {
    const int64_t n = static_cast<int64_t>(j) * step;
    uint8_t* out = dst + static_cast<int64_t>(j) * channels;
    for (int32_t k = 0; k < channels; ++k) {
      // The sum of four bytes is at most 1020, so the result fits a byte; the fraction is dropped,
      // and 1, 2, 2, 2 gives 7 >> 2 = 1.
      out[k] = static_cast<uint8_t>(
          (row0[n + k] + row0[n + k + channels] + row1[n + k] + row1[n + k + channels]) >> 2);
    }
  }
}

// Each column takes a single pixel from each row, so there is no horizontal weight and nothing is
// read past the pixel at the offset.
void ResizeRowGatherV_C(const uint8_t* row0, const uint8_t* row1, int32_t /*row_bytes*/,
                        const int32_t* offsets, int32_t width, int32_t channels, int16_t cy0,
                        int16_t cy1, uint8_t* dst) {
  for (int32_t j = 0; j < width; ++j) {
    const uint8_t* a = row0 + offsets[j];
    const uint8_t* b = row1 + offsets[j];
    uint8_t* out = dst + static_cast<int64_t>(j) * channels;
    for (int32_t k = 0; k < channels; ++k) {
      // The fixed shift expects row weights that sum to 2048: 100 and 101 at 1024 each give 205824
      // >> 11 = 100.
      out[k] = static_cast<uint8_t>((a[k] * cy0 + b[k] * cy1) >> 11);
    }
  }
}

// The same blend as ResizeRowGatherV_C for bytes taken in order; count is in bytes, so channels do
// not matter.
void ResizeRowVSourceBytes_C(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                             int32_t count, uint8_t* dst) {
  for (int32_t n = 0; n < count; ++n) {
    dst[n] = static_cast<uint8_t>((row0[n] * cy0 + row1[n] * cy1) >> 11);
  }
}

void ResizeRowGather_C(const uint8_t* row, int32_t /*row_bytes*/, const int32_t* offsets,
                       int32_t width, int32_t channels, uint8_t* dst) {
  for (int32_t j = 0; j < width; ++j) {
    std::memcpy(dst + static_cast<int64_t>(j) * channels, row + offsets[j],
                static_cast<size_t>(channels));
  }
}

// Lets a row function that wants an offset table serve evenly spaced columns, building the table
// on the stack in pieces. A width of 150 makes calls of 64, 64 and 22 columns.
void GatherVByTableChunks(ResizeRowGatherVFn row, const uint8_t* row0, const uint8_t* row1,
                          int32_t row_bytes, int32_t offset, int32_t step, int32_t width,
                          int32_t channels, int16_t cy0, int16_t cy1, uint8_t* dst) {
  constexpr int32_t kChunk = 64;
  int32_t offsets[kChunk];
  for (int32_t j = 0; j < width; j += kChunk) {
    const int32_t n = std::min(kChunk, width - j);
    // Offsets stay relative to the start of the source rows in each chunk, so row0, row1 and
    // row_bytes pass through unchanged and only dst advances.
    for (int32_t c = 0; c < n; ++c) offsets[c] = offset + (j + c) * step;
    row(row0, row1, row_bytes, offsets, n, channels, cy0, cy1,
        dst + static_cast<int64_t>(j) * channels);
  }
}

void ResizeRowGatherVStep_C(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                            int32_t offset, int32_t step, int32_t width, int32_t channels,
                            int16_t cy0, int16_t cy1, uint8_t* dst) {
  GatherVByTableChunks(ResizeRowGatherV_C, row0, row1, row_bytes, offset, step, width, channels,
                       cy0, cy1, dst);
}

void ResizeRowFused_C(const uint8_t* row0, const uint8_t* row1, int32_t /*row_bytes*/,
                      const int32_t* offsets, const int16_t* weights, int32_t width,
                      int32_t channels, int16_t cy0, int16_t cy1, uint8_t* dst) {
  for (int32_t j = 0; j < width; ++j) {
    const uint8_t* a = row0 + offsets[j];
    const uint8_t* b = row1 + offsets[j];
    const int32_t cx0 = weights[2 * j];
    const int32_t cx1 = weights[2 * j + 1];
    uint8_t* out = dst + static_cast<int64_t>(j) * channels;
    for (int32_t k = 0; k < channels; ++k) {
      const int32_t h0 = a[k] * cx0 + a[k + channels] * cx1;
      const int32_t h1 = b[k] * cx0 + b[k + channels] * cx1;
      // Nothing is shifted between the passes, so the bytes equal those of ResizeRowH_C with
      // int32_t samples followed by ResizeRowV_C. If both weight pairs sum to 2048, the peak is
      // 255 * 2048 * 2048 = 1069547520, which fits 32 bits.
      out[k] = static_cast<uint8_t>((h0 * cy0 + h1 * cy1) >> kResizeShift);
    }
  }
}

void ResizeRowV_C(const int32_t* h0, const int32_t* h1, int16_t cy0, int16_t cy1, int32_t count,
                  uint8_t* dst) {
  for (int32_t n = 0; n < count; ++n) {
    dst[n] = static_cast<uint8_t>((h0[n] * cy0 + h1[n] * cy1) >> kResizeShift);
  }
}

// The shift is a parameter because narrow samples come in different scales. Sums from
// ResizeRowHalf_C carry a factor of 2, so row weights summing to 4 need a shift of 3: 510 * 4 >> 3
// = 255.
void ResizeRowVNarrow_C(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                        int32_t shift, int32_t count, uint8_t* dst) {
  for (int32_t n = 0; n < count; ++n) {
    dst[n] = static_cast<uint8_t>((h0[n] * cy0 + h1[n] * cy1) >> shift);
  }
}

// First half of the vertical-first order: the blend is left unshifted for ResizeRowHBlended_C, and
// count must cover the pixel after the last offset too.
void ResizeRowVSource_C(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                        int32_t count, int32_t* dst) {
  for (int32_t n = 0; n < count; ++n) dst[n] = row0[n] * cy0 + row1[n] * cy1;
}

void ResizeRowHBlended_C(const int32_t* v, int32_t /*v_count*/, const int32_t* offsets,
                         const int16_t* weights, int32_t width, int32_t channels, int32_t shift,
                         uint8_t* dst) {
  WeighColumnPairs(v, offsets, weights, width, channels, shift, dst);
}

void ResizeRowVSource16_C(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                          int32_t count, int16_t* dst) {
  for (int32_t n = 0; n < count; ++n) {
    // The weights must be small enough for 16 bits; at a sum of 64 the peak is 255 * 64 = 16320.
    dst[n] = static_cast<int16_t>(row0[n] * cy0 + row1[n] * cy1);
  }
}

namespace {

// Channels is a constant where the caller knows it (3: the tails of the
// three-channel SIMD row), so that each column's samples unroll.
template <typename Channels>
void DoubleBlendedColumns(const int16_t* v, int32_t v_first, int32_t src_width, Channels channels,
                          int32_t first, int32_t width, int32_t shift, uint8_t* dst) {
  const int32_t last = src_width - 2;
  for (int32_t j = first; j < first + width; ++j) {
    const int32_t pixel = PatternFirstPixel(kDoubleColumns, j);
    const bool alone = pixel < 0 || pixel >= last;
    const int32_t cx1 = kDoubleColumns.cx1[j % 2];
    // The blended row begins at source pixel v_first, not at pixel 0, so that start is subtracted
    // after clamping. With v_first 10 and 3 channels, pixel 12 is at sample 6.
    const int16_t* p = v + static_cast<int64_t>(std::clamp(pixel, 0, last) - v_first) * channels;
    uint8_t* out = dst + static_cast<int64_t>(j - first) * channels;
    for (int32_t k = 0; k < channels; ++k) {
      // A column that stands alone is still multiplied by 4, so that one shift suits all columns,
      // and its neighbour is not read.
      const int32_t sum = alone ? 4 * p[k] : (4 - cx1) * p[k] + cx1 * p[k + channels];
      out[k] = static_cast<uint8_t>(sum >> shift);
    }
  }
}

}  // namespace

void ResizeRowHDoubleBlended_C(const int16_t* v, int32_t v_first, int32_t, int32_t src_width,
                               int32_t channels, int32_t first, int32_t width, int32_t shift,
                               uint8_t* dst) {
  if (channels == 3) {
    // The constant converts to int32_t wherever a count is used, so both calls run the same
    // arithmetic and differ only in the loop bound known at compile time.
    return DoubleBlendedColumns(v, v_first, src_width, std::integral_constant<int32_t, 3>(), first,
                                width, shift, dst);
  }
  DoubleBlendedColumns(v, v_first, src_width, channels, first, width, shift, dst);
}

void ResizeRowDouble_C(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                       int32_t channels, int32_t first, int32_t width, int16_t cy0, int16_t cy1,
                       int32_t shift, uint8_t* dst) {
  if (channels == 3) {
    return FusedPatternRow(kDoubleColumns, row0, row1, src_width,
                           std::integral_constant<int32_t, 3>(), first, width, cy0, cy1, shift,
                           dst);
  }
  FusedPatternRow(kDoubleColumns, row0, row1, src_width, channels, first, width, cy0, cy1, shift,
                  dst);
}

// Two output rows that fall between the same two source rows, differing only in their row weights.
// The first is written before the second reads the sources, so dst must not overlap them.
void ResizeRowsDouble_C(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                        int32_t channels, int32_t first, int32_t width, int16_t cy0, int16_t cy1,
                        int16_t cy0_next, int16_t cy1_next, int32_t shift, uint8_t* dst,
                        uint8_t* dst_next) {
  ResizeRowDouble_C(row0, row1, src_width, channels, first, width, cy0, cy1, shift, dst);
  ResizeRowDouble_C(row0, row1, src_width, channels, first, width, cy0_next, cy1_next, shift,
                    dst_next);
}

void ResizeRowCopy_C(const uint8_t* src, size_t bytes, uint8_t* dst) {
  std::memcpy(dst, src, bytes);
}

}  // namespace pixelprep::detail
