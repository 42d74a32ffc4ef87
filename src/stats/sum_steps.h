// Shared scalar parts of the vector running-sum rows (SumRowFn of
// stats_row.h): per-lane constants and the parity chain of one 48-bit
// word of samples.
//
// Every function here is static: each kernel file is compiled for its own
// instruction set and must keep its own copy, never share one built for
// another.
#ifndef PIXELPREP_SRC_STATS_SUM_STEPS_H_
#define PIXELPREP_SRC_STATS_SUM_STEPS_H_

#include <cstdint>

#include "stats/stats_row.h"

namespace pixelprep::detail {

// With u = 2^shift the spacing of the sum's values, a byte a adds
// pre(a) = floor((a + u/2 - 1) / u) steps: floor(a / u), plus one above half
// a step, and no more at exactly half (a tie, settled by the parity chain).
// The vector rows compute it as the high half of (a + bias) * scale in 16
// bits; a tie is (a & tie_mask) == tie_value. Shift 0 (exact sums) gives
// pre(a) = a with no tie: (a + 1) * 65535 >> 16 = a for a <= 255; shift 9
// and more gives 0 and no tie.
struct StepConstants {
  uint16_t bias, scale;
  uint8_t tie_mask, tie_value;
};

static inline StepConstants StepConstantsFor(int shift) {
  if (shift == 0) return {1, 65535, 0, 1};
  if (shift >= 9) return {0, 0, 0, 1};
  return {static_cast<uint16_t>((1u << (shift - 1)) - 1), static_cast<uint16_t>(1u << (16 - shift)),
          static_cast<uint8_t>((1u << shift) - 1), static_cast<uint8_t>(1u << (shift - 1))};
}

// The constants for every lane of a group of three vectors of kWidth bytes
// (kWidth / 2 lanes of 16 bits), byte j of the group being channel j % 3.
template <int kWidth>
struct SumLanes {
  alignas(32) uint16_t bias_even[3][kWidth / 2], bias_odd[3][kWidth / 2];
  alignas(32) uint16_t scale_even[3][kWidth / 2], scale_odd[3][kWidth / 2];
  alignas(32) uint8_t tie_mask[3][kWidth], tie_value[3][kWidth];

  explicit SumLanes(const int shift[3]) {
    for (int m = 0; m < 3; ++m) {
      for (int j = 0; j < kWidth; ++j) {
        const StepConstants s = StepConstantsFor(shift[(kWidth * m + j) % 3]);
        tie_mask[m][j] = s.tie_mask;
        tie_value[m][j] = s.tie_value;
        if (j % 2 == 0) {
          bias_even[m][j / 2] = s.bias;
          scale_even[m][j / 2] = s.scale;
        } else {
          bias_odd[m][j / 2] = s.bias;
          scale_odd[m][j / 2] = s.scale;
        }
      }
    }
  }
};

// Adds 16-bit per-lane step counts (even and odd bytes of vector m of the
// group, as stored from the accumulators) into the channel totals.
template <int kWidth>
static inline void AddLaneCounts(const uint16_t even[3][kWidth / 2],
                                 const uint16_t odd[3][kWidth / 2], uint64_t total[3]) {
  for (int m = 0; m < 3; ++m) {
    for (int j = 0; j < kWidth / 2; ++j) {
      total[(kWidth * m + 2 * j) % 3] += even[m][j];
      total[(kWidth * m + 2 * j + 1) % 3] += odd[m][j];
    }
  }
}

// The tie rule over 16 pixels, bit j of each mask being byte j (channel
// j % 3): ties marks the samples at exactly half a step, flips the parity of
// pre(a). parity holds, in bit c, the parity of channel c's step count
// before these pixels and receives it after them; ups[c] counts the ties
// that rounded up (the count was odd once pre(a) was added).
//
// After a tie the count is even, so the parity before a sample is the
// parity of the pre values since the channel's last tie (or since the start,
// with the incoming parity). A segmented prefix XOR, stride 3 so that the
// three channels run side by side, gives it for all 48 samples at once.
static inline void ScanTies48(uint64_t ties, uint64_t flips, unsigned* parity, uint64_t ups[3]) {
  constexpr uint64_t kChannel0 = 0x249249249249;  // bits 0, 3, ..., 45
  uint64_t x = flips & ~ties;                     // a tie leaves an even count: no carry
  uint64_t reset = ties;
  for (int d = 3; d < 48; d *= 2) {
    const uint64_t next = x ^ ((x << d) & ~reset);
    reset |= reset << d;
    x = next;
  }
  // Parity after each sample; samples before their channel's first tie
  // also carry the incoming parity.
  const uint64_t after = x ^ ((*parity * kChannel0) & ~reset);
  const uint64_t before = (after << 3) | *parity;
  const uint64_t up = ties & (before ^ flips);
  // The ties of each channel counted without POPCNT, which SSE2 processors
  // may lack: pairs of samples summed into 6-bit fields, then all fields
  // by one multiply (no field exceeds 16, so none carries into the next).
  for (int c = 0; c < 3; ++c) {
    const uint64_t a = (up >> c) & kChannel0;
    const uint64_t pairs = (a + (a >> 3)) & 0xC30C30C30C3;
    ups[c] += ((pairs * 0x41041041041) >> 42) & 63;
  }
  *parity = static_cast<unsigned>(after >> 45) & 7;
}

// Incoming parity bits of the three step counts.
static inline unsigned ParityOf(const int shift[3], const uint64_t sums[3]) {
  unsigned parity = 0;
  for (int c = 0; c < 3; ++c) {
    const int k = shift[c] < 9 ? shift[c] : 0;
    parity |= static_cast<unsigned>((sums[c] >> k) & 1) << c;
  }
  return parity;
}

// Adds the steps taken (pre values plus ties rounded up) to the sums.
static inline void AddSteps(const int shift[3], const uint64_t pre[3], const uint64_t ups[3],
                            uint64_t sums[3]) {
  for (int c = 0; c < 3; ++c) {
    if (shift[c] < 9) sums[c] += (pre[c] + ups[c]) << shift[c];
  }
}

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_STATS_SUM_STEPS_H_
