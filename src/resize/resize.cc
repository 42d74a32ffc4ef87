// ResizeBilinear and ResizeBilinearParallel: argument checks, scratch memory
// and the row loop around the row kernels.
#include <algorithm>
#include <cstring>
#include <memory>

#include "dispatch.h"
#include "pixelprep.h"
#include "resize/resize_coeffs.h"
#include "resize/resize_kernels.h"

namespace pixelprep::detail {
namespace {

// Widest destination row, in samples, that gets a column table and cached
// horizontal rows; wider rows (only from extreme image shapes) are blended
// sample by sample, so that scratch memory never grows with the image.
constexpr int64_t kMaxTableSamples = int64_t{1} << 20;

struct Plan {
  const uint8_t* src;
  int32_t sw, sh, ch;
  uint8_t* dst;
  int32_t dw, dh;
  float scale_x, scale_y;
  const ResizeKernels* kernels;

  const uint8_t* SrcRow(int32_t r) const {
    return src + static_cast<int64_t>(r) * sw * ch;
  }
  uint8_t* DstRow(int32_t i) const {
    return dst + static_cast<int64_t>(i) * dw * ch;
  }
};

// The two source rows destination row i blends and their weights. A source
// one row high reads its only row twice.
struct RowBlend {
  int32_t r0, r1;
  int16_t cy0, cy1;
};

RowBlend RowBlendOf(const Plan& p, int32_t i) {
  const RowCoeff c = ResizeRowCoeff(p.scale_y, i, p.sh);
  return {c.row, std::min(c.row + 1, p.sh - 1), c.c0,
          static_cast<int16_t>(kResizeOne - c.c0)};
}

// Scratch of one pass in one block: two horizontal rows, the column table and,
// for a source one column wide, that row widened to two equal columns so that
// every kernel may read the pixel after the one it starts from.
class Scratch {
 public:
  explicit Scratch(const Plan& p)
      : row_bytes_(static_cast<size_t>(p.dw) * p.ch * sizeof(int32_t)),
        table_bytes_(static_cast<size_t>(p.dw) * 2 * sizeof(int32_t)),
        block_(new unsigned char[2 * row_bytes_ + table_bytes_ +
                                 (p.sw == 1 ? 2 * static_cast<size_t>(p.ch) : 0)]) {}

  template <typename Sample>
  Sample* row(int b) {
    return reinterpret_cast<Sample*>(block_.get() + b * row_bytes_);
  }
  int32_t* offsets() {
    return reinterpret_cast<int32_t*>(block_.get() + 2 * row_bytes_);
  }
  int16_t* weights() {
    return reinterpret_cast<int16_t*>(block_.get() + 2 * row_bytes_ +
                                      table_bytes_ / 2);
  }
  uint8_t* widened() { return block_.get() + 2 * row_bytes_ + table_bytes_; }

 private:
  size_t row_bytes_;
  size_t table_bytes_;
  std::unique_ptr<unsigned char[]> block_;
};

// The column table of one pass, and how its rows are kept: narrow when every
// weight is a multiple of 2^4 or more (the weights are then divided by it),
// and as plain copies of source pixels when every cx1 is 0.
struct Columns {
  int32_t shift;  // of the vertical blend: 22, or 22 - t for narrow rows
  bool narrow;
  bool gather;
  int32_t identity;  // leading columns j that read source column j alone
};

Columns FillColumns(const Plan& p, Scratch& s) {
  int16_t* weights = s.weights();
  p.kernels->columns(p.scale_x, p.sw, p.ch, 0, p.dw, s.offsets(), weights);
  int32_t bits = 0;
  for (int32_t n = 0; n < 2 * p.dw; ++n) bits |= weights[n];
  // Each pair sums to 2048, so bits is never 0 and t is at most 11.
  const int32_t t = __builtin_ctz(static_cast<uint32_t>(bits));
  if (t < 4) return {kResizeShift, false, false, 0};
  for (int32_t n = 0; n < 2 * p.dw; ++n) {
    weights[n] = static_cast<int16_t>(weights[n] >> t);
  }
  if (t < 11) return {kResizeShift - t, true, false, 0};
  const int32_t* offsets = s.offsets();
  int32_t identity = 0;
  while (identity < p.dw && offsets[identity] == identity * p.ch) ++identity;
  return {kResizeShift - t, true, true, identity};
}

const HorizontalKernels<int32_t>& HorizontalOf(const ResizeKernels& k, int32_t*) {
  return k.wide;
}
const HorizontalKernels<int16_t>& HorizontalOf(const ResizeKernels& k, int16_t*) {
  return k.narrow;
}

template <typename Sample>
void HorizontalRow(const Plan& p, Scratch& s, int32_t r, Sample* out) {
  const uint8_t* row = p.SrcRow(r);
  int32_t bytes = p.sw * p.ch;
  if (p.sw == 1) {
    uint8_t* wide = s.widened();
    std::memcpy(wide, row, p.ch);
    std::memcpy(wide + p.ch, row, p.ch);
    row = wide;
    bytes = 2 * p.ch;
  }
  HorizontalOf(*p.kernels, out).For(p.ch)(row, bytes, s.offsets(), s.weights(),
                                          p.dw, p.ch, out);
}

// Keeps the horizontal rows of the two source rows last used, so that
// destination rows sharing a source row compute it once.
template <typename Sample>
class RowCache {
 public:
  RowCache(const Plan& p, Scratch& s) : p_(p), s_(s) {}

