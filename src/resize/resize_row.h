// Row kernels of the separable bilinear resize: their types and the rows of
// every instruction set. The table that chooses among them is
// resize_kernels.h.
//
// The four-product sum of a destination sample equals, in exact integer
// arithmetic, a horizontal pass over each of the two source rows,
//   h(r, j) = P(r, sx) * cx0 + P(r, sx + 1) * cx1   (at most 255 * 2048),
// followed by a vertical blend (h(sy, j) * cy0 + h(sy + 1, j) * cy1) >> 22.
// Every value is non-negative and below 2^31, so the split changes no byte.
//
// When every column weight of a call is a multiple of 2^t with t >= 4 (exact
// ratios such as 2:1, 3:1 or 1:2 give t of 9 to 11), the weights are divided
// by 2^t, h shrinks by the same factor below 2^15, and the rows are kept as
// 16-bit "narrow" samples blended with shift 22 - t: the same bytes with half
// the memory and 16-bit multiply-adds.
#ifndef PIXELPREP_SRC_RESIZE_RESIZE_ROW_H_
#define PIXELPREP_SRC_RESIZE_RESIZE_ROW_H_

#include <cstddef>
#include <cstdint>

namespace pixelprep::detail {

// Column table of one call: for destination column j, offsets[j] is the byte
// offset of its first source pixel in a row and weights[2j], weights[2j + 1]
// are cx0, cx1. The second pixel is the next one, at offsets[j] + channels.
// Fills `width` entries starting at destination column `first`.
using ResizeColumnsRowFn = void (*)(float scale, int32_t src_width, int32_t channels, int32_t first,
                                    int32_t width, int32_t* offsets, int16_t* weights);

// Horizontal pass of one source row of src_bytes bytes into width * channels
// samples at dst (int32_t, or int16_t for narrow rows). Never reads outside
// the row.
template <typename Sample>
using ResizeRowHFn = void (*)(const uint8_t* src, int32_t src_bytes, const int32_t* offsets,
                              const int16_t* weights, int32_t width, int32_t channels, Sample* dst);

// Vertical blend of count samples of two rows into bytes:
// (h0 * cy0 + h1 * cy1) >> 22.
using ResizeRowVFn = void (*)(const int32_t* h0, const int32_t* h1, int16_t cy0, int16_t cy1,
                              int32_t count, uint8_t* dst);
// The same for narrow rows, shifted by `shift`.
using ResizeRowVNarrowFn = void (*)(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                                    int32_t shift, int32_t count, uint8_t* dst);
// A narrow row's blend may also run in 16-bit lanes where every product and
// sum stays below 2^16: the row weights divided by their own power of two
// 2^s (as the columns' by 2^t), and t + s >= 14. The scalar row is
// ResizeRowVNarrow_C.

// Horizontal pass of the leading columns of an exact 2:1 ratio, where column
// j blends source pixels 2j and 2j + 1 with equal weights: narrow samples
// dst[j * channels + k] = src[2j * channels + k] + src[(2j + 1) * channels + k]
// for j < width (the weights 1024 divided by 2^10).
using ResizeRowHalfFn = void (*)(const uint8_t* src, int32_t width, int32_t channels, int16_t* dst);

// The leading columns of a row at exact 2:1 on both axes, where every weight
// of a sample is 2^20: dst[j * channels + k] is the sum of the four pixels
// 2j and 2j + 1 of row0 and row1, channel k, shifted right by 2.
using ResizeRowBoxFn = void (*)(const uint8_t* row0, const uint8_t* row1, int32_t width,
                                int32_t channels, uint8_t* dst);

// The same at any even integer ratio on both axes, whose columns blend two
// pixels with equal weights and whose rows blend two rows so: column j
// reads the two pixels from byte j * step of row0 and row1 (row_bytes each,
// which the reads stay inside).
using ResizeRowBoxStepFn = void (*)(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                                    int32_t step, int32_t width, int32_t channels, uint8_t* dst);

// Exact column ratios whose weights are all multiples of 512 in a pattern
// that repeats every two columns: the 2x upscale (destination width
// 2 * src_width, positions j / 2 - 1/4) and 3:2 (2 * src_width = 3 * width,
// positions 3j / 2 + 1/4). Column 2m + p (parity p) blends pixel
// pixels_per_pair * m + first_pixel[p] with weight 4 - cx1[p] and the next
// one with cx1[p], in units of 512; a first pixel left of 0 takes pixel 0
// alone and one at src_width - 2 or beyond takes that pixel alone (weight 4).
struct ColumnPairPattern {
  int32_t pixels_per_pair;
  int32_t first_pixel[2];
  int32_t cx1[2];
};
inline constexpr ColumnPairPattern kDoubleColumns{1, {-1, 0}, {3, 1}};
inline constexpr ColumnPairPattern kThreeHalvesColumns{3, {0, 1}, {1, 3}};

// The narrow horizontal pass (samples divided by 512) of such a ratio
// without a table, for a source of 3 or more columns: columns first ..
// first + width - 1.
using ResizeRowHPatternFn = void (*)(const uint8_t* src, int32_t src_width, int32_t channels,
                                     int32_t first, int32_t width, int16_t* dst);

// Both passes of a row at such a ratio for row weights that are multiples of
// 2^s with s >= 5, divided by it (cy0 + cy1 = 2^(11 - s) <= 64): the narrow
// horizontal samples h of the two source rows, then
// dst = (h(row0) * cy0 + h(row1) * cy1) >> shift (13 - s), every sum below
// 2^16. Columns first .. first + width - 1.
using ResizeRowHPatternFusedFn = void (*)(const uint8_t* row0, const uint8_t* row1,
                                          int32_t src_width, int32_t channels, int32_t first,
                                          int32_t width, int16_t cy0, int16_t cy1, int32_t shift,
                                          uint8_t* dst);

// Rows blended vertically first in 16 bits, for row weights that are
// multiples of 2^s with s >= 5, divided by it (cy0 + cy1 = 2^(11 - s) <= 64):
// dst[n] = row0[n] * cy0 + row1[n] * cy1 < 2^15 for n < count.
using ResizeRowVSource16Fn = void (*)(const uint8_t* row0, const uint8_t* row1, int16_t cy0,
                                      int16_t cy1, int32_t count, int16_t* dst);

// The 2x column pattern (kDoubleColumns) over such a blend, to bytes:
// columns first .. first + width - 1, whose pixels are read from v, which
// holds the v_count blended samples of source pixels v_first onwards. Each
// sum of two samples by weights in units of 512 is below 2^16 and shifted
// right by `shift` (13 - s).
using ResizeRowHPatternBlendedFn = void (*)(const int16_t* v, int32_t v_first, int32_t v_count,
                                            int32_t src_width, int32_t channels, int32_t first,
                                            int32_t width, int32_t shift, uint8_t* dst);

// Both passes of a destination row at the 2x column ratio at once, straight
// from its two source rows of src_width >= 2 pixels: columns first ..
// first + width - 1 of kDoubleColumns, each h(r) = (4 - cx1) * r[pixel] + cx1 *
// r[pixel + 1] per channel (at most 1020), then
// dst = (h(row0) * cy0 + h(row1) * cy1) >> shift. The row weights are
// multiples of 2^s with s >= 6, divided by it (cy0 + cy1 = 2^(11 - s) <= 32),
// and shift is 13 - s, so every sum is below 2^15 and the products of pixels
// by the weights of both passes, (4 - cx1) * cy and cx1 * cy, fit in a byte.
using ResizeRowDoubleFn = void (*)(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                                   int32_t channels, int32_t first, int32_t width, int16_t cy0,
                                   int16_t cy1, int32_t shift, uint8_t* dst);
// Two such destination rows of the same two source rows, the second with
// weights cy0_next, cy1_next, into dst_next.
using ResizeRowsDoubleFn = void (*)(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                                    int32_t channels, int32_t first, int32_t width, int16_t cy0,
                                    int16_t cy1, int16_t cy0_next, int16_t cy1_next, int32_t shift,
                                    uint8_t* dst, uint8_t* dst_next);

// The first pixel of column j of a pattern, before the clamps.
inline int32_t PatternFirstPixel(const ColumnPairPattern& c, int32_t j) {
  return c.pixels_per_pair * (j / 2) + c.first_pixel[j % 2];
}

// A destination row whose every column takes one source pixel (all cx1 are
// 0, so h = 2048 * P), blended vertically straight from the two source rows
// of row_bytes bytes: dst[j * channels + k] =
// (row0[offsets[j] + k] * cy0 + row1[offsets[j] + k] * cy1) >> 11.
using ResizeRowGatherVFn = void (*)(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                                    const int32_t* offsets, int32_t width, int32_t channels,
                                    int16_t cy0, int16_t cy1, uint8_t* dst);

// The columns of such a row that read the source's own columns (scale 1):
// count samples of the two source rows blended to bytes,
// dst[n] = (row0[n] * cy0 + row1[n] * cy1) >> 11, where cy0 + cy1 = 2048.
using ResizeRowVSourceBytesFn = void (*)(const uint8_t* row0, const uint8_t* row1, int16_t cy0,
                                         int16_t cy1, int32_t count, uint8_t* dst);

// A destination row that takes one source row of row_bytes bytes with full
// weight through a table of full weights (all cx1 are 0): a copy of pixels,
// dst[j * channels + k] = row[offsets[j] + k].
using ResizeRowGatherFn = void (*)(const uint8_t* row, int32_t row_bytes, const int32_t* offsets,
                                   int32_t width, int32_t channels, uint8_t* dst);

// The same where the offsets step evenly (an integer column ratio, or one
// clamped pixel for step 0), without a table: column j reads at
// offset + j * step, which stays at most row_bytes - channels.
using ResizeRowGatherVStepFn = void (*)(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                                        int32_t offset, int32_t step, int32_t width,
                                        int32_t channels, int16_t cy0, int16_t cy1, uint8_t* dst);

// Such a row in chunks of stacked offsets, each through the table row
// `row` (the scalar row: any set's row without a stepped one of its own).
void GatherVByTableChunks(ResizeRowGatherVFn row, const uint8_t* row0, const uint8_t* row1,
                          int32_t row_bytes, int32_t offset, int32_t step, int32_t width,
                          int32_t channels, int16_t cy0, int16_t cy1, uint8_t* dst);

// Both passes of a destination row at once, straight from its two source
// rows of row_bytes bytes through a table of full weights: dst[j * channels
// + k] = (h(row0) * cy0 + h(row1) * cy1) >> 22 with h(r) = r[offsets[j] + k]
// * cx0 + r[offsets[j] + channels + k] * cx1, the four-product sum.
using ResizeRowFusedFn = void (*)(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                                  const int32_t* offsets, const int16_t* weights, int32_t width,
                                  int32_t channels, int16_t cy0, int16_t cy1, uint8_t* dst);

// The two passes of a row blended vertically first, for rows whose columns
// read fewer source samples than the row holds (upscales): the vertical pass
// over the source samples, dst[n] = row0[n] * cy0 + row1[n] * cy1 (at most
// 255 * 2048), then the horizontal pass over those samples v into bytes,
// dst[j * channels + k] =
// (v[offsets[j] + k] * cx0 + v[offsets[j] + channels + k] * cx1) >> shift.
// In exact integer arithmetic this is the four-product sum again, so the
// order of the passes changes no byte. Never reads past v_count samples.
using ResizeRowVSourceFn = void (*)(const uint8_t* row0, const uint8_t* row1, int16_t cy0,
                                    int16_t cy1, int32_t count, int32_t* dst);
using ResizeRowHBlendedFn = void (*)(const int32_t* v, int32_t v_count, const int32_t* offsets,
                                     const int16_t* weights, int32_t width, int32_t channels,
                                     int32_t shift, uint8_t* dst);

// A source row's first `bytes` bytes copied to dst, for the rows at scale 1
// that are copied one at a time. The two do not overlap.
using ResizeRowCopyFn = void (*)(const uint8_t* src, size_t bytes, uint8_t* dst);

// The scalar rows: the meaning of every kernel, and the tails of the SIMD
// ones.
void ResizeColumnsRow_C(float scale, int32_t src_width, int32_t channels, int32_t first,
                        int32_t width, int32_t* offsets, int16_t* weights);
template <typename Sample>
void ResizeRowH_C(const uint8_t* src, int32_t src_bytes, const int32_t* offsets,
                  const int16_t* weights, int32_t width, int32_t channels, Sample* dst);
void ResizeRowHalf_C(const uint8_t* src, int32_t width, int32_t channels, int16_t* dst);
void ResizeRowHDouble_C(const uint8_t* src, int32_t src_width, int32_t channels, int32_t first,
                        int32_t width, int16_t* dst);
void ResizeRowHThreeHalves_C(const uint8_t* src, int32_t src_width, int32_t channels, int32_t first,
                             int32_t width, int16_t* dst);
void ResizeRowHThreeHalvesFused_C(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                                  int32_t channels, int32_t first, int32_t width, int16_t cy0,
                                  int16_t cy1, int32_t shift, uint8_t* dst);
void ResizeRowBox_C(const uint8_t* row0, const uint8_t* row1, int32_t width, int32_t channels,
                    uint8_t* dst);
void ResizeRowBoxStep_C(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes, int32_t step,
                        int32_t width, int32_t channels, uint8_t* dst);
void ResizeRowVSource16_C(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                          int32_t count, int16_t* dst);
void ResizeRowHDoubleBlended_C(const int16_t* v, int32_t v_first, int32_t v_count,
                               int32_t src_width, int32_t channels, int32_t first, int32_t width,
                               int32_t shift, uint8_t* dst);
void ResizeRowDouble_C(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                       int32_t channels, int32_t first, int32_t width, int16_t cy0, int16_t cy1,
                       int32_t shift, uint8_t* dst);
void ResizeRowsDouble_C(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                        int32_t channels, int32_t first, int32_t width, int16_t cy0, int16_t cy1,
                        int16_t cy0_next, int16_t cy1_next, int32_t shift, uint8_t* dst,
                        uint8_t* dst_next);
void ResizeRowGatherV_C(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                        const int32_t* offsets, int32_t width, int32_t channels, int16_t cy0,
                        int16_t cy1, uint8_t* dst);
void ResizeRowVSourceBytes_C(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                             int32_t count, uint8_t* dst);
void ResizeRowGather_C(const uint8_t* row, int32_t row_bytes, const int32_t* offsets, int32_t width,
                       int32_t channels, uint8_t* dst);
void ResizeRowGatherVStep_C(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                            int32_t offset, int32_t step, int32_t width, int32_t channels,
                            int16_t cy0, int16_t cy1, uint8_t* dst);
void ResizeRowFused_C(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                      const int32_t* offsets, const int16_t* weights, int32_t width,
                      int32_t channels, int16_t cy0, int16_t cy1, uint8_t* dst);
void ResizeRowV_C(const int32_t* h0, const int32_t* h1, int16_t cy0, int16_t cy1, int32_t count,
                  uint8_t* dst);
void ResizeRowVNarrow_C(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                        int32_t shift, int32_t count, uint8_t* dst);
void ResizeRowVSource_C(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                        int32_t count, int32_t* dst);
void ResizeRowHBlended_C(const int32_t* v, int32_t v_count, const int32_t* offsets,
                         const int16_t* weights, int32_t width, int32_t channels, int32_t shift,
                         uint8_t* dst);
void ResizeRowCopy_C(const uint8_t* src, size_t bytes, uint8_t* dst);

// The SIMD rows, each giving the bytes of its _C twin on every input: the
// SSE2 ones (the x86-64 baseline) and the AVX2 ones, the only code built for
// AVX2. Rows declared with the macro take either sample type: Sample is
// int32_t, or int16_t for narrow rows.
#define PIXELPREP_DECLARE_RESIZE_ROW_H(name)                                                       \
  template <typename Sample>                                                                       \
  void name(const uint8_t* src, int32_t src_bytes, const int32_t* offsets, const int16_t* weights, \
            int32_t width, int32_t channels, Sample* dst)

void ResizeColumnsRow_SSE2(float scale, int32_t src_width, int32_t channels, int32_t first,
                           int32_t width, int32_t* offsets, int16_t* weights);
PIXELPREP_DECLARE_RESIZE_ROW_H(ResizeRowH1_SSE2);
PIXELPREP_DECLARE_RESIZE_ROW_H(ResizeRowH3_SSE2);
PIXELPREP_DECLARE_RESIZE_ROW_H(ResizeRowH4_SSE2);
void ResizeRowHalf_SSE2(const uint8_t* src, int32_t width, int32_t channels, int16_t* dst);
void ResizeRowBox_SSE2(const uint8_t* row0, const uint8_t* row1, int32_t width, int32_t channels,
                       uint8_t* dst);
void ResizeRowVSourceBytes_SSE2(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                                int32_t count, uint8_t* dst);
void ResizeRowBoxStep_SSE2(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                           int32_t step, int32_t width, int32_t channels, uint8_t* dst);
// Pixels by moves of 4 or 8 bytes, for up to eight channels.
void ResizeRowGather_SSE2(const uint8_t* row, int32_t row_bytes, const int32_t* offsets,
                          int32_t width, int32_t channels, uint8_t* dst);
void ResizeRowGatherV_SSE2(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                           const int32_t* offsets, int32_t width, int32_t channels, int16_t cy0,
                           int16_t cy1, uint8_t* dst);
void ResizeRowV_SSE2(const int32_t* h0, const int32_t* h1, int16_t cy0, int16_t cy1, int32_t count,
                     uint8_t* dst);
void ResizeRowVNarrow_SSE2(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                           int32_t shift, int32_t count, uint8_t* dst);
void ResizeRowVNarrow16_SSE2(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                             int32_t shift, int32_t count, uint8_t* dst);
void ResizeRowVSource_SSE2(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                           int32_t count, int32_t* dst);
void ResizeRowHBlended_SSE2(const int32_t* v, int32_t v_count, const int32_t* offsets,
                            const int16_t* weights, int32_t width, int32_t channels, int32_t shift,
                            uint8_t* dst);
// Three channels; other channel counts take the scalar row.
void ResizeRowDouble_SSE2(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                          int32_t channels, int32_t first, int32_t width, int16_t cy0, int16_t cy1,
                          int32_t shift, uint8_t* dst);

void ResizeColumnsRow_AVX2(float scale, int32_t src_width, int32_t channels, int32_t first,
                           int32_t width, int32_t* offsets, int16_t* weights);
PIXELPREP_DECLARE_RESIZE_ROW_H(ResizeRowH1_AVX2);
PIXELPREP_DECLARE_RESIZE_ROW_H(ResizeRowH3_AVX2);
PIXELPREP_DECLARE_RESIZE_ROW_H(ResizeRowH4_AVX2);
void ResizeRowGatherV_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                           const int32_t* offsets, int32_t width, int32_t channels, int16_t cy0,
                           int16_t cy1, uint8_t* dst);
