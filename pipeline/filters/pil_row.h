// The rows of Pillow's two passes, for each instruction set (the scalar row
// is their meaning; every other gives its bytes), chosen once per process by
// the running processor.
#ifndef PIXELPREP_PIPELINE_FILTERS_PIL_ROW_H_
#define PIXELPREP_PIPELINE_FILTERS_PIL_ROW_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "dispatch.h"
#include "pil_resample.h"

namespace pixelprep::filters {

struct PilRows {
  // One row of in_width pixels of `channels` bytes into table.first.size()
  // pixels.
  void (*horizontal)(const uint8_t* in, int in_width, int channels, uint8_t* out,
                     const PilTable& table);
  // Output row i of `width` bytes from the input rows from table.first[i]
  // on, `stride` bytes apart starting at in.
  void (*vertical)(const uint8_t* in, ptrdiff_t stride, ptrdiff_t width, const PilTable& table,
                   int i, uint8_t* out);
};

extern const PilRows kPilRowsScalar;
#if PIXELPREP_HAS_SSE2
extern const PilRows kPilRowsSse2;
extern const PilRows kPilRowsAvx2;
#endif

// The filters have no NEON rows: on aarch64 the scalar ones serve.
inline const PilRows& PilRowsFor(detail::Isa isa) {
#if PIXELPREP_HAS_SSE2
  return detail::ForIsa(isa, kPilRowsScalar, kPilRowsSse2, kPilRowsAvx2);
#else
  return detail::ForIsa(isa, kPilRowsScalar, kPilRowsScalar);
#endif
}

inline uint8_t PilClip8(int32_t sum) {
  return static_cast<uint8_t>(std::clamp(sum >> kPilPrecisionBits, 0, 255));
}

// Output i of a horizontal row of C channels, the scalar rule (also the
// vector rows' edge pixels, whose windows end too near the row's end for a
// whole vector load).
template <int C>
inline void PilHorizontalPixel(const uint8_t* line, uint8_t* out, const PilTable& table, int i) {
  const int32_t* w = &table.weights[static_cast<size_t>(i) * table.taps];
  const uint8_t* p = line + table.first[i] * C;
  int32_t sum[C];
  for (int k = 0; k < C; ++k) sum[k] = 1 << (kPilPrecisionBits - 1);
  for (int t = 0; t < table.count[i]; ++t) {
    for (int k = 0; k < C; ++k) sum[k] += p[t * C + k] * w[t];
  }
  for (int k = 0; k < C; ++k) out[i * C + k] = PilClip8(sum[k]);
}

// Bytes [from, width) of vertical output row i, the scalar rule.
inline void PilVerticalTail(const uint8_t* in, ptrdiff_t stride, ptrdiff_t from, ptrdiff_t width,
                            const PilTable& table, int i, uint8_t* out) {
  const int32_t* w = &table.weights[static_cast<size_t>(i) * table.taps];
  const uint8_t* first = in + table.first[i] * stride;
  for (ptrdiff_t x = from; x < width; ++x) {
    int32_t sum = 1 << (kPilPrecisionBits - 1);
    for (int t = 0; t < table.count[i]; ++t) sum += first[t * stride + x] * w[t];
    out[x] = PilClip8(sum);
  }
}

}  // namespace pixelprep::filters

#endif  // PIXELPREP_PIPELINE_FILTERS_PIL_ROW_H_