  const Sample* Get(int32_t r, int32_t keep) {
    for (int b = 0; b < 2; ++b) {
      if (held_[b] == r) return s_.row<Sample>(b);
    }
    // Replace the row that is not wanted next, else the one further up.
    const int b = held_[0] == keep ? 1
                  : held_[1] == keep ? 0
                  : (held_[0] < held_[1] ? 0 : 1);
    HorizontalRow(p_, s_, r, s_.row<Sample>(b));
    held_[b] = r;
    return s_.row<Sample>(b);
  }

 private:
  const Plan& p_;
  Scratch& s_;
  int32_t held_[2] = {-1, -1};
};

void Blend(const Plan& p, const Columns&, const int32_t* h0, const int32_t* h1,
           const RowBlend& b, uint8_t* out) {
  p.kernels->v(h0, h1, b.cy0, b.cy1, p.dw * p.ch, out);
}
void Blend(const Plan& p, const Columns& c, const int16_t* h0, const int16_t* h1,
           const RowBlend& b, uint8_t* out) {
  p.kernels->v_narrow(h0, h1, b.cy0, b.cy1, c.shift, p.dw * p.ch, out);
}

// A destination row that takes one source row with full weight, through a
// column table of full weights, is a copy of source pixels: the leading
// columns that copy the source's own columns (all but the last at scale 1)
// as one block, the others pixel by pixel.
void GatherRow(const Plan& p, const Columns& c, Scratch& s, int32_t r,
               uint8_t* out) {
  const uint8_t* row = p.SrcRow(r);
  const int32_t* offsets = s.offsets();
  std::memcpy(out, row, static_cast<size_t>(c.identity) * p.ch);
  for (int32_t j = c.identity; j < p.dw; ++j) {
    std::memcpy(out + static_cast<int64_t>(j) * p.ch, row + offsets[j], p.ch);
  }
}

// Destination row i. A weight of 0 needs no horizontal row.
template <typename Sample>
void BlendRow(const Plan& p, const Columns& c, Scratch& s,
              RowCache<Sample>& cache, int32_t i) {
  const RowBlend b = RowBlendOf(p, i);
  if (c.gather && (b.cy0 == 0 || b.cy1 == 0)) {
    GatherRow(p, c, s, b.cy0 == 0 ? b.r1 : b.r0, p.DstRow(i));
    return;
  }
  const Sample* h0 = b.cy0 == 0 ? nullptr : cache.Get(b.r0, b.r1);
  const Sample* h1 = b.cy1 == 0 ? h0 : cache.Get(b.r1, b.r0);
  if (h0 == nullptr) h0 = h1;
  Blend(p, c, h0, h1, b, p.DstRow(i));
}

// Rows first .. end - 1 with one scratch and row cache.
template <typename Sample>
void BlendRows(const Plan& p, const Columns& c, Scratch& s, int32_t first,
               int32_t end) {
  RowCache<Sample> cache(p, s);
  for (int32_t i = first; i < end; ++i) BlendRow(p, c, s, cache, i);
}

// Rows first .. end - 1 with a fresh scratch and column table.
void TableRows(const Plan& p, int32_t first, int32_t end) {
  Scratch scratch(p);
  const Columns c = FillColumns(p, scratch);
  if (c.narrow) {
    BlendRows<int16_t>(p, c, scratch, first, end);
  } else {
    BlendRows<int32_t>(p, c, scratch, first, end);
  }
}

// Row i sample by sample with the four-product sum, for rows too wide for a
// table. Its scratch is the two coefficient pairs, cy0, cy1, cx0, cx1.
void DirectRow(const Plan& p, int32_t i, int16_t* pairs) {
  const RowBlend b = RowBlendOf(p, i);
  pairs[0] = b.cy0;
  pairs[1] = b.cy1;
  const uint8_t* row0 = p.SrcRow(b.r0);
  const uint8_t* row1 = p.SrcRow(b.r1);
  uint8_t* out = p.DstRow(i);
  for (int32_t j = 0; j < p.dw; ++j) {
    const ColumnCoeff c = ResizeColumnCoeff(p.scale_x, j, p.sw);
    pairs[2] = c.c0;
    pairs[3] = static_cast<int16_t>(kResizeOne - c.c0);
    const int64_t x0 = static_cast<int64_t>(c.column) * p.ch;
    const int64_t x1 = static_cast<int64_t>(std::min(c.column + 1, p.sw - 1)) * p.ch;
    const int32_t w00 = pairs[2] * pairs[0], w01 = pairs[2] * pairs[1];
    const int32_t w10 = pairs[3] * pairs[0], w11 = pairs[3] * pairs[1];
    for (int32_t k = 0; k < p.ch; ++k) {
      const int32_t sum = row0[x0 + k] * w00 + row1[x0 + k] * w01 +
                          row0[x1 + k] * w10 + row1[x1 + k] * w11;
      out[static_cast<int64_t>(j) * p.ch + k] =
          static_cast<uint8_t>(sum >> kResizeShift);
    }
  }
}

bool UsesTable(const Plan& p) {
  return static_cast<int64_t>(p.dw) * p.ch <= kMaxTableSamples;
}

void ResizeWhole(const Plan& p) {
  if (!UsesTable(p)) {
    std::unique_ptr<int16_t[]> pairs(new int16_t[4]);
    for (int32_t i = 0; i < p.dh; ++i) DirectRow(p, i, pairs.get());
    return;
  }
  TableRows(p, 0, p.dh);
}

// Every row obtains its own scratch, column table included, and releases it
// before the next row starts.
void ResizeRowByRow(const Plan& p) {
  for (int32_t i = 0; i < p.dh; ++i) {
    if (!UsesTable(p)) {
      std::unique_ptr<int16_t[]> pairs(new int16_t[4]);
      DirectRow(p, i, pairs.get());
      continue;
    }
    TableRows(p, i, i + 1);
  }
}

int Resize(const ImageBuffer* src, ImageBuffer* dst, void (*run)(const Plan&)) {
  const ImageBuffer s = *src;
  const ImageBuffer d = *dst;
  if (s.channels != d.channels) return PIXELPREP_ERR_CHANNELS;
  if (d.width <= 0 || d.height <= 0) return PIXELPREP_OK;
  if (s.width <= 0 || s.height <= 0) return PIXELPREP_ERR_EMPTY_SOURCE;
  if (s.channels <= 0) return PIXELPREP_OK;
  try {
    const Plan plan{s.data,
                    s.width,
                    s.height,
                    s.channels,
                    d.data,
                    d.width,
                    d.height,
                    ResizeScale(s.width, d.width),
                    ResizeScale(s.height, d.height),
                    &ResizeKernelsFor(ActiveIsa())};
    run(plan);
  } catch (...) {
    return PIXELPREP_ERR_NO_MEMORY;
  }
  return PIXELPREP_OK;
}

}  // namespace
}  // namespace pixelprep::detail

extern "C" PIXELPREP_API int ResizeBilinear(const ImageBuffer* src,
                                            ImageBuffer* dst) {
  return pixelprep::detail::Resize(src, dst, pixelprep::detail::ResizeWhole);
}

extern "C" PIXELPREP_API int ResizeBilinearParallel(const ImageBuffer* src,
                                                    ImageBuffer* dst) {
  return pixelprep::detail::Resize(src, dst, pixelprep::detail::ResizeRowByRow);
}
