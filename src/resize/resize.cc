// ResizeBilinear and ResizeBilinearParallel: argument checks, the plan of a
// call, and the row loop around the row kernels. Both entry points run the
// same plan with the same step for every destination row; they differ only
// in how long their scratch memory lives: the whole call, or one row.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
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

// How a call's column table is kept: narrow when every weight is a multiple
// of 2^t with t >= 4 (the weights are then divided by 2^t), and as plain
// copies of source pixels when every cx1 is 0.
struct Columns {
  int32_t shift;        // of the blends: 22, or 22 - t for narrow rows
  bool narrow;
  bool gather;          // t = 11: every column takes one source pixel
  int32_t identity;     // leading columns j that read source column j alone
  int32_t half;         // leading columns j that blend pixels 2j, 2j + 1 equally
  bool vertical_first;  // the columns read fewer source samples than a row holds,
                        // and the kernels blend such rows faster vertically first
};

// Where the columns of a call come from; fixed by the shapes alone.
enum class ColumnSource {
  kScaleOne,      // scale 1 on both axes: every row is a copy, no columns
  kDirect,        // rows too wide for a table: the four-product sum per sample
  kIntegerRatio,  // sw = k * dw: the table and its classes are known in advance
  kRule,          // ResizeColumnCoeff column by column, then classified
};

// Everything about a call that holds for each of its rows.
struct Plan {
  const uint8_t* src;
  int32_t sw, sh, ch;
  uint8_t* dst;
  int32_t dw, dh;
  float scale_x, scale_y;
  const ResizeKernels* kernels;
  ColumnSource source;
  Columns known;       // the classes of an integer ratio's table
  int32_t row_ratio;   // sh / dh where that is an integer ratio, else 0

  const uint8_t* SrcRow(int32_t r) const {
    return src + static_cast<int64_t>(r) * sw * ch;
  }
  uint8_t* DstRow(int32_t i) const {
    return dst + static_cast<int64_t>(i) * dw * ch;
  }
  bool HasTable() const {
    return source == ColumnSource::kIntegerRatio || source == ColumnSource::kRule;
  }
};

// At scale 1 on both axes every position is an exact integer (below 2^24),
// so the destination is the source with its last column replaced by column
// sw - 2 and its last row by row sh - 2.
bool IsScaleOne(int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
  constexpr int32_t kExact = int32_t{1} << 24;
  return sw == dw && sh == dh && sw >= 2 && sh >= 2 && sw <= kExact && sh <= kExact;
}

// When sw = k * dw (k >= 1, dw >= 2), position (j + 0.5) * k - 0.5 is
// k * j + (k - 1) / 2 exactly (single precision holds every half-integer
// below 2^23): an integer for odd k, whose columns take one pixel (t = 11),
// and a half for even k, whose columns blend two pixels equally (t = 10).
// The columns from sw - 2 on take that column alone. This is the table that
// ResizeColumnCoeff gives, without evaluating it per column.
bool IsIntegerRatio(int32_t sw, int32_t dw) {
  return dw >= 2 && sw <= (int32_t{1} << 22) && sw % dw == 0;
}

// At 1:1 every column but the last reads its own; at 2:1 every column but the
// last blends pixels 2j and 2j + 1. The table is narrow from the start, so no
// row is blended vertically first (at 1:1, the only ratio whose columns read
// no more samples than a row holds, every row is gathered anyway).
Columns IntegerRatioColumns(int32_t sw, int32_t dw) {
  const int32_t k = sw / dw;
  const int32_t t = k % 2 == 0 ? 10 : 11;
  return {kResizeShift - t, true,         k % 2 == 1, k == 1 ? dw - 1 : 0,
          k == 2 ? dw - 1 : 0, false};
}

