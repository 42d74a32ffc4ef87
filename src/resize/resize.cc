// ResizeBilinear and ResizeBilinearParallel: argument checks, scratch memory
// and the row loop around the row kernels.
#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "dispatch.h"
#include "fp_environment.h"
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
// weight is a multiple of 2^t with t >= 4 (the weights are then divided by
// 2^t), and as plain copies of source pixels when every cx1 is 0.
struct Columns {
  int32_t shift;     // of the vertical blend: 22, or 22 - t for narrow rows
  bool narrow;
  bool gather;       // t = 11: every column takes one source pixel
  int32_t identity;  // leading columns j that read source column j alone
  int32_t half;      // leading columns j that blend pixels 2j, 2j + 1 equally
};

// When sw = k * dw (k >= 1, dw >= 2), position (j + 0.5) * k - 0.5 is
// k * j + (k - 1) / 2 exactly (single precision holds every half-integer
// below 2^23): an integer for odd k, whose columns take one pixel (t = 11),
// and a half for even k, whose columns blend two pixels equally (t = 10).
// The columns from sw - 2 on take that column alone. This is the table the
// rules give, without evaluating them per column.
bool IsIntegerRatio(const Plan& p) {
  return p.dw >= 2 && p.sw <= (int32_t{1} << 22) && p.sw % p.dw == 0;
}

Columns IntegerRatioColumns(const Plan& p, Scratch& s) {
  const int32_t k = p.sw / p.dw;
  const bool even = k % 2 == 0;
  const int32_t t = even ? 10 : 11;
  const int32_t last = p.sw - 2;
  const int64_t start = even ? k / 2 - 1 : (k - 1) / 2;
  // Columns before `free` start left of column sw - 2.
  const int32_t free = static_cast<int32_t>(
      std::min<int64_t>(p.dw, (last - start + k - 1) / k));
  int32_t* offsets = s.offsets();
  int16_t* weights = s.weights();
  // Stepped by addition, which vectorises without 32-bit multiplies.
  int32_t offset = static_cast<int32_t>(start) * p.ch;
  const int32_t step = k * p.ch;
  for (int32_t j = 0; j < free; ++j) {
    offsets[j] = offset;
    offset += step;
  }
  const int16_t second = even ? 1 : 0;
  for (int32_t j = 0; j < free; ++j) {
    weights[2 * j] = 1;
    weights[2 * j + 1] = second;
  }
  for (int32_t j = free; j < p.dw; ++j) {
    offsets[j] = last * p.ch;
    weights[2 * j] = static_cast<int16_t>(kResizeOne >> t);
    weights[2 * j + 1] = 0;
  }
  // At 1:1 every column but the last reads its own; at 2:1 every column but
  // the last blends pixels 2j and 2j + 1.
  return {kResizeShift - t, true, !even, k == 1 ? p.dw - 1 : 0,
          k == 2 ? p.dw - 1 : 0};
}

// The column table of the rules, evaluated column by column.
void FillRuleColumns(const Plan& p, Scratch& s) {
  p.kernels->columns(p.scale_x, p.sw, p.ch, 0, p.dw, s.offsets(), s.weights());
}

// How the rows of the table FillRuleColumns left in s are kept.
Columns ClassifyColumns(const Plan& p, Scratch& s) {
  int32_t* offsets = s.offsets();
  int16_t* weights = s.weights();
  int32_t bits = 0;
  for (int32_t n = 0; n < 2 * p.dw; ++n) bits |= weights[n];
  // Each pair sums to 2048, so bits is never 0 and t is at most 11.
  const int32_t t = __builtin_ctz(static_cast<uint32_t>(bits));
  if (t < 4) return {kResizeShift, false, false, 0, 0};
  for (int32_t n = 0; n < 2 * p.dw; ++n) {
    weights[n] = static_cast<int16_t>(weights[n] >> t);
  }
  Columns c{kResizeShift - t, true, t == 11, 0, 0};
  if (c.gather) {
    while (c.identity < p.dw && offsets[c.identity] == c.identity * p.ch) {
      ++c.identity;
    }
  }
  if (t == 10) {
    while (c.half < p.dw && offsets[c.half] == 2 * c.half * p.ch &&
           weights[2 * c.half] == 1 && weights[2 * c.half + 1] == 1) {
      ++c.half;
    }
  }
  return c;
}

