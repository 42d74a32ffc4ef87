// The limit of the vector rows' wide loads, for the rows of every
// instruction set.
#ifndef PIXELPREP_SRC_RESIZE_WIDE_COLUMNS_H_
#define PIXELPREP_SRC_RESIZE_WIDE_COLUMNS_H_

#include <cstdint>

namespace pixelprep::detail {

// The number of leading columns (of the first `width`) whose load of
// `reach` bytes from their offset stays inside a row of src_bytes. Offsets
// grow with the column, so the rest is a tail.
static inline int32_t WideColumnsEnd(const int32_t* offsets, int32_t width, int32_t src_bytes,
                                     int32_t reach) {
  int32_t end = width < 0 ? 0 : width;
  while (end > 0 && offsets[end - 1] > src_bytes - reach) --end;
  return end;
}

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_RESIZE_WIDE_COLUMNS_H_