void ResizeRowFused_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                         const int32_t* offsets, const int16_t* weights, int32_t width,
                         int32_t channels, int16_t cy0, int16_t cy1, uint8_t* dst);
// Three channels, narrow weights of at most 127 each (t >= 5).
void ResizeRowH3ByteWeights_AVX2(const uint8_t* src, int32_t src_bytes, const int32_t* offsets,
                                 const int16_t* weights, int32_t width, int32_t channels,
                                 int16_t* dst);
void ResizeRowHalf_AVX2(const uint8_t* src, int32_t width, int32_t channels, int16_t* dst);
// Three channels; other channel counts take the scalar row.
void ResizeRowH3Double_AVX2(const uint8_t* src, int32_t src_width, int32_t channels, int32_t first,
                            int32_t width, int16_t* dst);
void ResizeRowH3ThreeHalves_AVX2(const uint8_t* src, int32_t src_width, int32_t channels,
                                 int32_t first, int32_t width, int16_t* dst);
// Three channels; other channel counts take the scalar row.
void ResizeRowH3ThreeHalvesFused_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                                      int32_t channels, int32_t first, int32_t width, int16_t cy0,
                                      int16_t cy1, int32_t shift, uint8_t* dst);
void ResizeRowBox_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t width, int32_t channels,
                       uint8_t* dst);