Plan MakePlan(const ImageBuffer& s, const ImageBuffer& d) {
  Plan p{s.data,
         s.width,
         s.height,
         s.channels,
         d.data,
         d.width,
         d.height,
         ResizeScale(s.width, d.width),
         ResizeScale(s.height, d.height),
         &ResizeKernelsFor(ActiveIsa()),
         ColumnSource::kRule,
         {},
         IsIntegerRatio(s.height, d.height) ? s.height / d.height : 0};
  if (IsScaleOne(p.sw, p.sh, p.dw, p.dh)) {
    p.source = ColumnSource::kScaleOne;
  } else if (static_cast<int64_t>(p.dw) * p.ch > kMaxTableSamples ||
             static_cast<int64_t>(p.sw) * p.ch > INT32_MAX) {
    // Tables hold 32-bit offsets into a source row: a row of 2^31 bytes or
    // more (a record beyond the size rule) is blended without one.
    p.source = ColumnSource::kDirect;
  } else if (IsIntegerRatio(p.sw, p.dw)) {
    p.source = ColumnSource::kIntegerRatio;
    p.known = IntegerRatioColumns(p.sw, p.dw);
  }
  return p;
}

// The two source rows destination row i blends and their weights. A source
// one row high reads its only row twice.
struct RowBlend {
  int32_t r0, r1;
  int16_t cy0, cy1;
};

// At an integer ratio k of the rows, as of the columns, the position of row
// i is k * i + (k - 1) / 2 exactly: the fraction is 0 for odd k and 1/2 for
// even k, and only at k = 1 does the last row reach sh - 1 and take row sh - 2
// alone. This is what ResizeRowCoeff gives, without evaluating it per row.
RowCoeff IntegerRatioRowCoeff(int32_t k, int32_t i, int32_t src_height) {
  const bool even = k % 2 == 0;
  const int32_t row = k * i + (even ? k / 2 - 1 : (k - 1) / 2);
  return {std::min(row, src_height - 2), static_cast<int16_t>(even ? 1024 : 2048)};
}

RowBlend RowBlendOf(const Plan& p, int32_t i) {
  const RowCoeff c = p.row_ratio > 0 ? IntegerRatioRowCoeff(p.row_ratio, i, p.sh)
                                     : ResizeRowCoeff(p.scale_y, i, p.sh);
  return {c.row, std::min(c.row + 1, p.sh - 1), c.c0,
          static_cast<int16_t>(kResizeOne - c.c0)};
}

// Scratch memory of a call or of one row, in one block: the two coefficient
// pairs, which every path obtains (so that a failure to obtain memory gives
// 101 whichever path a shape takes), and, for the steps that read a column
// table, the table, two horizontal rows with the source rows they hold (for
// steps that keep any), and,
// for a source one column wide, that row widened to two equal columns so
// that every kernel may read the pixel after the one it starts from.
// operator new is called directly: a compiler may drop an unused
// new-expression, not this call.
class Scratch {
 public:
  Scratch(const Plan& p, bool with_table, bool with_rows = true)
      : row_bytes_(with_table && with_rows ? static_cast<size_t>(p.dw) * p.ch * sizeof(int32_t)
                                           : 0),
        table_bytes_(with_table ? static_cast<size_t>(p.dw) * 2 * sizeof(int32_t) : 0),
        widened_bytes_(with_table && p.sw == 1 ? 2 * static_cast<size_t>(p.ch) : 0),
        block_(static_cast<unsigned char*>(::operator new(
            2 * row_bytes_ + table_bytes_ + widened_bytes_ + 4 * sizeof(int16_t)))) {}

  template <typename Sample>
  Sample* row(int b) {
    return reinterpret_cast<Sample*>(block_.get() + b * row_bytes_);
  }
  int32_t* offsets() { return reinterpret_cast<int32_t*>(block_.get() + 2 * row_bytes_); }
  int16_t* weights() {
    return reinterpret_cast<int16_t*>(block_.get() + 2 * row_bytes_ + table_bytes_ / 2);
  }
  uint8_t* widened() { return block_.get() + 2 * row_bytes_ + table_bytes_; }
  // After the widened row, whose size is even.
  int16_t* pairs() {
    return reinterpret_cast<int16_t*>(block_.get() + 2 * row_bytes_ + table_bytes_ +
                                      widened_bytes_);
  }

