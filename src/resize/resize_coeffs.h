// The coefficient rules of the bilinear resize, in one place: where a
// destination row or column samples the source, and with which 11-bit
// weights. Every table and SIMD kernel must give exactly these values.
#ifndef PIXELPREP_SRC_RESIZE_RESIZE_COEFFS_H_
#define PIXELPREP_SRC_RESIZE_RESIZE_COEFFS_H_

#include <cstdint>

namespace pixelprep::detail {

// One unit of a weight is 1 / kResizeOne; the two weights of a pair sum to it.
constexpr int kResizeOne = 2048;
// The blended sum of four weighted samples carries 2 * 11 fractional bits.
constexpr int kResizeShift = 22;

// Source extent over destination extent, divided in single precision.
float ResizeScale(int32_t src_extent, int32_t dst_extent);

// The first of the two source rows destination row `row` blends, and the
// weight of that row (the other, row + 1, gets kResizeOne minus it). The row
// is limited to 0 .. src_height - 2 but keeps the fraction of its unclamped
// position. A source one row high gets row 0 (its caller clamps row + 1).
struct RowCoeff {
  int32_t row;
  int16_t c0;
};
RowCoeff ResizeRowCoeff(float scale, int32_t row, int32_t src_height);

// The same for destination column `column`. Left of the first column centre
// the position takes column 0 alone; at or beyond column src_width - 2 it
// takes that column alone (so the last column never contributes). A source
// one column wide gets column 0 with the full weight.
struct ColumnCoeff {
  int32_t column;
  int16_t c0;
};
ColumnCoeff ResizeColumnCoeff(float scale, int32_t column, int32_t src_width);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_RESIZE_RESIZE_COEFFS_H_