void ResizeRowV_AVX2(const int32_t* h0, const int32_t* h1, int16_t cy0, int16_t cy1, int32_t count,
                     uint8_t* dst);
void ResizeRowVNarrow_AVX2(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                           int32_t shift, int32_t count, uint8_t* dst);
void ResizeRowVNarrow16_AVX2(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                             int32_t shift, int32_t count, uint8_t* dst);
void ResizeRowHBlended_AVX2(const int32_t* v, int32_t v_count, const int32_t* offsets,
                            const int16_t* weights, int32_t width, int32_t channels, int32_t shift,
                            uint8_t* dst);
// Three or four channels; others through the table row in chunks.
void ResizeRowGatherVStep_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                               int32_t offset, int32_t step, int32_t width, int32_t channels,
                               int16_t cy0, int16_t cy1, uint8_t* dst);
void ResizeRowBoxStep_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes,
                           int32_t step, int32_t width, int32_t channels, uint8_t* dst);
void ResizeRowVSourceBytes_AVX2(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                                int32_t count, uint8_t* dst);
void ResizeRowVSource16_AVX2(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                             int32_t count, int16_t* dst);
// Three channels; other channel counts take the scalar row.
void ResizeRowH3DoubleBlended_AVX2(const int16_t* v, int32_t v_first, int32_t v_count,
                                   int32_t src_width, int32_t channels, int32_t first,
                                   int32_t width, int32_t shift, uint8_t* dst);