  int32_t held[2] = {-1, -1};  // the source row each horizontal row holds

 private:
  struct OperatorDelete {
    void operator()(unsigned char* block) const { ::operator delete(block); }
  };
  size_t row_bytes_;
  size_t table_bytes_;
  size_t widened_bytes_;
  std::unique_ptr<unsigned char[], OperatorDelete> block_;
};

void FillIntegerRatioTable(const Plan& p, Scratch& s) {
  const int32_t k = p.sw / p.dw;
  const bool even = k % 2 == 0;
  const int32_t t = kResizeShift - p.known.shift;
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
}

// The source samples the columns of the table in s read: up to the second
// pixel of the last column (offsets never decrease); a source one column
// wide is read as two equal columns.
int64_t SamplesRead(const Plan& p, Scratch& s) {
  const int64_t last = p.sw == 1 ? 0 : s.offsets()[p.dw - 1];
  return last + 2 * static_cast<int64_t>(p.ch);
}

// Divides every weight of the table in s by 2^t.
void NarrowWeights(const Plan& p, Scratch& s, int32_t t) {
  int16_t* weights = s.weights();
  for (int32_t n = 0; n < 2 * p.dw; ++n) {
    weights[n] = static_cast<int16_t>(weights[n] >> t);
  }
}

// The classes of the table ResizeColumnCoeff left in s.
Columns ClassifyColumns(const Plan& p, Scratch& s) {
  int32_t* offsets = s.offsets();
  int16_t* weights = s.weights();
  const bool vertical_first = SamplesRead(p, s) <= static_cast<int64_t>(p.dw) * p.ch &&
                              !(p.ch == 3 && p.kernels->h3_before_vertical);
  int32_t bits = 0;
  for (int32_t n = 0; n < 2 * p.dw; ++n) bits |= weights[n];
  // Each pair sums to 2048, so bits is never 0 and t is at most 11.
  const int32_t t = __builtin_ctz(static_cast<uint32_t>(bits));
  if (t < 4) return {kResizeShift, false, false, 0, 0, vertical_first};
  Columns c{kResizeShift - t, true, t == 11, 0, 0, vertical_first};
  if (c.gather) {
    while (c.identity < p.dw && offsets[c.identity] == c.identity * p.ch) {
      ++c.identity;
    }
  }
  if (t == 10) {
    while (c.half < p.dw && offsets[c.half] == 2 * c.half * p.ch &&
           weights[2 * c.half] == 1024 && weights[2 * c.half + 1] == 1024) {
      ++c.half;
    }
  }
  return c;
}

// Fills the column table of s and returns its classes, with the weights of
// a narrow table divided, unless the rows are blended vertically first
// (only when the scratch keeps no rows), which reads the full weights. The
// classes of a call's table are the same in every row: `classes`, when a
// row before has found them, spares finding them again.
Columns FillColumns(const Plan& p, Scratch& s, bool keeps_rows,
                    const Columns* classes = nullptr) {
  if (p.source == ColumnSource::kIntegerRatio) {
    FillIntegerRatioTable(p, s);
    return p.known;
  }
  p.kernels->columns(p.scale_x, p.sw, p.ch, 0, p.dw, s.offsets(), s.weights());
  const Columns c = classes == nullptr ? ClassifyColumns(p, s) : *classes;
  if (c.narrow && (keeps_rows || !c.vertical_first)) {
    NarrowWeights(p, s, kResizeShift - c.shift);
  }
  return c;
}

// What a destination row is computed by.
enum class Step {
  kCopy,           // scale 1: a copy of a source row
  kDirect,         // the four-product sum per sample, without a table
  kBox,            // 2:1 on both axes: the truncated mean of four pixels
  kGather,         // one source row through one-pixel columns: copies
  kGatherBlend,    // two source rows through one-pixel columns
  kVerticalFirst,  // the two source rows blended, then one horizontal pass
  kFused,          // both passes at once, three channels through full weights
  kRows,           // two horizontal rows, then the vertical blend
};

