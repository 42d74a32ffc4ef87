#include "resize/resize_plan.h"

#include <algorithm>

#include "dispatch.h"
#include "resize/resize_coeffs.h"

namespace pixelprep::detail::resize {
namespace {

// Widest destination row, in samples, that gets a column table and cached
// horizontal rows; wider rows (only from extreme image shapes) are blended
// sample by sample, so that scratch memory never grows with the image.
constexpr int64_t kMaxTableSamples = int64_t{1} << 20;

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
  return {kResizeShift - t, true, k % 2 == 1, k == 1 ? dw - 1 : 0, k == 2 ? dw - 1 : 0, false};
}

// At an integer ratio k of the rows, as of the columns, the position of row
// i is k * i + (k - 1) / 2 exactly: the fraction is 0 for odd k and 1/2 for
// even k, and only at k = 1 does the last row reach sh - 1 and take row sh - 2
// alone. This is what ResizeRowCoeff gives, without evaluating it per row.
RowCoeff IntegerRatioRowCoeff(int32_t k, int32_t i, int32_t src_height) {
  const bool even = k % 2 == 0;
  const int32_t row = k * i + (even ? k / 2 - 1 : (k - 1) / 2);
  return {std::min(row, src_height - 2), static_cast<int16_t>(even ? 1024 : 2048)};
}

}  // namespace

void ColumnClassifier::Add(const Plan& p, const Span& t) {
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
Columns ColumnClassifier::Result(const Plan& p) const {
  // The columns read up to the second pixel of the last column (offsets
  // never decrease); a source one column wide is read as two equal columns.
  const int64_t samples_read = (p.sw == 1 ? 0 : last_offset_) + 2 * static_cast<int64_t>(p.ch);
  const bool vertical_first = samples_read <= static_cast<int64_t>(p.dw) * p.ch &&
                              !(p.ch == 3 && p.tuning->h3_before_vertical) &&
                              !(p.ch == 1 && p.tuning->h1_before_vertical);
  // Each pair sums to 2048, so bits is never 0 and t is at most 11.
  const int32_t t = __builtin_ctz(static_cast<uint32_t>(bits_));
  if (t < 4) return {kResizeShift, false, false, 0, 0, vertical_first};
  return {kResizeShift - t,    true,          t == 11, t == 11 ? identity_ : 0,
          t == 10 ? half_ : 0, vertical_first};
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

RowBlend RowBlendOf(const Plan& p, int32_t i) {
  const RowCoeff c = p.row_ratio > 0 ? IntegerRatioRowCoeff(p.row_ratio, i, p.sh)
                                     : ResizeRowCoeff(p.scale_y, i, p.sh);
  return {c.row, std::min(c.row + 1, p.sh - 1), c.c0, static_cast<int16_t>(kResizeOne - c.c0)};
}

int32_t ChunkColumns(const Plan& p) { return std::min(p.dw, std::clamp(8192 / p.ch, 1, 2048)); }

IntegerRatioOffsets IntegerRatioOffsetsOf(const Plan& p, const Span& t) {
  const int32_t k = p.sw / p.dw;
  const int32_t last = p.sw - 2;
  const int64_t start = k % 2 == 0 ? k / 2 - 1 : (k - 1) / 2;
  return {static_cast<int32_t>(start + static_cast<int64_t>(k) * t.first) * p.ch, k * p.ch,
          static_cast<int32_t>(std::clamp<int64_t>((last - start + k - 1) / k - t.first, 0, t.n)),
          last * p.ch};
}

Step StepFor(const Plan& p, const Columns& c, const RowBlend& b, bool keeps_rows) {
  if (p.source == ColumnSource::kScaleOne) return Step::kCopy;
  if (p.source == ColumnSource::kDirect) return Step::kDirect;
  if (c.gather) return b.cy0 == 0 || b.cy1 == 0 ? Step::kGather : Step::kGatherBlend;
  // At 2:1 on both axes the four weights of a sample are all 2^20.
  if (c.half > 0 && b.cy0 == 1024 && b.cy1 == 1024) return Step::kBox;
  // Row weights of 2^6 or coarser keep the weights of both passes in bytes.
  if ((keeps_rows ? p.double_rows != nullptr : p.double_row != nullptr) && RowWeightShift(b) >= 6) {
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

bool WritesRows(Step step) {
  return step == Step::kVerticalFirst || step == Step::kRows || step == Step::kDoubleVerticalFirst;
}

bool AllBoxRows(const Plan& p, const Columns& c) {
  if (p.source != ColumnSource::kIntegerRatio || p.row_ratio == 0 || p.row_ratio % 2 != 0) {
    return false;
  }
  const int32_t k = p.sw / p.dw;
  if (k > 2) return k % 2 == 0 && p.ch == 4 && p.tuning->box_by_step;
  return k == 2 && c.half > 0;
}

bool StepsOffsets(const Plan& p, Step step) {
  return step == Step::kGatherBlend && p.source == ColumnSource::kIntegerRatio &&
         p.tuning->gather_by_step;
}

}  // namespace pixelprep::detail::resize