// Three channels; other channel counts take the scalar row.
void ResizeRowDouble_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                          int32_t channels, int32_t first, int32_t width, int16_t cy0, int16_t cy1,
                          int32_t shift, uint8_t* dst);
void ResizeRowsDouble_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t src_width,
                           int32_t channels, int32_t first, int32_t width, int16_t cy0, int16_t cy1,
                           int16_t cy0_next, int16_t cy1_next, int32_t shift, uint8_t* dst,
                           uint8_t* dst_next);
void ResizeRowCopy_AVX2(const uint8_t* src, size_t bytes, uint8_t* dst);

// The NEON rows (aarch64). The horizontal row takes three or four channels.
PIXELPREP_DECLARE_RESIZE_ROW_H(ResizeRowH34_NEON);
void ResizeRowHalf_NEON(const uint8_t* src, int32_t width, int32_t channels, int16_t* dst);
void ResizeRowBox_NEON(const uint8_t* row0, const uint8_t* row1, int32_t width, int32_t channels,
                       uint8_t* dst);
void ResizeRowV_NEON(const int32_t* h0, const int32_t* h1, int16_t cy0, int16_t cy1, int32_t count,
                     uint8_t* dst);
void ResizeRowVNarrow_NEON(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                           int32_t shift, int32_t count, uint8_t* dst);
void ResizeRowVNarrow16_NEON(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                             int32_t shift, int32_t count, uint8_t* dst);
void ResizeRowVSource_NEON(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                           int32_t count, int32_t* dst);
void ResizeRowVSource16_NEON(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                             int32_t count, int16_t* dst);

#undef PIXELPREP_DECLARE_RESIZE_ROW_H

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_RESIZE_RESIZE_ROW_H_
