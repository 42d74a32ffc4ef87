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
  const ResizeTuning* tuning;
  ColumnSource source;
  Columns known;       // the classes of an integer ratio's table
  int32_t row_ratio;   // sh / dh where that is an integer ratio, else 0
  // Three channels at dw = 2 sw or 2 sw = 3 dw: narrow horizontal rows
  // (t = 9) without a table, or null where the call takes the table's.
  ResizeRowHPatternFn pattern_h3;
  // Three channels at dw = 2 sw: the rows of ResizeBilinearParallel blended
  // vertically first in 16 bits, or null.
  ResizeRowHPatternBlendedFn double_blended_h3;
  // Three channels at dw = 2 sw: rows straight from their source rows, one
  // at a time for ResizeBilinearParallel, two at a time for ResizeBilinear
  // (which takes the kernels' double_row for a row without a partner), or
  // null.
  ResizeRowDoubleFn double_row;
  ResizeRowsDoubleFn double_rows;
  // Three channels at 2 sw = 3 dw: the rows of ResizeBilinearParallel in
  // both passes at once, or null.
  ResizeRowHPatternFusedFn three_halves_fused_h3;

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
  const Isa isa = ActiveIsa();
  Plan p{};
  p.src = s.data;
  p.sw = s.width;
  p.sh = s.height;
  p.ch = s.channels;
  p.dst = d.data;
  p.dw = d.width;
  p.dh = d.height;
  p.scale_x = ResizeScale(s.width, d.width);
  p.scale_y = ResizeScale(s.height, d.height);
  p.kernels = &ResizeKernelsFor(isa);
  p.tuning = &ResizeTuningFor(isa);
  p.source = ColumnSource::kRule;
  p.row_ratio = IsIntegerRatio(s.height, d.height) ? s.height / d.height : 0;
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
  } else {
    // The scale is then exactly 1/2 or 3/2 and every position exact; from
    // 3 columns on the table's weights 1536, 512 and 2048 give t = 9.
    const bool doubles = p.ch == 3 && p.sw >= 3 && p.dw == 2 * int64_t{p.sw};
    const bool three_halves = p.ch == 3 && p.sw >= 3 && 2 * int64_t{p.sw} == 3 * int64_t{p.dw};
    if (p.tuning->pattern_h3 && doubles) {
      p.pattern_h3 = p.kernels->double_h3;
      p.double_blended_h3 = p.kernels->double_blended_h3;
    }
    if (p.tuning->pattern_h3 && three_halves) {
      p.pattern_h3 = p.kernels->three_halves_h3;
      p.three_halves_fused_h3 = p.kernels->three_halves_fused_h3;
    }
    if (doubles) {
      if (p.tuning->double_row) p.double_row = p.kernels->double_row;
      if (p.tuning->double_rows) p.double_rows = p.kernels->double_rows;
    }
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

// Columns of a ResizeBilinearParallel row computed at a time, so that its
// scratch holds the table and horizontal rows of that many columns only:
// 2048, fewer for many channels (a chunk of at most 8192 samples, or one
// column). Chunks of 64 columns were measured 10-20 % slower on the
// three-channel upscales (every kernel call ends in its narrower tail), and
// of 512 columns 5-10 % slower on 640 x 480 to 1000 x 700.
int32_t ChunkColumns(const Plan& p) {
  return std::min(p.dw, std::clamp(8192 / p.ch, 1, 2048));
}

// Scratch memory of a call or of one row, in one block: the column table of
// `columns` entries and two horizontal rows of `row_samples` int32_t samples
// each (with the source rows they hold, for steps that keep any), for a
// source one column wide its row widened to two equal columns so that every
// kernel may read the pixel after the one it starts from, and the two
// coefficient pairs, which every path obtains (so that a failure to obtain
// memory gives 101 whichever path a shape takes). A call keeps the table and
// rows of its whole width; a row of ResizeBilinearParallel those of one chunk.
// operator new is called directly: a compiler may drop an unused
// new-expression, not this call.
class Scratch {
 public:
  Scratch(const Plan& p, int32_t columns, int64_t row_samples)
      : row_bytes_(static_cast<size_t>(row_samples) * sizeof(int32_t)),
        table_bytes_(static_cast<size_t>(columns) * 2 * sizeof(int32_t)),
        widened_bytes_(columns > 0 && p.sw == 1 ? 2 * static_cast<size_t>(p.ch) : 0),
        block_(static_cast<unsigned char*>(::operator new(
            2 * row_bytes_ + table_bytes_ + widened_bytes_ + 4 * sizeof(int16_t)))) {}

  template <typename Sample>
  Sample* row(int b) {
    return reinterpret_cast<Sample*>(block_.get() + b * row_bytes_);
  }
  // The samples both rows hold together.
  int64_t rows_samples() const { return 2 * row_bytes_ / sizeof(int32_t); }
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

// Destination columns first .. first + n - 1 of a row with their entries of
// the column table: offsets and weights point at column first's.
struct Span {
  int32_t first, n;
  int32_t* offsets;
  int16_t* weights;
};

// The offsets of span t at an integer ratio: the first `free` columns start
// left of column sw - 2, at offset + j * step; the others at `last`.
struct IntegerRatioOffsets {
  int32_t offset, step, free, last;
};

IntegerRatioOffsets IntegerRatioOffsetsOf(const Plan& p, const Span& t) {
  const int32_t k = p.sw / p.dw;
  const int32_t last = p.sw - 2;
  const int64_t start = k % 2 == 0 ? k / 2 - 1 : (k - 1) / 2;
  return {static_cast<int32_t>(start + static_cast<int64_t>(k) * t.first) * p.ch, k * p.ch,
          static_cast<int32_t>(std::clamp<int64_t>((last - start + k - 1) / k - t.first, 0, t.n)),
          last * p.ch};
}

// The table of span t at an integer ratio, its weights narrow; without its
// weights where the step reads offsets alone (`weights` false).
void FillIntegerRatioTable(const Plan& p, const Span& t, bool weights = true) {
  const bool even = (p.sw / p.dw) % 2 == 0;
  const int32_t shift = kResizeShift - p.known.shift;
  const IntegerRatioOffsets o = IntegerRatioOffsetsOf(p, t);
  const int32_t free = o.free;
  // Stepped by addition, which vectorises without 32-bit multiplies.
  int32_t offset = o.offset;
  const int32_t step = o.step;
  for (int32_t j = 0; j < free; ++j) {
    t.offsets[j] = offset;
    offset += step;
  }
  if (!weights) {
    for (int32_t j = free; j < t.n; ++j) t.offsets[j] = o.last;
    return;
  }
  const int16_t second = even ? 1 : 0;
  for (int32_t j = 0; j < free; ++j) {
    t.weights[2 * j] = 1;
    t.weights[2 * j + 1] = second;
  }
  for (int32_t j = free; j < t.n; ++j) {
    t.offsets[j] = o.last;
    t.weights[2 * j] = static_cast<int16_t>(kResizeOne >> shift);
    t.weights[2 * j + 1] = 0;
  }
}

// Divides every weight of span t by 2^shift.
void NarrowWeights(const Span& t, int32_t shift) {
  for (int32_t n = 0; n < 2 * t.n; ++n) {
    t.weights[n] = static_cast<int16_t>(t.weights[n] >> shift);
  }
}

// The classes of a table that ResizeColumnCoeff gives, found from its spans
// in order of their columns.
class ColumnClassifier {
 public:
  void Add(const Plan& p, const Span& t) {
    for (int32_t n = 0; n < 2 * t.n; ++n) bits_ |= t.weights[n];
    for (int32_t j = 0; j < t.n && identity_ == t.first + j; ++j) {
      if (t.offsets[j] == identity_ * p.ch) ++identity_;
    }
    for (int32_t j = 0; j < t.n && half_ == t.first + j; ++j) {
      if (t.offsets[j] == 2 * half_ * p.ch && t.weights[2 * j] == 1024 &&
          t.weights[2 * j + 1] == 1024) {
        ++half_;
      }
    }
    if (t.n > 0) last_offset_ = t.offsets[t.n - 1];
  }

  Columns Result(const Plan& p) const {
    // The columns read up to the second pixel of the last column (offsets
    // never decrease); a source one column wide is read as two equal columns.
    const int64_t samples_read = (p.sw == 1 ? 0 : last_offset_) + 2 * static_cast<int64_t>(p.ch);
    const bool vertical_first = samples_read <= static_cast<int64_t>(p.dw) * p.ch &&
                                !(p.ch == 3 && p.tuning->h3_before_vertical);
    // Each pair sums to 2048, so bits is never 0 and t is at most 11.
    const int32_t t = __builtin_ctz(static_cast<uint32_t>(bits_));
    if (t < 4) return {kResizeShift, false, false, 0, 0, vertical_first};
    return {kResizeShift - t, true,  t == 11, t == 11 ? identity_ : 0,
            t == 10 ? half_ : 0, vertical_first};
  }

 private:
  int32_t bits_ = 0;
  int32_t identity_ = 0;
  int32_t half_ = 0;
  int32_t last_offset_ = 0;
};

// Fills the table of span t for a step that reads narrow weights (`narrow`),
// full ones, or none (`weights` false).
void FillSpan(const Plan& p, const Columns& c, const Span& t, bool narrow, bool weights) {
  if (p.source == ColumnSource::kIntegerRatio) return FillIntegerRatioTable(p, t, weights);
  p.kernels->columns(p.scale_x, p.sw, p.ch, t.first, t.n, t.offsets, t.weights);
  if (narrow && c.narrow) NarrowWeights(t, kResizeShift - c.shift);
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
  kDoubleVerticalFirst,  // 2x columns: the source rows blended in 16 bits, one pass
  kDouble,         // 2x columns: both passes at once, straight from the source rows
  kThreeHalvesFused,     // 3:2 columns: both passes at once in 16 bits
};

// The power of two that both row weights of b are multiples of.
int32_t RowWeightShift(const RowBlend& b) {
  return __builtin_ctz(static_cast<uint32_t>(b.cy0 | b.cy1));
}

// The step of a row with blend b. Rows blended vertically first are less
// work than two horizontal rows and a blend, unless the scratch keeps its
// horizontal rows from row to row (keeps_rows) and most come from there.
Step StepFor(const Plan& p, const Columns& c, const RowBlend& b, bool keeps_rows) {
  if (p.source == ColumnSource::kScaleOne) return Step::kCopy;
  if (p.source == ColumnSource::kDirect) return Step::kDirect;
  if (c.gather) return b.cy0 == 0 || b.cy1 == 0 ? Step::kGather : Step::kGatherBlend;
  // At 2:1 on both axes the four weights of a sample are all 2^20.
  if (c.half > 0 && b.cy0 == 1024 && b.cy1 == 1024) return Step::kBox;
  // Row weights of 2^6 or coarser keep the weights of both passes in bytes.
  if ((keeps_rows ? p.double_rows != nullptr : p.double_row != nullptr) &&
      RowWeightShift(b) >= 6) {
    return Step::kDouble;
  }
  // Row weights of 2^5 or coarser keep the 16-bit blend below 2^15.
  if (!keeps_rows && p.double_blended_h3 != nullptr && c.narrow && RowWeightShift(b) >= 5) {
    return Step::kDoubleVerticalFirst;
  }
  if (!keeps_rows && p.three_halves_fused_h3 != nullptr && c.narrow && RowWeightShift(b) >= 5) {
    return Step::kThreeHalvesFused;
  }
  if (c.vertical_first && !keeps_rows) return Step::kVerticalFirst;
  // Kept rows are of use only while destination rows share source rows,
  // which they no longer do at a row scale of 2 or more.
  if (p.ch == 3 && !c.narrow && p.tuning->fuses_h3 && (!keeps_rows || p.sh >= 2 * p.dh)) {
    return Step::kFused;
  }
  return Step::kRows;
}

bool ReadsTable(Step step) {
  return step != Step::kCopy && step != Step::kDirect && step != Step::kBox &&
         step != Step::kDouble;
}

// Whether the step reads the table's weights: gathered columns take one
// pixel each and read its offset alone.
bool ReadsWeights(Step step) {
  return step != Step::kGather && step != Step::kGatherBlend;
}

// Whether the step writes horizontal or blended rows into the scratch.
bool WritesRows(Step step) {
  return step == Step::kVerticalFirst || step == Step::kRows ||
         step == Step::kDoubleVerticalFirst;
}

// Whether the step reads the narrow weights of a narrow table: the vertical
// blends of narrow rows do; the other steps read full weights or none.
bool ReadsNarrowWeights(const Columns& c, Step step) {
  return c.narrow && step == Step::kRows;
}

// One pixel of `channels` bytes: the channel counts that images have copy
// without a call.
void CopyPixel(uint8_t* to, const uint8_t* from, int32_t channels) {
  switch (channels) {
    case 1:
      *to = *from;
      return;
    case 3:
      std::memcpy(to, from, 3);
      return;
    case 4:
      std::memcpy(to, from, 4);
      return;
    default:
      std::memcpy(to, from, static_cast<size_t>(channels));
  }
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
    CopyPixel(last, last - p.ch, p.ch);
  }
}

// Row i of the copy at scale 1 on its own: its source row but the last
// pixel, then pixel sw - 2 once more, so that no byte is written twice.
void CopyScaleOneRow(const Plan& p, int32_t i) {
  const size_t row_bytes = static_cast<size_t>(p.dw) * p.ch;
  const uint8_t* row = p.SrcRow(std::min(i, p.sh - 2));
  uint8_t* out = p.DstRow(i);
  p.kernels->copy(row, row_bytes - p.ch, out);
  CopyPixel(out + row_bytes - p.ch, row + row_bytes - 2 * p.ch, p.ch);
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
// At the integer ratio (sw = 2 dw) the one column left takes column sw - 2
// alone, the mean of its two rows; the box row runs over it too, which keeps
// its reads in the rows (pixels sw - 2, sw - 1) and its last step whole, and
// the column is then overwritten.
void IntegerRatioBoxRow(const Plan& p, const uint8_t* row0, const uint8_t* row1,
                        uint8_t* out) {
  p.kernels->box(row0, row1, p.dw, p.ch, out);
  const int64_t last = static_cast<int64_t>(p.sw - 2) * p.ch;
  out += static_cast<int64_t>(p.dw - 1) * p.ch;
  for (int32_t k = 0; k < p.ch; ++k) {
    out[k] = static_cast<uint8_t>((row0[last + k] + row1[last + k]) >> 1);
  }
}

// Other tables' columns past the leading ones are summed one by one.
void BoxRow(const Plan& p, const Columns& c, const RowBlend& b, int32_t i, Scratch& s) {
  const uint8_t* row0 = p.SrcRow(b.r0);
  const uint8_t* row1 = p.SrcRow(b.r1);
  uint8_t* out = p.DstRow(i);
  if (p.source == ColumnSource::kIntegerRatio) return IntegerRatioBoxRow(p, row0, row1, out);
  p.kernels->box(row0, row1, c.half, p.ch, out);
  DirectColumns(p, b, i, c.half, s);
}

// At 2:1 on both axes every row is a box row of source rows 2i and 2i + 1
// (IntegerRatioRowCoeff at k = 2): the rows need no step of their own, and
// their loop no more than the kernel call and the last column.
bool AllBoxRows(const Plan& p, const Columns& c) {
  return p.source == ColumnSource::kIntegerRatio && p.row_ratio == 2 && c.half > 0;
}

// `obtain` gives what each row holds while it is computed: nothing, or the
// row's own scratch.
template <typename Obtain>
void BoxRows(const Plan& p, Obtain obtain) {
  for (int32_t i = 0; i < p.dh; ++i) {
    [[maybe_unused]] const auto held = obtain();
    IntegerRatioBoxRow(p, p.SrcRow(2 * i), p.SrcRow(2 * i + 1), p.DstRow(i));
  }
}

// A destination row that takes one source row with full weight, through a
// column table of full weights, is a copy of source pixels: the leading
// columns that copy the source's own columns (all but the last at scale 1)
// as one block, the others pixel by pixel.
void GatherColumns(const Plan& p, const Columns& c, const Span& t, int32_t r, uint8_t* out) {
  const uint8_t* row = p.SrcRow(r);
  const int32_t identity = std::clamp(c.identity - t.first, 0, t.n);
  std::memcpy(out, row + static_cast<int64_t>(t.first) * p.ch,
              static_cast<size_t>(identity) * p.ch);
  for (int32_t j = identity; j < t.n; ++j) {
    std::memcpy(out + static_cast<int64_t>(j) * p.ch, row + t.offsets[j], p.ch);
  }
}

const HorizontalKernels<int32_t>& HorizontalOf(const ResizeKernels& k, int32_t*) {
  return k.wide;
}
const HorizontalKernels<int16_t>& HorizontalOf(const ResizeKernels& k, int16_t*) {
  return k.narrow;
}

// The horizontal pass of source row r over span t into out.
template <typename Sample>
void HorizontalRow(const Plan& p, const Columns& c, Scratch& s, const Span& t, int32_t r,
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
    if (p.pattern_h3 != nullptr) return p.pattern_h3(row, p.sw, p.ch, t.first, t.n, out);
    j = std::clamp(c.half - t.first, 0, t.n);
    p.kernels->half(row + 2 * static_cast<int64_t>(t.first) * p.ch, j, p.ch, out);
  }
  ResizeRowHFn<Sample> h = HorizontalOf(*p.kernels, out).For(p.ch);
  if constexpr (std::is_same_v<Sample, int16_t>) {
    if (p.ch == 3 && c.shift <= kResizeShift - 5) h = p.kernels->narrow_h3_byte_weights;
  }
  h(row, bytes, t.offsets + j, t.weights + 2 * j, t.n - j, p.ch,
    out + static_cast<int64_t>(j) * p.ch);
}

// The horizontal row of source row r from the two that s keeps, computing
// it if neither holds it: it replaces the row that is not wanted next
// (source row `keep`), else the one further up.
template <typename Sample>
const Sample* HeldRow(const Plan& p, const Columns& c, Scratch& s, const Span& t, int32_t r,
                      int32_t keep) {
  for (int b = 0; b < 2; ++b) {
    if (s.held[b] == r) return s.row<Sample>(b);
  }
  const int b = s.held[0] == keep   ? 1
                : s.held[1] == keep ? 0
                                    : (s.held[0] < s.held[1] ? 0 : 1);
  HorizontalRow(p, c, s, t, r, s.row<Sample>(b));
  s.held[b] = r;
  return s.row<Sample>(b);
}

void Blend(const Plan& p, const Columns&, const int32_t* h0, const int32_t* h1,
           const RowBlend& b, int32_t count, uint8_t* out) {
  p.kernels->v(h0, h1, b.cy0, b.cy1, count, out);
}
// Narrow rows whose row weights are multiples of 2^s with t + s >= 14 (both
// weights of exact ratios such as 3:2 and 1:2) blend in 16-bit lanes.
void Blend(const Plan& p, const Columns& c, const int16_t* h0, const int16_t* h1,
           const RowBlend& b, int32_t count, uint8_t* out) {
  const int32_t s = __builtin_ctz(static_cast<uint32_t>(b.cy0 | b.cy1));
  if (kResizeShift - c.shift + s >= 14) {
    return p.kernels->v_narrow16(h0, h1, static_cast<int16_t>(b.cy0 >> s),
                                 static_cast<int16_t>(b.cy1 >> s), c.shift - s, count, out);
  }
  p.kernels->v_narrow(h0, h1, b.cy0, b.cy1, c.shift, count, out);
}

// Two horizontal rows over span t and the vertical blend. A weight of 0
// needs no horizontal row. Rows are kept in s from one destination row to
// the next (`keeps_rows`, whole rows only), or computed for this span.
template <typename Sample>
void HorizontalFirstRow(const Plan& p, const Columns& c, Scratch& s, const Span& t,
                        const RowBlend& b, bool keeps_rows, uint8_t* out) {
  auto row = [&](int32_t r, int32_t keep, int index) -> const Sample* {
    if (keeps_rows) return HeldRow<Sample>(p, c, s, t, r, keep);
    HorizontalRow(p, c, s, t, r, s.row<Sample>(index));
    return s.row<Sample>(index);
  };
  const Sample* h0 = b.cy0 == 0 ? nullptr : row(b.r0, b.r1, 0);
  const Sample* h1 = b.cy1 == 0 ? h0 : row(b.r1, b.r0, 1);
  if (h0 == nullptr) h0 = h1;
  Blend(p, c, h0, h1, b, t.n * p.ch, out);
}

// The two source rows over the samples the columns of span t read, blended
// into the horizontal rows of s, then one horizontal pass to bytes through
// the table's full weights, rebased to the blended samples. False, with
// nothing done, where those samples do not fit.
bool VerticalFirstRow(const Plan& p, Scratch& s, const Span& t, const RowBlend& b,
                      uint8_t* out) {
  const int32_t base = p.sw == 1 ? 0 : t.offsets[0];
  const int64_t samples = (p.sw == 1 ? 0 : t.offsets[t.n - 1] - base) + 2 * int64_t{p.ch};
  if (samples > s.rows_samples()) return false;
  int32_t* v = s.row<int32_t>(0);
  s.held[0] = -1;
  s.held[1] = -1;
  if (p.sw == 1) {
    p.kernels->v_source(p.SrcRow(b.r0), p.SrcRow(b.r1), b.cy0, b.cy1, p.ch, v);
    std::memcpy(v + p.ch, v, p.ch * sizeof(int32_t));
  } else {
    for (int32_t j = 0; j < t.n; ++j) t.offsets[j] -= base;
    p.kernels->v_source(p.SrcRow(b.r0) + base, p.SrcRow(b.r1) + base, b.cy0, b.cy1,
                        static_cast<int32_t>(samples), v);
  }
  p.kernels->h_blended(v, static_cast<int32_t>(samples), t.offsets, t.weights, t.n, p.ch,
                       kResizeShift, out);
  return true;
}

// The two source rows over the pixels that the 2x columns of span t read,
// blended in 16 bits into the horizontal rows of s (the row weights divided
// by their power of two 2^s), then one pattern pass to bytes with shift
// 22 - 9 - s. The n columns read at most n / 2 + 2 pixels, which the rows'
// 4n 16-bit samples per channel always hold.
void DoubleVerticalFirstRow(const Plan& p, Scratch& s, const Span& t, const RowBlend& b,
                            uint8_t* out) {
  const int32_t last = p.sw - 2;
  const int32_t lo = std::clamp(PatternFirstPixel(kDoubleColumns, t.first), 0, last);
  const int32_t hi =
      std::clamp(PatternFirstPixel(kDoubleColumns, t.first + t.n - 1) + 1, 0, last);
  const int64_t samples = static_cast<int64_t>(hi - lo + 1) * p.ch;
  int16_t* v = s.row<int16_t>(0);
  const int32_t shift = RowWeightShift(b);
  const int64_t start = static_cast<int64_t>(lo) * p.ch;
  p.kernels->v_source16(p.SrcRow(b.r0) + start, p.SrcRow(b.r1) + start,
                        static_cast<int16_t>(b.cy0 >> shift), static_cast<int16_t>(b.cy1 >> shift),
                        static_cast<int32_t>(samples), v);
  p.double_blended_h3(v, lo, static_cast<int32_t>(samples), p.sw, p.ch, t.first, t.n,
                      kResizeShift - 9 - shift, out);
}

// Destination row i at the 2x column ratio straight from its two source rows,
// the row weights divided by their power of two 2^s, with shift 22 - 9 - s.
void DoubleRow(const Plan& p, const RowBlend& b, int32_t i) {
  const int32_t shift = RowWeightShift(b);
  p.kernels->double_row(p.SrcRow(b.r0), p.SrcRow(b.r1), p.sw, p.ch, 0, p.dw,
                        static_cast<int16_t>(b.cy0 >> shift),
                        static_cast<int16_t>(b.cy1 >> shift), kResizeShift - 9 - shift,
                        p.DstRow(i));
}

// Destination rows i and i + 1 of ResizeBilinear at once where both are 2x
// rows that blend the same two source rows (those of b): true, or false
// with nothing done.
bool DoubleRowPair(const Plan& p, const Columns& c, const RowBlend& b, int32_t i) {
  if (i + 1 >= p.dh) return false;
  const RowBlend next = RowBlendOf(p, i + 1);
  if (next.r0 != b.r0 || next.r1 != b.r1 || StepFor(p, c, next, true) != Step::kDouble) {
    return false;
  }
  const int32_t shift = std::min(RowWeightShift(b), RowWeightShift(next));
  p.double_rows(p.SrcRow(b.r0), p.SrcRow(b.r1), p.sw, p.ch, 0, p.dw,
                static_cast<int16_t>(b.cy0 >> shift), static_cast<int16_t>(b.cy1 >> shift),
                static_cast<int16_t>(next.cy0 >> shift), static_cast<int16_t>(next.cy1 >> shift),
                kResizeShift - 9 - shift, p.DstRow(i), p.DstRow(i + 1));
  return true;
}

// Span t of destination row i by a step that reads the table, filled there.
void RunTableStep(const Plan& p, const Columns& c, Scratch& s, Step step, const RowBlend& b,
                  const Span& t, bool keeps_rows, uint8_t* out) {
  switch (step) {
    case Step::kGather:
      return GatherColumns(p, c, t, b.cy0 == 0 ? b.r1 : b.r0, out);
    case Step::kGatherBlend:
      return p.kernels->gather_v(p.SrcRow(b.r0), p.SrcRow(b.r1), p.sw * p.ch, t.offsets, t.n,
                                 p.ch, b.cy0, b.cy1, out);
    case Step::kVerticalFirst:
      if (VerticalFirstRow(p, s, t, b, out)) return;
      // The samples of a downscaling span may not fit: two wide rows.
      return HorizontalFirstRow<int32_t>(p, c, s, t, b, false, out);
    case Step::kFused:
      return p.kernels->fused(p.SrcRow(b.r0), p.SrcRow(b.r1), p.sw * p.ch, t.offsets,
                              t.weights, t.n, p.ch, b.cy0, b.cy1, out);
    case Step::kDoubleVerticalFirst:
      return DoubleVerticalFirstRow(p, s, t, b, out);
    case Step::kThreeHalvesFused: {
      const int32_t shift = RowWeightShift(b);
      return p.three_halves_fused_h3(p.SrcRow(b.r0), p.SrcRow(b.r1), p.sw, p.ch, t.first, t.n,
                                     static_cast<int16_t>(b.cy0 >> shift),
                                     static_cast<int16_t>(b.cy1 >> shift),
                                     kResizeShift - 9 - shift, out);
    }
    case Step::kRows:
      if (c.narrow) return HorizontalFirstRow<int16_t>(p, c, s, t, b, keeps_rows, out);
      return HorizontalFirstRow<int32_t>(p, c, s, t, b, keeps_rows, out);
    default:
      return;
  }
}

void RunStep(const Plan& p, const Columns& c, Scratch& s, Step step, const RowBlend& b,
             int32_t i) {
  switch (step) {
    case Step::kCopy:
      return CopyScaleOneRow(p, i);
    case Step::kDirect:
      return DirectColumns(p, b, i, 0, s);
    case Step::kBox:
      return BoxRow(p, c, b, i, s);
    case Step::kDouble:
      return DoubleRow(p, b, i);
    default:
      return RunTableStep(p, c, s, step, b, {0, p.dw, s.offsets(), s.weights()}, true,
                          p.DstRow(i));
  }
}

// One scratch for the call, obtained before the first row: its table is
// filled once and its horizontal rows serve every row that blends the same
// source rows.
void ResizeWhole(const Plan& p) {
  const bool table = p.HasTable();
  Scratch s(p, table ? p.dw : 0, table ? static_cast<int64_t>(p.dw) * p.ch : 0);
  Columns c = p.known;
  if (p.source == ColumnSource::kIntegerRatio) {
    FillIntegerRatioTable(p, {0, p.dw, s.offsets(), s.weights()});
  } else if (p.source == ColumnSource::kRule) {
    const Span t{0, p.dw, s.offsets(), s.weights()};
    p.kernels->columns(p.scale_x, p.sw, p.ch, 0, p.dw, t.offsets, t.weights);
    ColumnClassifier classes;
    classes.Add(p, t);
    c = classes.Result(p);
    // Steps keeping rows never blend vertically first: narrow weights.
    if (c.narrow) NarrowWeights(t, kResizeShift - c.shift);
  }
  if (AllBoxRows(p, c)) return BoxRows(p, [] { return 0; });
  for (int32_t i = 0; i < p.dh; ++i) {
    const RowBlend b = RowBlendOf(p, i);
    const Step step = StepFor(p, c, b, true);
    // Every row is then a copy: all at once.
    if (step == Step::kCopy) return CopyScaleOneRows(p, i, p.dh);
    if (step == Step::kDouble && DoubleRowPair(p, c, b, i)) {
      ++i;
      continue;
    }
    RunStep(p, c, s, step, b, i);
  }
}

// The classes of the rule's table, from its spans computed in s.
Columns FindColumnClasses(const Plan& p, Scratch& s, int32_t chunk) {
  ColumnClassifier classes;
  for (int32_t first = 0; first < p.dw; first += chunk) {
    const Span t{first, std::min(chunk, p.dw - first), s.offsets(), s.weights()};
    p.kernels->columns(p.scale_x, p.sw, p.ch, t.first, t.n, t.offsets, t.weights);
    classes.Add(p, t);
  }
  return classes.Result(p);
}

// Gathered columns at an integer ratio step evenly: their rows need no table.
bool StepsOffsets(const Plan& p, Step step) {
  return step == Step::kGatherBlend && p.source == ColumnSource::kIntegerRatio &&
         p.tuning->gather_by_step;
}

// Span t of a gathered row blending rows b at an integer ratio, from the
// offsets' arithmetic: the free columns, then those taking pixel sw - 2.
void GatherBlendByStep(const Plan& p, const RowBlend& b, const Span& t, uint8_t* out) {
  const IntegerRatioOffsets o = IntegerRatioOffsetsOf(p, t);
  const uint8_t* row0 = p.SrcRow(b.r0);
  const uint8_t* row1 = p.SrcRow(b.r1);
  const int32_t row_bytes = p.sw * p.ch;
  p.kernels->gather_v_step(row0, row1, row_bytes, o.offset, o.step, o.free, p.ch, b.cy0, b.cy1,
                           out);
  p.kernels->gather_v_step(row0, row1, row_bytes, o.last, 0, t.n - o.free, p.ch, b.cy0, b.cy1,
                           out + static_cast<int64_t>(o.free) * p.ch);
}

// Destination row i of ResizeBilinearParallel by a step that reads the
// table, chunk by chunk through the table and rows of s.
void ChunkedRow(const Plan& p, const Columns& c, Scratch& s, Step step, const RowBlend& b,
                int32_t i, int32_t chunk) {
  const bool narrow = ReadsNarrowWeights(c, step);
  // Narrow rows of a column pattern, and its rows blended vertically first,
  // need no table.
  const bool fill = !(p.pattern_h3 != nullptr && (narrow || step == Step::kDoubleVerticalFirst ||
                                                   step == Step::kThreeHalvesFused));
  const bool steps_offsets = StepsOffsets(p, step);
  for (int32_t first = 0; first < p.dw; first += chunk) {
    const Span t{first, std::min(chunk, p.dw - first), s.offsets(), s.weights()};
    if (steps_offsets) {
      GatherBlendByStep(p, b, t, p.DstRow(i) + static_cast<int64_t>(first) * p.ch);
      continue;
    }
    if (fill) FillSpan(p, c, t, narrow, ReadsWeights(step));
    RunTableStep(p, c, s, step, b, t, false, p.DstRow(i) + static_cast<int64_t>(first) * p.ch);
  }
}

// Every row obtains its own scratch and releases it before the next row
// starts: the coefficient pairs, and, when its step reads a column table,
// the table (and the horizontal rows, if the step writes any) of one chunk of
// columns, computed chunk by chunk. The classes of the table, the same in
// every row, are found once, in the first row's scratch.
void ResizeRowByRow(const Plan& p) {
  if (p.source == ColumnSource::kScaleOne) {
    for (int32_t i = 0; i < p.dh; ++i) {
      const Scratch s(p, 0, 0);
      CopyScaleOneRow(p, i);
    }
    return;
  }
  if (AllBoxRows(p, p.known)) return BoxRows(p, [&p] { return Scratch(p, 0, 0); });
  const int32_t chunk = ChunkColumns(p);
  const int64_t chunk_samples = static_cast<int64_t>(chunk) * p.ch;
  std::optional<Columns> classes;
  if (p.source != ColumnSource::kRule) classes = p.known;
  for (int32_t i = 0; i < p.dh; ++i) {
    const RowBlend b = RowBlendOf(p, i);
    if (!classes) {
      Scratch s(p, chunk, chunk_samples);
      classes = FindColumnClasses(p, s, chunk);
      const Step step = StepFor(p, *classes, b, false);
      if (ReadsTable(step)) {
        ChunkedRow(p, *classes, s, step, b, i, chunk);
      } else {
        RunStep(p, *classes, s, step, b, i);
      }
      continue;
    }
    const Step step = StepFor(p, *classes, b, false);
    if (!ReadsTable(step)) {
      Scratch s(p, 0, 0);
      RunStep(p, *classes, s, step, b, i);
      continue;
    }
    const bool table = !StepsOffsets(p, step) && step != Step::kThreeHalvesFused;
    Scratch s(p, table ? chunk : 0, WritesRows(step) ? chunk_samples : 0);
    ChunkedRow(p, *classes, s, step, b, i, chunk);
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
