// What the SIMD rows of every instruction set share: declarations and the
// limits of their wide loads.
#ifndef PIXELPREP_SRC_RESIZE_RESIZE_ROW_SIMD_H_
#define PIXELPREP_SRC_RESIZE_RESIZE_ROW_SIMD_H_

#include <cstdint>

namespace pixelprep::detail {

// The vector column rules convert positions to 32-bit integers, which every
// position of a source narrower than 2^30 fits; a source of one column has
// its own read rule. Other sources take the scalar rules.
inline bool ColumnsFitSimd(int32_t src_width) {
  return src_width >= 2 && src_width < (int32_t{1} << 30);
}

// The number of leading columns (of the first `width`) whose load of
// `reach` bytes from their offset stays inside a row of src_bytes. Offsets
// grow with the column, so the rest is a tail.
inline int32_t WideColumnsEnd(const int32_t* offsets, int32_t width,
                              int32_t src_bytes, int32_t reach) {
  int32_t end = width < 0 ? 0 : width;
  while (end > 0 && offsets[end - 1] > src_bytes - reach) --end;
  return end;
}

// Rows of either sample type: Sample is int32_t, or int16_t for narrow rows.
#define PIXELPREP_DECLARE_RESIZE_ROW_H(name)                          \
  template <typename Sample>                                          \
  void name(const uint8_t* src, int32_t src_bytes,                    \
            const int32_t* offsets, const int16_t* weights,           \
            int32_t width, int32_t channels, Sample* dst)

void ResizeColumnsRow_SSE2(float scale, int32_t src_width, int32_t channels,
                           int32_t first, int32_t width, int32_t* offsets,
                           int16_t* weights);
PIXELPREP_DECLARE_RESIZE_ROW_H(ResizeRowH1_SSE2);
PIXELPREP_DECLARE_RESIZE_ROW_H(ResizeRowH3_SSE2);
PIXELPREP_DECLARE_RESIZE_ROW_H(ResizeRowH4_SSE2);
void ResizeRowHalf_SSE2(const uint8_t* src, int32_t width, int32_t channels,
                        int16_t* dst);
void ResizeRowBox_SSE2(const uint8_t* row0, const uint8_t* row1, int32_t width,
                       int32_t channels, uint8_t* dst);
void ResizeRowGatherV_SSE2(const uint8_t* row0, const uint8_t* row1,
                           int32_t row_bytes, const int32_t* offsets,
                           int32_t width, int32_t channels, int16_t cy0,
                           int16_t cy1, uint8_t* dst);
void ResizeRowV_SSE2(const int32_t* h0, const int32_t* h1, int16_t cy0,
                     int16_t cy1, int32_t count, uint8_t* dst);
void ResizeRowVNarrow_SSE2(const int16_t* h0, const int16_t* h1, int16_t cy0,
                           int16_t cy1, int32_t shift, int32_t count,
                           uint8_t* dst);
void ResizeRowVSource_SSE2(const uint8_t* row0, const uint8_t* row1,
                           int16_t cy0, int16_t cy1, int32_t count,
                           int32_t* dst);
void ResizeRowHBlended_SSE2(const int32_t* v, int32_t v_count,
                            const int32_t* offsets, const int16_t* weights,
                            int32_t width, int32_t channels, int32_t shift,
                            uint8_t* dst);

void ResizeColumnsRow_AVX2(float scale, int32_t src_width, int32_t channels,
                           int32_t first, int32_t width, int32_t* offsets,
                           int16_t* weights);
PIXELPREP_DECLARE_RESIZE_ROW_H(ResizeRowH4_AVX2);
void ResizeRowHalf_AVX2(const uint8_t* src, int32_t width, int32_t channels,
                        int16_t* dst);
void ResizeRowBox_AVX2(const uint8_t* row0, const uint8_t* row1, int32_t width,
                       int32_t channels, uint8_t* dst);
void ResizeRowV_AVX2(const int32_t* h0, const int32_t* h1, int16_t cy0,
                     int16_t cy1, int32_t count, uint8_t* dst);
void ResizeRowVNarrow_AVX2(const int16_t* h0, const int16_t* h1, int16_t cy0,
                           int16_t cy1, int32_t shift, int32_t count,
                           uint8_t* dst);
void ResizeRowHBlended_AVX2(const int32_t* v, int32_t v_count,
                            const int32_t* offsets, const int16_t* weights,
                            int32_t width, int32_t channels, int32_t shift,
                            uint8_t* dst);

#undef PIXELPREP_DECLARE_RESIZE_ROW_H

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_RESIZE_RESIZE_ROW_SIMD_H_