Columns FillColumns(const Plan& p, Scratch& s) {
  if (IsIntegerRatio(p)) return IntegerRatioColumns(p, s);
  FillRuleColumns(p, s);
  return ClassifyColumns(p, s);
}

const HorizontalKernels<int32_t>& HorizontalOf(const ResizeKernels& k, int32_t*) {
  return k.wide;
}
const HorizontalKernels<int16_t>& HorizontalOf(const ResizeKernels& k, int16_t*) {
  return k.narrow;
}

template <typename Sample>
void HorizontalRow(const Plan& p, const Columns& c, Scratch& s, int32_t r,
                   Sample* out) {
  const uint8_t* row = p.SrcRow(r);
  int32_t bytes = p.sw * p.ch;
  if (p.sw == 1) {
    uint8_t* wide = s.widened();
    std::memcpy(wide, row, p.ch);
    std::memcpy(wide + p.ch, row, p.ch);
    row = wide;
    bytes = 2 * p.ch;
  }
  int32_t j = 0;
  if constexpr (std::is_same_v<Sample, int16_t>) {
    p.kernels->half(row, c.half, p.ch, out);
    j = c.half;
  }
  HorizontalOf(*p.kernels, out)
      .For(p.ch)(row, bytes, s.offsets() + j, s.weights() + 2 * j, p.dw - j,
                 p.ch, out + static_cast<int64_t>(j) * p.ch);
}

// Keeps the horizontal rows of the two source rows last used, so that
// destination rows sharing a source row compute it once.
template <typename Sample>
class RowCache {
 public:
  RowCache(const Plan& p, const Columns& c, Scratch& s) : p_(p), c_(c), s_(s) {}

  const Sample* Get(int32_t r, int32_t keep) {
    for (int b = 0; b < 2; ++b) {
      if (held_[b] == r) return s_.row<Sample>(b);
    }
    // Replace the row that is not wanted next, else the one further up.
    const int b = held_[0] == keep ? 1
                  : held_[1] == keep ? 0
                  : (held_[0] < held_[1] ? 0 : 1);
    HorizontalRow(p_, c_, s_, r, s_.row<Sample>(b));
    held_[b] = r;
    return s_.row<Sample>(b);
  }

