// The running-sum and extremes rows written once for any vector width. A
// kernel file instantiates them with its own vector operations, compiled
// for its own instruction set; the operations type V provides:
//   Vec, kWidth (bytes), Load, Store, Zero, Set16, And, Or, Add16, MulHigh16,
//   ShiftRight16<n>, ShiftLeft16<n>, Equal8, MoveMask, Min8, Max8
// (the extremes row needs only Load, Store, Min8 and Max8). The running sum
// here works on the interleaved bytes, for instruction sets without a byte
// shuffle to gather each channel's samples; the AVX2 file has its own.
#ifndef PIXELPREP_SRC_STATS_VECTOR_ROWS_H_
#define PIXELPREP_SRC_STATS_VECTOR_ROWS_H_

#include <xmmintrin.h>

#include <cstdint>

#include "stats/stats_row.h"
#include "stats/sum_steps.h"

namespace pixelprep::detail {

// Every function here is static, like those of sum_steps.h: each kernel
// file keeps its own copy, compiled for its own instruction set.

// Groups of kWidth pixels: three vectors, kWidth / 16 words of 48 tie and
// parity bits. Each lane computes the steps of its own channel's spacing.
template <class V>
static void SumRowVector(const uint8_t* data, int pixels, const int shift[3], uint64_t sums[3]) {
  using Vec = typename V::Vec;
  constexpr int kWidth = V::kWidth;
  constexpr int kFlushGroups = 256;  // 16-bit counts hold 256 bytes' steps
  const SumLanes<kWidth> lanes(shift);
  Vec bias_e[3], bias_o[3], scale_e[3], scale_o[3], tie_m[3], tie_v[3];
  for (int m = 0; m < 3; ++m) {
    bias_e[m] = V::Load(lanes.bias_even[m]);
    bias_o[m] = V::Load(lanes.bias_odd[m]);
    scale_e[m] = V::Load(lanes.scale_even[m]);
    scale_o[m] = V::Load(lanes.scale_odd[m]);
    tie_m[m] = V::Load(lanes.tie_mask[m]);
    tie_v[m] = V::Load(lanes.tie_value[m]);
  }
  const Vec low_bytes = V::Set16(0x00FF);
  unsigned parity = ParityOf(shift, sums);
  uint64_t pre[3] = {0, 0, 0}, ups[3] = {0, 0, 0};
  const int groups = pixels / kWidth;
  for (int g0 = 0; g0 < groups; g0 += kFlushGroups) {
    const int g1 = groups - g0 < kFlushGroups ? groups : g0 + kFlushGroups;
    Vec acc_e[3], acc_o[3];
    for (int m = 0; m < 3; ++m) acc_e[m] = acc_o[m] = V::Zero();
    for (int64_t g = g0; g < g1; ++g) {
      const uint8_t* p = data + 3 * kWidth * g;
      uint64_t ties[3], flips[3];
      for (int m = 0; m < 3; ++m) {
        const Vec v = V::Load(p + kWidth * m);
        const Vec even = V::And(v, low_bytes);
        const Vec odd = V::template ShiftRight16<8>(v);
        const Vec pe = V::MulHigh16(V::Add16(even, bias_e[m]), scale_e[m]);
        const Vec po = V::MulHigh16(V::Add16(odd, bias_o[m]), scale_o[m]);
        acc_e[m] = V::Add16(acc_e[m], pe);
        acc_o[m] = V::Add16(acc_o[m], po);
        const Vec tie = V::Equal8(V::And(v, tie_m[m]), tie_v[m]);
        // The parity of pre to bit 7 of its byte.
        const Vec flip = V::Or(V::template ShiftLeft16<7>(pe), V::template ShiftLeft16<15>(po));
        ties[m] = V::MoveMask(tie);
        flips[m] = V::MoveMask(flip);
      }
      if (kWidth == 16) {
        ScanTies48(ties[0] | ties[1] << 16 | ties[2] << 32,
                   flips[0] | flips[1] << 16 | flips[2] << 32, &parity, ups);
      } else {
        constexpr uint64_t kLow48 = (uint64_t{1} << 48) - 1;
        ScanTies48((ties[0] | ties[1] << 32) & kLow48, (flips[0] | flips[1] << 32) & kLow48,
                   &parity, ups);
        ScanTies48(ties[1] >> 16 | ties[2] << 16, flips[1] >> 16 | flips[2] << 16, &parity, ups);
      }
    }
    alignas(32) uint16_t even[3][kWidth / 2], odd[3][kWidth / 2];
    for (int m = 0; m < 3; ++m) {
      V::Store(even[m], acc_e[m]);
      V::Store(odd[m], acc_o[m]);
    }
    AddLaneCounts<kWidth>(even, odd, pre);
  }
  AddSteps(shift, pre, ups, sums);
}

// Final step of the vector extremes rows: folds per-position minima and
// maxima of `positions` bytes (a multiple of 3, position j being channel
// j % 3) and then the `tail` pixels at rest into lo and hi.
// (No std::min or std::max: their out-of-line copies would be weak symbols
// shared with objects built for other instruction sets.)
static inline void MergeExtremes(const uint8_t* mins, const uint8_t* maxs, int positions,
                                 const uint8_t* rest, int tail, uint8_t lo[3], uint8_t hi[3]) {
  const auto take = [lo, hi](int c, uint8_t low, uint8_t high) {
    if (low < lo[c]) lo[c] = low;
    if (high > hi[c]) hi[c] = high;
  };
  for (int c = 0; c < kChannels; ++c) lo[c] = mins[c], hi[c] = maxs[c];
  for (int j = kChannels; j < positions; ++j) take(j % kChannels, mins[j], maxs[j]);
  for (int j = 0; j < kChannels * tail; ++j) take(j % kChannels, rest[j], rest[j]);
}

// Byte minima and maxima per byte position of groups of 3 * kWidth bytes;
// position j of vector m is channel (kWidth m + j) % 3.
template <class V>
static void MinMaxRowVector(const uint8_t* data, int pixels, uint8_t lo[3], uint8_t hi[3]) {
  using Vec = typename V::Vec;
  constexpr int kWidth = V::kWidth;
  const int groups = pixels / kWidth;
  if (groups == 0) {
    MinMaxRow_C(data, pixels, lo, hi);
    return;
  }
  Vec vmin[3], vmax[3];
  for (int m = 0; m < 3; ++m) vmin[m] = vmax[m] = V::Load(data + kWidth * m);
  for (int64_t g = 1; g < groups; ++g) {
    const uint8_t* p = data + 3 * kWidth * g;
    _mm_prefetch(reinterpret_cast<const char*>(p + 2048), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(p + 2048 + 3 * kWidth - 1), _MM_HINT_T0);
    for (int m = 0; m < 3; ++m) {
      const Vec v = V::Load(p + kWidth * m);
      vmin[m] = V::Min8(vmin[m], v);
      vmax[m] = V::Max8(vmax[m], v);
    }
  }
  alignas(32) uint8_t mins[3 * kWidth], maxs[3 * kWidth];
  for (int m = 0; m < 3; ++m) {
    V::Store(mins + kWidth * m, vmin[m]);
    V::Store(maxs + kWidth * m, vmax[m]);
  }
  MergeExtremes(mins, maxs, 3 * kWidth, data + 3 * kWidth * int64_t{groups},
                pixels - kWidth * groups, lo, hi);
}

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_STATS_VECTOR_ROWS_H_
