// ResizeBilinear and ResizeBilinearParallel: argument checks and the row
// loops of a call's plan (resize_plan.h) over its steps (resize_steps.h).
// Both entry points run the same plan with the same step for every
// destination row; they differ only in how long their scratch memory lives:
// the whole call, or one row.
#include <algorithm>

#include "fp_environment.h"
#include "pixelprep.h"
#include "resize/resize_coeffs.h"
#include "resize/resize_plan.h"
#include "resize/resize_steps.h"

namespace pixelprep::detail::resize {
namespace {

// One scratch for the call, obtained before the first row: its table is
// filled once and its horizontal rows serve every row that blends the same
// source rows.
void ResizeWhole(const Plan& p) {
  const bool table = p.HasTable();
  Scratch s(p, table ? p.dw : 0, table ? static_cast<int64_t>(p.dw) * p.ch : 0);
  const Columns c = table ? FillCallTable(p, {0, p.dw, s.offsets(), s.weights()}, true) : p.known;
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

// Every row obtains its own scratch and releases it before the next row
// starts: the coefficient pairs, and, when its step reads a column table,
// the horizontal rows (if the step writes any) of one chunk of columns,
// computed chunk by chunk. The column table, the same in every row, is
// obtained and filled once, before the first row is written.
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
  Scratch call(p, p.HasTable() ? p.dw : 0, 0);
  const Span table{0, p.dw, call.offsets(), call.weights()};
  const Columns classes = p.HasTable() ? FillCallTable(p, table, false) : p.known;
  for (int32_t i = 0; i < p.dh; ++i) {
    const RowBlend b = RowBlendOf(p, i);
    const Step step = StepFor(p, classes, b, false);
    if (!ReadsTable(step)) {
      Scratch s(p, 0, 0);
      RunStep(p, classes, s, step, b, i);
      continue;
    }
    // A chunk's table holds the offsets of rows blended vertically first.
    Scratch s(p, step == Step::kVerticalFirst || p.sw == 1 ? chunk : 0,
              WritesRows(step) ? chunk_samples : 0);
    ChunkedRow(p, classes, table, s, step, b, i, chunk);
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
}  // namespace pixelprep::detail::resize

extern "C" PIXELPREP_API int ResizeBilinear(const ImageBuffer* src, ImageBuffer* dst) {
  const pixelprep::detail::DefaultFpEnvironment default_fp_environment;
  return pixelprep::detail::resize::Resize(src, dst, pixelprep::detail::resize::ResizeWhole);
}

extern "C" PIXELPREP_API int ResizeBilinearParallel(const ImageBuffer* src, ImageBuffer* dst) {
  const pixelprep::detail::DefaultFpEnvironment default_fp_environment;
  return pixelprep::detail::resize::Resize(src, dst, pixelprep::detail::resize::ResizeRowByRow);
}
