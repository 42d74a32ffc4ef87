#include "resize/resize_coeffs.h"

#include <cmath>

namespace pixelprep::detail {
namespace {

// The source position of destination index i with pixel centres aligned,
// evaluated in double precision and rounded to single.
float SourcePosition(float scale, int32_t i) {
  return static_cast<float>(static_cast<double>(scale) * (i + 0.5) - 0.5);
}

// 2048 * (1 - fraction) in single precision, truncated toward zero.
int16_t LowerWeight(float fraction) {
  return static_cast<int16_t>(
      static_cast<int32_t>(static_cast<float>(kResizeOne) * (1.0f - fraction)));
}

}  // namespace

float ResizeScale(int32_t src_extent, int32_t dst_extent) {
  return static_cast<float>(src_extent) / static_cast<float>(dst_extent);
}

// The floor is taken to 64 bits: near 2^31 a position can round up to a
// value that no 32-bit index holds, and the clamps below bring it back.
RowCoeff ResizeRowCoeff(float scale, int32_t row, int32_t src_height) {
  const float position = SourcePosition(scale, row);
  const float floor = std::floor(position);
  const float fraction = position - floor;
  int64_t index = static_cast<int64_t>(floor);
  if (index >= src_height - 1) index = src_height - 2;
  if (index < 0) index = 0;
  return {static_cast<int32_t>(index), LowerWeight(fraction)};
}

ColumnCoeff ResizeColumnCoeff(float scale, int32_t column, int32_t src_width) {
  const float position = SourcePosition(scale, column);
  const float floor = std::floor(position);
  float fraction = position - floor;
  int64_t index = static_cast<int64_t>(floor);
  if (index < 0) {
    index = 0;
    fraction = 0.0f;
  }
  if (index >= src_width - 2) {
    index = src_width - 2;
    fraction = 0.0f;
  }
  // Only a one-column source gets here with -1; its reads replicate column 0.
  if (index < 0) index = 0;
  return {static_cast<int32_t>(index), LowerWeight(fraction)};
}

}  // namespace pixelprep::detail