// The step of a row with blend b. Rows blended vertically first are less
// work than two horizontal rows and a blend, unless the scratch keeps its
// horizontal rows from row to row (keeps_rows) and most come from there.
Step StepFor(const Plan& p, const Columns& c, const RowBlend& b, bool keeps_rows) {
  if (p.source == ColumnSource::kScaleOne) return Step::kCopy;
  if (p.source == ColumnSource::kDirect) return Step::kDirect;
  if (c.gather) return b.cy0 == 0 || b.cy1 == 0 ? Step::kGather : Step::kGatherBlend;
  // At 2:1 on both axes the four weights of a sample are all 2^20.
  if (c.half > 0 && b.cy0 == 1024 && b.cy1 == 1024) return Step::kBox;
  if (c.vertical_first && !keeps_rows) return Step::kVerticalFirst;
  // Kept rows are of use only while destination rows share source rows,
  // which they no longer do at a row scale of 2 or more.
  if (p.ch == 3 && !c.narrow && p.kernels->fuses_h3 && (!keeps_rows || p.sh >= 2 * p.dh)) {
    return Step::kFused;
  }
  return Step::kRows;
}

bool ReadsTable(Step step) {
  return step != Step::kCopy && step != Step::kDirect && step != Step::kBox;
}

// Rows first .. end - 1 of the copy at scale 1: the source rows as one
// block, then the last pixel of each row from the one before it.
void CopyScaleOneRows(const Plan& p, int32_t first, int32_t end) {
  const size_t row_bytes = static_cast<size_t>(p.dw) * p.ch;
  const int32_t copied_end = std::min(end, p.sh - 1);
  if (first < copied_end) {
    std::memcpy(p.DstRow(first), p.SrcRow(first), row_bytes * (copied_end - first));
  }
  for (int32_t i = std::max(first, copied_end); i < end; ++i) {
    std::memcpy(p.DstRow(i), p.SrcRow(p.sh - 2), row_bytes);
  }
  for (int32_t i = first; i < end; ++i) {
    uint8_t* last = p.DstRow(i) + row_bytes - p.ch;
    std::memcpy(last, last - p.ch, p.ch);
  }
}