 private:
  const Plan& p_;
  const Columns& c_;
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

void DirectColumns(const Plan& p, const RowBlend& b, int32_t i, int32_t first,
                   int16_t* pairs);

// At 2:1 on both axes the four weights of a sample are all 2^20, so the
// sum shifted by 22 is the truncated mean of the four pixels: the leading
// columns come straight from the two source rows, the rest one by one.
// The row needs no table: `half` is the number of leading columns.
void BoxRow(const Plan& p, int32_t half, const RowBlend& b, int32_t i,
            int16_t* pairs) {
  p.kernels->box(p.SrcRow(b.r0), p.SrcRow(b.r1), half, p.ch, p.DstRow(i));
  DirectColumns(p, b, i, half, pairs);
}

bool IsBoxRow(const RowBlend& b) { return b.cy0 == 1024 && b.cy1 == 1024; }

// Destination row i. A weight of 0 needs no horizontal row.
template <typename Sample>
void BlendRow(const Plan& p, const Columns& c, Scratch& s,
              RowCache<Sample>& cache, int32_t i) {
  const RowBlend b = RowBlendOf(p, i);
  if (c.gather && (b.cy0 == 0 || b.cy1 == 0)) {
    GatherRow(p, c, s, b.cy0 == 0 ? b.r1 : b.r0, p.DstRow(i));
    return;
  }
  if (c.gather) {
    p.kernels->gather_v(p.SrcRow(b.r0), p.SrcRow(b.r1), p.sw * p.ch,
                        s.offsets(), p.dw, p.ch, b.cy0, b.cy1, p.DstRow(i));
    return;
  }
  if (c.half > 0 && IsBoxRow(b)) {
    int16_t pairs[4];  // within the pass's scratch, which is already had
    BoxRow(p, c.half, b, i, pairs);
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
  RowCache<Sample> cache(p, c, s);
  for (int32_t i = first; i < end; ++i) BlendRow(p, c, s, cache, i);
}

// Rows first .. end - 1 through the table in s, horizontal rows first.
void TableRows(const Plan& p, const Columns& c, Scratch& s, int32_t first,
               int32_t end) {
  if (c.narrow) {
    BlendRows<int16_t>(p, c, s, first, end);
  } else {
    BlendRows<int32_t>(p, c, s, first, end);
  }
}

// The source samples the columns of the table in s read: up to the second
// pixel of the last column (offsets never decrease); a source one column
// wide is read as two equal columns.
int64_t SamplesRead(const Plan& p, Scratch& s) {
  const int64_t last = p.sw == 1 ? 0 : s.offsets()[p.dw - 1];
  return last + 2 * static_cast<int64_t>(p.ch);
}

// Row i blended vertically first: the two source rows over the samples its
// columns read, into the first horizontal row of s, then one horizontal pass
// to bytes with the full weights. Where the source samples read are no more
// than the row holds (an upscale), that is less work than two horizontal rows
// and a blend, and the table needs no narrowing.
bool BlendsVerticallyFirst(const Plan& p, Scratch& s) {
  return SamplesRead(p, s) <= static_cast<int64_t>(p.dw) * p.ch;
}

void VerticalFirstRow(const Plan& p, Scratch& s, int32_t i) {
  const RowBlend b = RowBlendOf(p, i);
  const int32_t samples = static_cast<int32_t>(SamplesRead(p, s));
  int32_t* v = s.row<int32_t>(0);
  if (p.sw == 1) {
    p.kernels->v_source(p.SrcRow(b.r0), p.SrcRow(b.r1), b.cy0, b.cy1, p.ch, v);
    std::memcpy(v + p.ch, v, p.ch * sizeof(int32_t));
  } else {
    p.kernels->v_source(p.SrcRow(b.r0), p.SrcRow(b.r1), b.cy0, b.cy1, samples, v);
  }
  p.kernels->h_blended(v, samples, s.offsets(), s.weights(), p.dw, p.ch,
                       kResizeShift, p.DstRow(i));
}

// Row i with its own scratch and column table. Exact ratios keep their
// special rows.
void TableRow(const Plan& p, int32_t i) {
  Scratch scratch(p);
  if (IsIntegerRatio(p)) {
    return TableRows(p, IntegerRatioColumns(p, scratch), scratch, i, i + 1);
  }
  FillRuleColumns(p, scratch);
  if (BlendsVerticallyFirst(p, scratch)) return VerticalFirstRow(p, scratch, i);
  TableRows(p, ClassifyColumns(p, scratch), scratch, i, i + 1);
}

// Columns first .. dw - 1 of destination row i (blend b) sample by sample
// with the four-product sum. pairs holds cy0, cy1, cx0, cx1.
void DirectColumns(const Plan& p, const RowBlend& b, int32_t i, int32_t first,
                   int16_t* pairs) {
  pairs[0] = b.cy0;
  pairs[1] = b.cy1;
  const uint8_t* row0 = p.SrcRow(b.r0);
  const uint8_t* row1 = p.SrcRow(b.r1);
  uint8_t* out = p.DstRow(i);
  for (int32_t j = first; j < p.dw; ++j) {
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

// Row i without a table, for rows too wide for one. Its scratch is the two
// coefficient pairs.
void DirectRow(const Plan& p, int32_t i, int16_t* pairs) {
  DirectColumns(p, RowBlendOf(p, i), i, 0, pairs);
}

// At scale 1 on both axes every position is an exact integer (below 2^24),
// so the destination is the source with its last column replaced by column
// sw - 2 and its last row by row sh - 2: a block copy and a few pixels.
bool IsScaleOne(const Plan& p) {
  constexpr int32_t kExact = int32_t{1} << 24;
  return p.sw == p.dw && p.sh == p.dh && p.sw >= 2 && p.sh >= 2 &&
         p.sw <= kExact && p.sh <= kExact;
}

void CopyScaleOne(const Plan& p) {
  const size_t row_bytes = static_cast<size_t>(p.dw) * p.ch;
  std::memcpy(p.dst, p.src, row_bytes * (p.dh - 1));
  const int64_t last = static_cast<int64_t>(p.dw - 1) * p.ch;
  for (int32_t i = 0; i < p.dh - 1; ++i) {
    std::memcpy(p.DstRow(i) + last, p.DstRow(i) + last - p.ch, p.ch);
  }
  std::memcpy(p.DstRow(p.dh - 1), p.DstRow(p.dh - 2), row_bytes);
}

// Row i of the same copy.
void CopyScaleOneRow(const Plan& p, int32_t i) {
  const size_t row_bytes = static_cast<size_t>(p.dw) * p.ch;
  uint8_t* out = p.DstRow(i);
  std::memcpy(out, p.SrcRow(std::min(i, p.sh - 2)), row_bytes);
  std::memcpy(out + row_bytes - p.ch, out + row_bytes - 2 * p.ch, p.ch);
}

// The scratch of a path that needs no table: the two coefficient pairs. Every
// path obtains scratch as the rules say, so that a failure to obtain memory
// gives 101 whichever path a shape takes. operator new is called directly:
// a compiler may drop an unused new-expression, not this call.
struct PairsDelete {
  void operator()(int16_t* pairs) const { ::operator delete(pairs); }
};
using CoefficientPairs = std::unique_ptr<int16_t[], PairsDelete>;

CoefficientPairs ObtainCoefficientPairs() {
  return CoefficientPairs(static_cast<int16_t*>(::operator new(4 * sizeof(int16_t))));
}

// Column tables hold 32-bit offsets into a source row: a row of 2^31 bytes
// or more (a record beyond the size rule) is blended without one.
bool UsesTable(const Plan& p) {
  return static_cast<int64_t>(p.dw) * p.ch <= kMaxTableSamples &&
         static_cast<int64_t>(p.sw) * p.ch <= INT32_MAX;
}

void ResizeWhole(const Plan& p) {
  if (IsScaleOne(p)) {
    const CoefficientPairs pairs = ObtainCoefficientPairs();
    return CopyScaleOne(p);
  }
  if (!UsesTable(p)) {
    const CoefficientPairs pairs = ObtainCoefficientPairs();
    for (int32_t i = 0; i < p.dh; ++i) DirectRow(p, i, pairs.get());
    return;
  }
  Scratch scratch(p);
  TableRows(p, FillColumns(p, scratch), scratch, 0, p.dh);
}

// Every row obtains its own scratch, column table included, and releases it
// before the next row starts. Rows that need no table (at scale 1, and the
// box rows at 2:1) obtain their coefficient pairs.
void ResizeRowByRow(const Plan& p) {
  const bool scale_one = IsScaleOne(p);
  const bool half_columns = IsIntegerRatio(p) && p.sw == 2 * p.dw;
  for (int32_t i = 0; i < p.dh; ++i) {
    if (scale_one) {
      const CoefficientPairs pairs = ObtainCoefficientPairs();
      CopyScaleOneRow(p, i);
      continue;
    }
    if (half_columns) {
      const RowBlend b = RowBlendOf(p, i);
      if (IsBoxRow(b)) {
        const CoefficientPairs pairs = ObtainCoefficientPairs();
        BoxRow(p, p.dw - 1, b, i, pairs.get());
        continue;
      }
    }
    if (!UsesTable(p)) {
      const CoefficientPairs pairs = ObtainCoefficientPairs();
      DirectRow(p, i, pairs.get());
      continue;
    }
    TableRow(p, i);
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
  const pixelprep::detail::DefaultFpEnvironment default_fp_environment;
  return pixelprep::detail::Resize(src, dst, pixelprep::detail::ResizeWhole);
}

extern "C" PIXELPREP_API int ResizeBilinearParallel(const ImageBuffer* src,
                                                    ImageBuffer* dst) {
  const pixelprep::detail::DefaultFpEnvironment default_fp_environment;
  return pixelprep::detail::Resize(src, dst, pixelprep::detail::ResizeRowByRow);
}
