// The plan of a resize: what is known of a call before its first row (the
// shapes, the kernel set and its tuning, where the columns come from), the
// two source rows and weights of each destination row, and which step
// computes it. The steps themselves are in resize_steps.h.
#ifndef PIXELPREP_SRC_RESIZE_RESIZE_PLAN_H_
#define PIXELPREP_SRC_RESIZE_RESIZE_PLAN_H_

#include <cstdint>

#include "pixelprep.h"
#include "resize/resize_kernels.h"

namespace pixelprep::detail::resize {

// How a call's column table is kept: narrow when every weight is a multiple
// of 2^t with t >= 4 (the weights are then divided by 2^t), and as plain
// copies of source pixels when every cx1 is 0.
struct Columns {
  int32_t shift;  // of the blends: 22, or 22 - t for narrow rows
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
  Columns known;      // the classes of an integer ratio's table
  int32_t row_ratio;  // sh / dh where that is an integer ratio, else 0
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

  const uint8_t* SrcRow(int32_t r) const { return src + static_cast<int64_t>(r) * sw * ch; }
  uint8_t* DstRow(int32_t i) const { return dst + static_cast<int64_t>(i) * dw * ch; }
  bool HasTable() const {
    return source == ColumnSource::kIntegerRatio || source == ColumnSource::kRule;
  }
};

// The plan of resizing s into d with the active kernel set.
Plan MakePlan(const ImageBuffer& s, const ImageBuffer& d);

// The two source rows destination row i blends and their weights. A source
// one row high reads its only row twice.
struct RowBlend {
  int32_t r0, r1;
  int16_t cy0, cy1;
};

// The blend of destination row i.
RowBlend RowBlendOf(const Plan& p, int32_t i);

// Columns of a ResizeBilinearParallel row computed at a time, so that its
// scratch holds the table and horizontal rows of that many columns only:
// 2048, fewer for many channels (a chunk of at most 8192 samples, or one
// column). Narrower chunks end more kernel calls in their narrower tails;
// both narrower and wider ones were slower (docs/performance.md).
int32_t ChunkColumns(const Plan& p);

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
IntegerRatioOffsets IntegerRatioOffsetsOf(const Plan& p, const Span& t);

// The classes of a table that ResizeColumnCoeff gives, found from its spans
// in order of their columns.
class ColumnClassifier {
 public:
  // Adds the next span of the table, in order of its columns.
  void Add(const Plan& p, const Span& t);

  // The classes of the spans added.
  Columns Result(const Plan& p) const;

 private:
  int32_t bits_ = 0;
  int32_t identity_ = 0;
  int32_t half_ = 0;
  int32_t last_offset_ = 0;
};

// What a destination row is computed by.
enum class Step {
  kCopy,                 // scale 1: a copy of a source row
  kDirect,               // the four-product sum per sample, without a table
  kBox,                  // 2:1 on both axes: the truncated mean of four pixels
  kGather,               // one source row through one-pixel columns: copies
  kGatherBlend,          // two source rows through one-pixel columns
  kVerticalFirst,        // the two source rows blended, then one horizontal pass
  kFused,                // both passes at once, three channels through full weights
  kRows,                 // two horizontal rows, then the vertical blend
  kDoubleVerticalFirst,  // 2x columns: the source rows blended in 16 bits, one pass
  kDouble,               // 2x columns: both passes at once, straight from the source rows
  kThreeHalvesFused,     // 3:2 columns: both passes at once in 16 bits
};

// The power of two that both row weights of b are multiples of.
inline int32_t RowWeightShift(const RowBlend& b) {
  return __builtin_ctz(static_cast<uint32_t>(b.cy0 | b.cy1));
}

// The step of a row with blend b. Rows blended vertically first are less
// work than two horizontal rows and a blend, unless the scratch keeps its
// horizontal rows from row to row (keeps_rows) and most come from there.
Step StepFor(const Plan& p, const Columns& c, const RowBlend& b, bool keeps_rows);

// Whether the step reads the column table.
bool ReadsTable(Step step);

// Whether the step writes horizontal or blended rows into the scratch.
bool WritesRows(Step step);

// At even integer ratios on both axes (2:1, 4:1, ...) every row blends its
// two source rows with weights 1024 each (IntegerRatioRowCoeff), and every
// column its two pixels so: each row is a box row, which needs no step of
// its own, and the loop no more than the kernel call and, at 2:1 across,
// the last column. Above 2:1 across only where the tuning takes the box by
// steps.
bool AllBoxRows(const Plan& p, const Columns& c);

// Gathered columns at an integer ratio step evenly: their rows need no table.
bool StepsOffsets(const Plan& p, Step step);

}  // namespace pixelprep::detail::resize

#endif  // PIXELPREP_SRC_RESIZE_RESIZE_PLAN_H_
