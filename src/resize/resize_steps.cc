#include "resize/resize_steps.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "resize/resize_coeffs.h"

namespace pixelprep::detail::resize {
namespace {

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

// Columns first .. dw - 1 of destination row i (blend b) sample by sample
// with the four-product sum, through the coefficient pairs of s:
// cy0, cy1, cx0, cx1.
void DirectColumns(const Plan& p, const RowBlend& b, int32_t i, int32_t first, Scratch& s) {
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
      const int32_t sum =
          row0[x0 + k] * w00 + row1[x0 + k] * w01 + row0[x1 + k] * w10 + row1[x1 + k] * w11;
      out[static_cast<int64_t>(j) * p.ch + k] = static_cast<uint8_t>(sum >> kResizeShift);
    }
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

// A destination row that takes one source row with full weight, through a
// column table of full weights, is a copy of source pixels: the leading
// columns that copy the source's own columns (all but the last at scale 1)
// as one block, the others by the gather row.
void GatherColumns(const Plan& p, const Columns& c, const Span& t, int32_t r, uint8_t* out) {
  const uint8_t* row = p.SrcRow(r);
  const int32_t identity = std::clamp(c.identity - t.first, 0, t.n);
  std::memcpy(out, row + static_cast<int64_t>(t.first) * p.ch,
              static_cast<size_t>(identity) * p.ch);
  p.kernels->gather(row, p.sw * p.ch, t.offsets + identity, t.n - identity, p.ch,
                    out + static_cast<int64_t>(identity) * p.ch);
}

// A gathered row blending rows b through the table: the leading columns
// that read the source's own columns (scale 1) as one blend of the rows'
// samples, the others by the gather row.
void GatherBlend(const Plan& p, const Columns& c, const Span& t, const RowBlend& b, uint8_t* out) {
  const uint8_t* row0 = p.SrcRow(b.r0);
  const uint8_t* row1 = p.SrcRow(b.r1);
  const int32_t identity = std::clamp(c.identity - t.first, 0, t.n);
  const int64_t start = static_cast<int64_t>(t.first) * p.ch;
  p.kernels->v_source_bytes(row0 + start, row1 + start, b.cy0, b.cy1, identity * p.ch, out);
  p.kernels->gather_v(row0, row1, p.sw * p.ch, t.offsets + identity, t.n - identity, p.ch, b.cy0,
                      b.cy1, out + static_cast<int64_t>(identity) * p.ch);
}

const HorizontalKernels<int32_t>& HorizontalOf(const ResizeKernels& k, int32_t*) { return k.wide; }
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
  const int b = s.held[0] == keep ? 1 : s.held[1] == keep ? 0 : (s.held[0] < s.held[1] ? 0 : 1);
  HorizontalRow(p, c, s, t, r, s.row<Sample>(b));
  s.held[b] = r;
  return s.row<Sample>(b);
}

void Blend(const Plan& p, const Columns&, const int32_t* h0, const int32_t* h1, const RowBlend& b,
           int32_t count, uint8_t* out) {
  p.kernels->v(h0, h1, b.cy0, b.cy1, count, out);
}
// Narrow rows whose row weights are multiples of 2^s with t + s >= 14 (both
// weights of exact ratios such as 3:2 and 1:2) blend in 16-bit lanes.
void Blend(const Plan& p, const Columns& c, const int16_t* h0, const int16_t* h1, const RowBlend& b,
           int32_t count, uint8_t* out) {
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
// the table's full weights, its offsets rebased to the blended samples in
// the table of s. False, with nothing done, where those samples do not fit.
bool VerticalFirstRow(const Plan& p, Scratch& s, const Span& t, const RowBlend& b, uint8_t* out) {
  const int32_t base = p.sw == 1 ? 0 : t.offsets[0];
  const int64_t samples = (p.sw == 1 ? 0 : t.offsets[t.n - 1] - base) + 2 * int64_t{p.ch};
  if (samples > s.rows_samples()) return false;
  int32_t* v = s.row<int32_t>(0);
  int32_t* offsets = s.offsets();
  s.held[0] = -1;
  s.held[1] = -1;
  if (p.sw == 1) {
    std::memcpy(offsets, t.offsets, t.n * sizeof(int32_t));
    p.kernels->v_source(p.SrcRow(b.r0), p.SrcRow(b.r1), b.cy0, b.cy1, p.ch, v);
    std::memcpy(v + p.ch, v, p.ch * sizeof(int32_t));
  } else {
    for (int32_t j = 0; j < t.n; ++j) offsets[j] = t.offsets[j] - base;
    p.kernels->v_source(p.SrcRow(b.r0) + base, p.SrcRow(b.r1) + base, b.cy0, b.cy1,
                        static_cast<int32_t>(samples), v);
  }
  p.kernels->h_blended(v, static_cast<int32_t>(samples), offsets, t.weights, t.n, p.ch,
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
  const int32_t hi = std::clamp(PatternFirstPixel(kDoubleColumns, t.first + t.n - 1) + 1, 0, last);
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
                        static_cast<int16_t>(b.cy0 >> shift), static_cast<int16_t>(b.cy1 >> shift),
                        kResizeShift - 9 - shift, p.DstRow(i));
}

// Span t of destination row i by a step that reads the table, filled there.
void RunTableStep(const Plan& p, const Columns& c, Scratch& s, Step step, const RowBlend& b,
                  const Span& t, bool keeps_rows, uint8_t* out) {
  switch (step) {
    case Step::kGather:
      return GatherColumns(p, c, t, b.cy0 == 0 ? b.r1 : b.r0, out);
    case Step::kGatherBlend:
      return GatherBlend(p, c, t, b, out);
    case Step::kVerticalFirst:
      if (VerticalFirstRow(p, s, t, b, out)) return;
      // The samples of a downscaling span may not fit: two wide rows.
      return HorizontalFirstRow<int32_t>(p, c, s, t, b, false, out);
    case Step::kFused:
      return p.kernels->fused(p.SrcRow(b.r0), p.SrcRow(b.r1), p.sw * p.ch, t.offsets, t.weights,
                              t.n, p.ch, b.cy0, b.cy1, out);
    case Step::kDoubleVerticalFirst:
      return DoubleVerticalFirstRow(p, s, t, b, out);
    case Step::kThreeHalvesFused: {
      const int32_t shift = RowWeightShift(b);
      return p.three_halves_fused_h3(p.SrcRow(b.r0), p.SrcRow(b.r1), p.sw, p.ch, t.first, t.n,
                                     static_cast<int16_t>(b.cy0 >> shift),
                                     static_cast<int16_t>(b.cy1 >> shift), kResizeShift - 9 - shift,
                                     out);
    }
    case Step::kRows:
      if (c.narrow) return HorizontalFirstRow<int16_t>(p, c, s, t, b, keeps_rows, out);
      return HorizontalFirstRow<int32_t>(p, c, s, t, b, keeps_rows, out);
    default:
      return;
  }
}

// Span t of a gathered row blending rows b at an integer ratio, from the
// offsets' arithmetic: the free columns, then those taking pixel sw - 2.
void GatherBlendByStep(const Plan& p, const RowBlend& b, const Span& t, uint8_t* out) {
  const IntegerRatioOffsets o = IntegerRatioOffsetsOf(p, t);
  const uint8_t* row0 = p.SrcRow(b.r0);
  const uint8_t* row1 = p.SrcRow(b.r1);
  const int32_t row_bytes = p.sw * p.ch;
  // At scale 1 the free columns read the source's own.
  if (o.step == p.ch) {
    p.kernels->v_source_bytes(row0 + o.offset, row1 + o.offset, b.cy0, b.cy1, o.free * p.ch, out);
  } else {
    p.kernels->gather_v_step(row0, row1, row_bytes, o.offset, o.step, o.free, p.ch, b.cy0, b.cy1,
                             out);
  }
  p.kernels->gather_v_step(row0, row1, row_bytes, o.last, 0, t.n - o.free, p.ch, b.cy0, b.cy1,
                           out + static_cast<int64_t>(o.free) * p.ch);
}

}  // namespace

void FillIntegerRatioTable(const Plan& p, const Span& t) {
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

void NarrowWeights(const Span& t, int32_t shift) {
  for (int32_t n = 0; n < 2 * t.n; ++n) {
    t.weights[n] = static_cast<int16_t>(t.weights[n] >> shift);
  }
}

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

void CopyScaleOneRow(const Plan& p, int32_t i) {
  const size_t row_bytes = static_cast<size_t>(p.dw) * p.ch;
  const uint8_t* row = p.SrcRow(std::min(i, p.sh - 2));
  uint8_t* out = p.DstRow(i);
  p.kernels->copy(row, row_bytes - p.ch, out);
  CopyPixel(out + row_bytes - p.ch, row + row_bytes - 2 * p.ch, p.ch);
}

void IntegerRatioBoxRow(const Plan& p, const uint8_t* row0, const uint8_t* row1, uint8_t* out) {
  const int32_t k = p.sw / p.dw;
  if (k > 2) {
    const int32_t start = (k / 2 - 1) * p.ch;
    return p.kernels->box_step(row0 + start, row1 + start, p.sw * p.ch - start, k * p.ch, p.dw,
                               p.ch, out);
  }
  p.kernels->box(row0, row1, p.dw, p.ch, out);
  const int64_t last = static_cast<int64_t>(p.sw - 2) * p.ch;
  out += static_cast<int64_t>(p.dw - 1) * p.ch;
  for (int32_t k = 0; k < p.ch; ++k) {
    out[k] = static_cast<uint8_t>((row0[last + k] + row1[last + k]) >> 1);
  }
}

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

void RunStep(const Plan& p, const Columns& c, Scratch& s, Step step, const RowBlend& b, int32_t i) {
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
      return RunTableStep(p, c, s, step, b, {0, p.dw, s.offsets(), s.weights()}, true, p.DstRow(i));
  }
}

Columns FillCallTable(const Plan& p, const Span& t, bool keeps_rows) {
  if (p.source == ColumnSource::kIntegerRatio) {
    FillIntegerRatioTable(p, t);
    return p.known;
  }
  p.kernels->columns(p.scale_x, p.sw, p.ch, 0, t.n, t.offsets, t.weights);
  ColumnClassifier classes;
  classes.Add(p, t);
  const Columns c = classes.Result(p);
  if (c.narrow && (keeps_rows || !c.vertical_first)) NarrowWeights(t, kResizeShift - c.shift);
  return c;
}

void ChunkedRow(const Plan& p, const Columns& c, const Span& table, Scratch& s, Step step,
                const RowBlend& b, int32_t i, int32_t chunk) {
  const bool steps_offsets = StepsOffsets(p, step);
  for (int32_t first = 0; first < p.dw; first += chunk) {
    const Span t{first, std::min(chunk, p.dw - first), table.offsets + first,
                 table.weights + 2 * static_cast<int64_t>(first)};
    uint8_t* out = p.DstRow(i) + static_cast<int64_t>(first) * p.ch;
    if (steps_offsets) {
      GatherBlendByStep(p, b, t, out);
      continue;
    }
    RunTableStep(p, c, s, step, b, t, false, out);
  }
}

}  // namespace pixelprep::detail::resize
