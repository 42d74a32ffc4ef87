// The steps of a resize: the scratch memory a row or call works in, the
// column table, and the code that computes a destination row (or a span of
// one) by the step its plan names, through the plan's kernels.
#ifndef PIXELPREP_SRC_RESIZE_RESIZE_STEPS_H_
#define PIXELPREP_SRC_RESIZE_RESIZE_STEPS_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "resize/resize_plan.h"

namespace pixelprep::detail::resize {

// Scratch memory of a call or of one row, in one block: the column table of
// `columns` entries and two horizontal rows of `row_samples` int32_t samples
// each (with the source rows they hold, for steps that keep any), for a
// source one column wide its row widened to two equal columns so that every
// kernel may read the pixel after the one it starts from, and the two
// coefficient pairs, which every path obtains (so that a failure to obtain
// memory gives 101 whichever path a shape takes). ResizeBilinear keeps the
// table and rows of its whole width; ResizeBilinearParallel the table of its
// whole width in a block of the call, and in each row's block the rows (and
// for rows blended vertically first the rebased offsets) of one chunk.
// operator new is called directly: a compiler may drop an unused
// new-expression, not this call.
class Scratch {
 public:
  Scratch(const Plan& p, int32_t columns, int64_t row_samples)
      : row_bytes_(static_cast<size_t>(row_samples) * sizeof(int32_t)),
        table_bytes_(static_cast<size_t>(columns) * 2 * sizeof(int32_t)),
        widened_bytes_(columns > 0 && p.sw == 1 ? 2 * static_cast<size_t>(p.ch) : 0),
        block_(static_cast<unsigned char*>(::operator new(2 * row_bytes_ + table_bytes_ +
                                                          widened_bytes_ + 4 * sizeof(int16_t)))) {}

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

// The table of span t at an integer ratio, its weights narrow.
void FillIntegerRatioTable(const Plan& p, const Span& t);

// Divides every weight of span t by 2^shift.
void NarrowWeights(const Span& t, int32_t shift);

// Rows first .. end - 1 of the copy at scale 1: the source rows as one
// block, then the last pixel of each row from the one before it.
void CopyScaleOneRows(const Plan& p, int32_t first, int32_t end);

// Row i of the copy at scale 1 on its own: its source row but the last
// pixel, then pixel sw - 2 once more, so that no byte is written twice.
void CopyScaleOneRow(const Plan& p, int32_t i);

// The sum shifted by 22 of four weights 2^20 is the truncated mean of the
// four pixels: the leading columns come straight from the two source rows.
// At the integer ratio sw = 2 dw the one column left takes column sw - 2
// alone, the mean of its two rows; the box row runs over it too, which keeps
// its reads in the rows (pixels sw - 2, sw - 1) and its last step whole, and
// the column is then overwritten. At even ratios k >= 4 no column reaches
// sw - 2: the box row by steps of k pixels from pixel k / 2 - 1.
void IntegerRatioBoxRow(const Plan& p, const uint8_t* row0, const uint8_t* row1, uint8_t* out);

// The rows of a call whose rows are all box rows (AllBoxRows). `obtain`
// gives what each row holds while it is computed: nothing, or the row's own
// scratch.
// Row i blends rows k i + k / 2 - 1 and the next one at the even row ratio
// k (RowBlendOf's rows, which none of them clamps).
template <typename Obtain>
void BoxRows(const Plan& p, Obtain obtain) {
  const int32_t first = p.row_ratio / 2 - 1;
  for (int32_t i = 0; i < p.dh; ++i) {
    [[maybe_unused]] const auto held = obtain();
    const int32_t r0 = p.row_ratio * i + first;
    IntegerRatioBoxRow(p, p.SrcRow(r0), p.SrcRow(r0 + 1), p.DstRow(i));
  }
}

// Destination rows i and i + 1 of ResizeBilinear at once where both are 2x
// rows that blend the same two source rows (those of b): true, or false
// with nothing done.
bool DoubleRowPair(const Plan& p, const Columns& c, const RowBlend& b, int32_t i);

// Destination row i, whole, by the step, through the table of s where it
// reads one: every row of ResizeBilinear, and those of ResizeBilinearParallel
// whose step reads no table.
void RunStep(const Plan& p, const Columns& c, Scratch& s, Step step, const RowBlend& b, int32_t i);

// Fills the column table of the whole width into t (a table source's) and
// returns its classes. The weights are narrow where the table is and the
// call's rows read narrow ones: always where rows are kept from row to row
// (`keeps_rows`), otherwise unless the rows are blended vertically first.
Columns FillCallTable(const Plan& p, const Span& t, bool keeps_rows);

// Destination row i of ResizeBilinearParallel by a step that reads the
// table, chunk by chunk through the call's table (filled by FillCallTable)
// and the rows of s, which holds a chunk's table for the rows blended
// vertically first.
void ChunkedRow(const Plan& p, const Columns& c, const Span& table, Scratch& s, Step step,
                const RowBlend& b, int32_t i, int32_t chunk);

}  // namespace pixelprep::detail::resize

#endif  // PIXELPREP_SRC_RESIZE_RESIZE_STEPS_H_
