// What the SIMD rows of every instruction set share: the limits of their wide
// loads, and the rows written once for any vector width: the vertical blends
// and the exact 2:1 rows.
//
// Every function here is static or a template over the including file's own
// operations type (declared in that file's anonymous namespace), so each
// instruction set's file keeps its own copy, compiled for it, and never shares
// one built for another.
#ifndef PIXELPREP_SRC_RESIZE_RESIZE_ROW_SIMD_H_
#define PIXELPREP_SRC_RESIZE_RESIZE_ROW_SIMD_H_

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "resize/resize_coeffs.h"
#include "resize/resize_row.h"
#include "resize/wide_columns.h"

namespace pixelprep::detail {

// The vector column rules convert positions to 32-bit integers, which every
// position of a source narrower than 2^30 fits; a source of one column has
// its own read rule. Other sources take the scalar rules.
static inline bool ColumnsFitSimd(int32_t src_width) {
  return src_width >= 2 && src_width < (int32_t{1} << 30);
}

// The vertical blends of ResizeRowV_C and ResizeRowVNarrow_C, 4 * V::kLanes
// samples per step. Every output byte depends on its own samples only, so a
// row of at least one step ends with a step that overlaps the one before it
// and rewrites the same bytes; shorter rows take the scalar row. The
// operations type V provides, for vectors of kLanes 32-bit lanes:
//   Vec, kLanes, Load, Store (unaligned), Pair16 (a 16-bit pair in every
//   32-bit lane), Weigh32 (a * w0 + b * w1 per 32-bit lane for values below
//   2^19 and a pair w = (w0, w1) summing to at most 2048), MaddLow16 and
//   MaddHigh16 (the pairs of 16-bit lanes of a and b, interleaved within
//   each 128-bit half, low or high four, weighed by one multiply-add),
//   ShiftRight32 (by a count in the low lane of an __m128i), PackBytes (four
//   vectors of consecutive samples to bytes in order) and PackPairBytes (the
//   four multiply-add results of MaddLow16, MaddHigh16 of two steps of
//   8 * kLanes / 4 samples to bytes in order).
template <class V>
void BlendRowV(const int32_t* h0, const int32_t* h1, int16_t cy0, int16_t cy1, int32_t count,
               uint8_t* dst) {
  constexpr int32_t kLanes = V::kLanes;
  constexpr int32_t kStep = 4 * kLanes;
  if (count < kStep) return ResizeRowV_C(h0, h1, cy0, cy1, count, dst);
  const auto w = V::Pair16(cy0, cy1);
  const __m128i by = _mm_cvtsi32_si128(kResizeShift);
  auto blend = [&](int32_t n) {
    return V::ShiftRight32(V::Weigh32(V::Load(h0 + n), V::Load(h1 + n), w), by);
  };
  auto step = [&](int32_t n) {
    V::Store(dst + n, V::PackBytes(blend(n), blend(n + kLanes), blend(n + 2 * kLanes),
                                   blend(n + 3 * kLanes)));
  };
  int32_t n = 0;
  for (; n + kStep <= count; n += kStep) step(n);
  if (n < count) step(count - kStep);
}

template <class V>
void BlendRowVNarrow(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1, int32_t shift,
                     int32_t count, uint8_t* dst) {
  constexpr int32_t kHalf = 2 * V::kLanes;  // 16-bit samples per vector
  constexpr int32_t kStep = 2 * kHalf;
  if (count < kStep) return ResizeRowVNarrow_C(h0, h1, cy0, cy1, shift, count, dst);
  const auto w = V::Pair16(cy0, cy1);
  const __m128i by = _mm_cvtsi32_si128(shift);
  auto step = [&](int32_t n) {
    const auto a0 = V::Load(h0 + n), b0 = V::Load(h1 + n);
    const auto a1 = V::Load(h0 + n + kHalf), b1 = V::Load(h1 + n + kHalf);
    V::Store(dst + n, V::PackPairBytes(V::ShiftRight32(V::MaddLow16(a0, b0, w), by),
                                       V::ShiftRight32(V::MaddHigh16(a0, b0, w), by),
                                       V::ShiftRight32(V::MaddLow16(a1, b1, w), by),
                                       V::ShiftRight32(V::MaddHigh16(a1, b1, w), by)));
  };
  int32_t n = 0;
  for (; n + kStep <= count; n += kStep) step(n);
  if (n < count) step(count - kStep);
}

// ResizeRowVSourceBytes_C in 16-bit lanes, V::kBytes samples per step. With
// cy0 + cy1 = 2048, row0 * cy0 + row1 * cy1 = row0 * 2^11 + (row1 - row0) *
// cy1 exactly, so the byte is row0 + floor((row1 - row0) * cy1 / 2^11); with
// the difference times 2^5 (below 2^13 in magnitude) that floor is the high
// half of one signed 16-bit product by cy1 (at most 2^11). Beyond the
// operations above, V provides Widen8, Sub16, ShiftLeft16<n> and MulHigh16.
template <class V>
void BlendSourceRowsToBytes(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                            int32_t count, uint8_t* dst) {
  constexpr int32_t kHalf = V::kBytes / 2;  // 16-bit samples per vector
  constexpr int32_t kStep = 2 * kHalf;
  if (count < kStep) return ResizeRowVSourceBytes_C(row0, row1, cy0, cy1, count, dst);
  const auto w1 = V::Set16(cy1);
  auto blend = [&](int32_t n) {
    const auto a = V::Widen8(row0 + n);
    const auto d = V::template ShiftLeft16<5>(V::Sub16(V::Widen8(row1 + n), a));
    return V::Add16(a, V::MulHigh16(d, w1));
  };
  auto step = [&](int32_t n) { V::Store(dst + n, V::PackBytes16(blend(n), blend(n + kHalf))); };
  int32_t n = 0;
  for (; n + kStep <= count; n += kStep) step(n);
  if (n < count) step(count - kStep);
}

// ResizeRowVNarrow_C where every product and sum stays below 2^16 (rows whose
// narrow samples and row weights together carry 14 or more of the 22
// fractional bits), in 16-bit lanes: 2 * V::kBytes samples per step. Beyond
// the operations above, V provides Set16, MulLow16 and ShiftRight16 by a
// count.
template <class V>
void BlendRowVNarrow16(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                       int32_t shift, int32_t count, uint8_t* dst) {
  constexpr int32_t kHalf = V::kBytes / 2;  // 16-bit samples per vector
  constexpr int32_t kStep = 2 * kHalf;
  if (count < kStep) return ResizeRowVNarrow_C(h0, h1, cy0, cy1, shift, count, dst);
  const auto w0 = V::Set16(cy0), w1 = V::Set16(cy1);
  const __m128i by = _mm_cvtsi32_si128(shift);
  auto blend = [&](int32_t n) {
    return V::ShiftRight16(
        V::Add16(V::MulLow16(V::Load(h0 + n), w0), V::MulLow16(V::Load(h1 + n), w1)), by);
  };
  auto step = [&](int32_t n) { V::Store(dst + n, V::PackBytes16(blend(n), blend(n + kHalf))); };
  int32_t n = 0;
  for (; n + kStep <= count; n += kStep) step(n);
  if (n < count) step(count - kStep);
}

// The exact 2:1 rows of ResizeRowHalf_C and ResizeRowBox_C. One and four
// channels take the pair sums of V::kBytes source bytes as 16-bit values:
// even plus odd bytes for one channel, the two pixels of each pair, channel
// by channel, for four. Every step stays within each 128-bit half, so the
// sums come out in order. As in the blends, a row of at least one step ends
// with an overlapping step. Beyond the operations above, V provides kBytes,
// Add16, ShiftRight16<n>, AdjacentByteSums (each even byte plus the odd one
// after it, as 16-bit values), PixelPairSums (each two four-byte pixels
// added channel by channel, as 16-bit values), PackBytes16 (two vectors of
// 16-bit values to bytes in order) and Widen8 (V::kBytes / 2 bytes from an
// address as 16-bit values in order).
template <class V, int kChannels>
typename V::Vec PairSums(typename V::Vec v) {
  if constexpr (kChannels == 1) {
    return V::AdjacentByteSums(v);
  } else {
    return V::PixelPairSums(v);
  }
}

// Samples [0, count) of a pair-sum row, V::kBytes / 2 per step.
template <class V, int kChannels>
void PairSumSteps(const uint8_t* src, int32_t count, int16_t* dst) {
  constexpr int32_t kStep = V::kBytes / 2;
  auto step = [&](int32_t n) { V::Store(dst + n, PairSums<V, kChannels>(V::Load(src + 2 * n))); };
  int32_t n = 0;
  for (; n + kStep <= count; n += kStep) step(n);
  if (n < count) step(count - kStep);
}

// The 2:1 rows of the other channel counts up to 8, whose pixel pairs fall
// on no fixed lanes: each sample m of the source row is added to the one a
// pixel on, S[m] = f(m) + f(m + channels), kSums at a time by
// sums(m, out), into a block on the stack, and each even pixel's samples
// of the block go to the output in one move of kMove samples, which runs
// into the next pixel's place, rewritten by that pixel's own move. Returns
// the number of leading pixels written: the rest, whose move would pass the
// end of the output, are the caller's (the scalar row).
template <typename Out, int32_t kSums, typename Sums>
int32_t EvenPixelSums(int32_t width, int32_t channels, Out* dst, Sums sums) {
  constexpr int32_t kMove = 8;
  constexpr int32_t kBlock = 128;  // output pixels per block
  const int32_t count = width * channels;
  const int32_t sums_end = 2 * count - channels;  // S reads f up to 2 * count
  if (channels > kMove || count < kMove || sums_end < kSums) return 0;
  const int32_t moved = (count - kMove) / channels + 1;
  // A step that ends the row may start up to kSums samples before a block.
  Out block[kSums + 2 * kBlock * kMove + kSums];
  Out* s = block + kSums;
  for (int32_t first = 0; first < moved; first += kBlock) {
    const int32_t n = moved - first < kBlock ? moved - first : kBlock;
    const int32_t base = 2 * first * channels;
    const int32_t needed = 2 * n * channels - channels;
    int32_t m = 0;
    for (; m < needed && base + m + kSums <= sums_end; m += kSums) sums(base + m, s + m);
    if (m < needed) {
      m = sums_end - kSums - base;
      sums(base + m, s + m);
    }
    for (int32_t j = 0; j < n; ++j) {
      std::memcpy(dst + static_cast<int64_t>(first + j) * channels, s + 2 * j * channels,
                  kMove * sizeof(Out));
    }
  }
  return moved;
}

template <class V>
void HalfRow(const uint8_t* src, int32_t width, int32_t channels, int16_t* dst) {
  const int32_t count = width * channels;
  if (count < V::kBytes / 2) return ResizeRowHalf_C(src, width, channels, dst);
  if (channels == 1) return PairSumSteps<V, 1>(src, count, dst);
  if (channels == 4) return PairSumSteps<V, 4>(src, count, dst);
  auto sums = [src, channels](int32_t m, int16_t* out) {
    V::Store(out, V::Add16(V::Widen8(src + m), V::Widen8(src + m + channels)));
  };
  const int32_t j = EvenPixelSums<int16_t, V::kBytes / 2>(width, channels, dst, sums);
  const int64_t done = static_cast<int64_t>(j) * channels;
  ResizeRowHalf_C(src + 2 * done, width - j, channels, dst + done);
}

// Output bytes [0, count) of a box row, V::kBytes per step: both rows' pair
// sums, added and shifted. load(row, n) gives the pixel pairs of output
// samples n onwards (V::kBytes / 2 of them) of a row: the V::kBytes bytes
// from 2n of a 2:1 row, the pairs of the columns' steps of ResizeRowBoxStep_C
// (V::LoadPairs). Two steps a turn of the loop, which keeps more loads in
// flight than one (docs/performance.md).
template <class V, int kChannels, typename Load>
void BoxSteps(const uint8_t* row0, const uint8_t* row1, int32_t count, uint8_t* dst, Load load) {
  constexpr int32_t kStep = V::kBytes;
  auto sums = [&](int32_t n) {
    return V::template ShiftRight16<2>(
        V::Add16(PairSums<V, kChannels>(load(row0, n)), PairSums<V, kChannels>(load(row1, n))));
  };
  auto step = [&](int32_t n) { V::Store(dst + n, V::PackBytes16(sums(n), sums(n + kStep / 2))); };
  int32_t n = 0;
  for (; n + 2 * kStep <= count; n += 2 * kStep) {
    step(n);
    step(n + kStep);
  }
  if (n + kStep <= count) {
    step(n);
    n += kStep;
  }
  if (n < count) step(count - kStep);
}

template <class V>
void BoxRow(const uint8_t* row0, const uint8_t* row1, int32_t width, int32_t channels,
            uint8_t* dst) {
  const int32_t count = width * channels;
  if (count < V::kBytes) return ResizeRowBox_C(row0, row1, width, channels, dst);
  auto load = [](const uint8_t* row, int32_t n) { return V::Load(row + 2 * n); };
  if (channels == 1) return BoxSteps<V, 1>(row0, row1, count, dst, load);
  if (channels == 4) return BoxSteps<V, 4>(row0, row1, count, dst, load);
  auto sums = [row0, row1, channels](int32_t m, uint8_t* out) {
    auto four = [&](int32_t at) {
      return V::template ShiftRight16<2>(
          V::Add16(V::Add16(V::Widen8(row0 + at), V::Widen8(row0 + at + channels)),
                   V::Add16(V::Widen8(row1 + at), V::Widen8(row1 + at + channels))));
    };
    V::Store(out, V::PackBytes16(four(m), four(m + V::kBytes / 2)));
  };
  const int32_t j = EvenPixelSums<uint8_t, V::kBytes>(width, channels, dst, sums);
  const int64_t done = static_cast<int64_t>(j) * channels;
  ResizeRowBox_C(row0 + 2 * done, row1 + 2 * done, width - j, channels, dst + done);
}

// ResizeRowBoxStep_C for four channels, whose pixel pairs are eight bytes:
// V::LoadPairs(p, step) loads V::kBytes / 8 of them, from p, p + step, ...
// Other channel counts and rows of fewer than one step's columns take the
// scalar row.
template <class V>
void BoxStepRow(const uint8_t* row0, const uint8_t* row1, int32_t row_bytes, int32_t step,
                int32_t width, int32_t channels, uint8_t* dst) {
  const int32_t count = width * channels;
  if (channels != 4 || count < V::kBytes) {
    return ResizeRowBoxStep_C(row0, row1, row_bytes, step, width, channels, dst);
  }
  auto load = [step](const uint8_t* row, int32_t n) {
    return V::LoadPairs(row + static_cast<int64_t>(n / 4) * step, step);
  };
  BoxSteps<V, 4>(row0, row1, count, dst, load);
}

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_RESIZE_RESIZE_ROW_SIMD_H_