// Columns first .. dw - 1 of destination row i (blend b) sample by sample
// with the four-product sum, through the coefficient pairs of s:
// cy0, cy1, cx0, cx1.
void DirectColumns(const Plan& p, const RowBlend& b, int32_t i, int32_t first,
                   Scratch& s) {
  int16_t* pairs = s.pairs();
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

// The sum shifted by 22 of four weights 2^20 is the truncated mean of the
// four pixels: the leading columns come straight from the two source rows.
// At the integer ratio the one column left takes column sw - 2 alone; other
// tables' columns are summed one by one.
void BoxRow(const Plan& p, const Columns& c, const RowBlend& b, int32_t i, Scratch& s) {
  const uint8_t* row0 = p.SrcRow(b.r0);
  const uint8_t* row1 = p.SrcRow(b.r1);
  p.kernels->box(row0, row1, c.half, p.ch, p.DstRow(i));
  if (p.source == ColumnSource::kIntegerRatio) {
    const int32_t last = (p.sw - 2) * p.ch;
    // One column: the scalar row, without the SIMD rows' dispatch to it.
    return ResizeRowGatherV_C(row0, row1, p.sw * p.ch, &last, 1, p.ch, b.cy0, b.cy1,
                              p.DstRow(i) + static_cast<int64_t>(c.half) * p.ch);
  }
  DirectColumns(p, b, i, c.half, s);
}

// A destination row that takes one source row with full weight, through a
// column table of full weights, is a copy of source pixels: the leading
// columns that copy the source's own columns (all but the last at scale 1)
// as one block, the others pixel by pixel.
void GatherRow(const Plan& p, const Columns& c, Scratch& s, int32_t r, uint8_t* out) {
  const uint8_t* row = p.SrcRow(r);
  const int32_t* offsets = s.offsets();
  std::memcpy(out, row, static_cast<size_t>(c.identity) * p.ch);
  for (int32_t j = c.identity; j < p.dw; ++j) {
    std::memcpy(out + static_cast<int64_t>(j) * p.ch, row + offsets[j], p.ch);
  }
}

const HorizontalKernels<int32_t>& HorizontalOf(const ResizeKernels& k, int32_t*) {
  return k.wide;
}
const HorizontalKernels<int16_t>& HorizontalOf(const ResizeKernels& k, int16_t*) {
  return k.narrow;
}

// The horizontal pass of source row r into out.
template <typename Sample>
void HorizontalRow(const Plan& p, const Columns& c, Scratch& s, int32_t r, Sample* out) {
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
  ResizeRowHFn<Sample> h = HorizontalOf(*p.kernels, out).For(p.ch);
  if constexpr (std::is_same_v<Sample, int16_t>) {
    if (p.ch == 3 && c.shift <= kResizeShift - 5) h = p.kernels->narrow_h3_byte_weights;
  }
  h(row, bytes, s.offsets() + j, s.weights() + 2 * j, p.dw - j, p.ch,
    out + static_cast<int64_t>(j) * p.ch);
}

// The horizontal row of source row r from the two that s keeps, computing
// it if neither holds it: it replaces the row that is not wanted next
// (source row `keep`), else the one further up.
template <typename Sample>
const Sample* HeldRow(const Plan& p, const Columns& c, Scratch& s, int32_t r, int32_t keep) {
  for (int b = 0; b < 2; ++b) {
    if (s.held[b] == r) return s.row<Sample>(b);
  }
  const int b = s.held[0] == keep   ? 1
                : s.held[1] == keep ? 0
                                    : (s.held[0] < s.held[1] ? 0 : 1);
  HorizontalRow(p, c, s, r, s.row<Sample>(b));
  s.held[b] = r;
  return s.row<Sample>(b);
}

void Blend(const Plan& p, const Columns&, const int32_t* h0, const int32_t* h1,
           const RowBlend& b, uint8_t* out) {
  p.kernels->v(h0, h1, b.cy0, b.cy1, p.dw * p.ch, out);
}
// Narrow rows whose row weights are multiples of 2^s with t + s >= 14 (both
// weights of exact ratios such as 3:2 and 1:2) blend in 16-bit lanes.
void Blend(const Plan& p, const Columns& c, const int16_t* h0, const int16_t* h1,
           const RowBlend& b, uint8_t* out) {
  const int32_t s = __builtin_ctz(static_cast<uint32_t>(b.cy0 | b.cy1));
  if (kResizeShift - c.shift + s >= 14) {
    return p.kernels->v_narrow16(h0, h1, static_cast<int16_t>(b.cy0 >> s),
                                 static_cast<int16_t>(b.cy1 >> s), c.shift - s, p.dw * p.ch,
                                 out);
  }
  p.kernels->v_narrow(h0, h1, b.cy0, b.cy1, c.shift, p.dw * p.ch, out);
}

// Two horizontal rows and the vertical blend. A weight of 0 needs no
// horizontal row.
template <typename Sample>
void HorizontalFirstRow(const Plan& p, const Columns& c, Scratch& s, const RowBlend& b,
                        int32_t i) {
  const Sample* h0 = b.cy0 == 0 ? nullptr : HeldRow<Sample>(p, c, s, b.r0, b.r1);
  const Sample* h1 = b.cy1 == 0 ? h0 : HeldRow<Sample>(p, c, s, b.r1, b.r0);
  if (h0 == nullptr) h0 = h1;
  Blend(p, c, h0, h1, b, p.DstRow(i));
}

// The two source rows over the samples the columns read, blended into the
// first horizontal row of s, then one horizontal pass to bytes through the
// table's full weights.
void VerticalFirstRow(const Plan& p, Scratch& s, const RowBlend& b, int32_t i) {
  const int32_t samples = static_cast<int32_t>(SamplesRead(p, s));
  int32_t* v = s.row<int32_t>(0);
  s.held[0] = -1;
  if (p.sw == 1) {
    p.kernels->v_source(p.SrcRow(b.r0), p.SrcRow(b.r1), b.cy0, b.cy1, p.ch, v);
    std::memcpy(v + p.ch, v, p.ch * sizeof(int32_t));
  } else {
    p.kernels->v_source(p.SrcRow(b.r0), p.SrcRow(b.r1), b.cy0, b.cy1, samples, v);
  }
  p.kernels->h_blended(v, samples, s.offsets(), s.weights(), p.dw, p.ch, kResizeShift,
                       p.DstRow(i));
}

void RunStep(const Plan& p, const Columns& c, Scratch& s, Step step, const RowBlend& b,
             int32_t i) {
  switch (step) {
    case Step::kCopy:
      return CopyScaleOneRows(p, i, i + 1);
    case Step::kDirect:
      return DirectColumns(p, b, i, 0, s);
    case Step::kBox:
      return BoxRow(p, c, b, i, s);
    case Step::kGather:
      return GatherRow(p, c, s, b.cy0 == 0 ? b.r1 : b.r0, p.DstRow(i));
    case Step::kGatherBlend:
      return p.kernels->gather_v(p.SrcRow(b.r0), p.SrcRow(b.r1), p.sw * p.ch, s.offsets(),
                                 p.dw, p.ch, b.cy0, b.cy1, p.DstRow(i));
    case Step::kVerticalFirst:
      return VerticalFirstRow(p, s, b, i);
    case Step::kFused:
      return p.kernels->fused(p.SrcRow(b.r0), p.SrcRow(b.r1), p.sw * p.ch, s.offsets(),
                              s.weights(), p.dw, p.ch, b.cy0, b.cy1, p.DstRow(i));
    case Step::kRows:
      if (c.narrow) return HorizontalFirstRow<int16_t>(p, c, s, b, i);
      return HorizontalFirstRow<int32_t>(p, c, s, b, i);
  }
}

// One scratch for the call, obtained before the first row: its table is
// filled once and its horizontal rows serve every row that blends the same
// source rows.
void ResizeWhole(const Plan& p) {
  Scratch s(p, p.HasTable());
  const Columns c = p.HasTable() ? FillColumns(p, s, true) : p.known;
  for (int32_t i = 0; i < p.dh; ++i) {
    const RowBlend b = RowBlendOf(p, i);
    const Step step = StepFor(p, c, b, true);
    // Every row is then a copy: all at once.
    if (step == Step::kCopy) return CopyScaleOneRows(p, i, p.dh);
    RunStep(p, c, s, step, b, i);
  }
}

// Every row obtains its own scratch and releases it before the next row
// starts: with the column table when its step reads one, else the
// coefficient pairs alone.
void ResizeRowByRow(const Plan& p) {
  std::optional<Columns> classes;
  for (int32_t i = 0; i < p.dh; ++i) {
    const RowBlend b = RowBlendOf(p, i);
    if (p.source != ColumnSource::kRule) {
      const Step step = StepFor(p, p.known, b, false);
      if (!ReadsTable(step)) {
        Scratch s(p, false);
        RunStep(p, p.known, s, step, b, i);
        continue;
      }
    }
    // Once the classes are known, a row gathered from source pixels needs no
    // horizontal rows.
    const Columns* known = p.source == ColumnSource::kIntegerRatio ? &p.known
                           : classes                                ? &*classes
                                                                    : nullptr;
    Scratch s(p, true, known == nullptr || !known->gather);
    const Columns c = FillColumns(p, s, false, known);
    classes = c;
    RunStep(p, c, s, StepFor(p, c, b, false), b, i);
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
    run(MakePlan(s, d));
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
