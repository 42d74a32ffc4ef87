// AVX2 statistics rows, chosen at run time.
#include <immintrin.h>

#include <cstdint>

#include "stats/deviation_rows.h"
#include "stats/stats_row.h"
#include "stats/vector_rows.h"

namespace pixelprep::detail {
namespace {

// The operations of the shared extremes row.
struct Avx2 {
  using Vec = __m256i;
  static constexpr int kWidth = 32;
  static Vec Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void Store(void* p, Vec v) { _mm256_store_si256(static_cast<__m256i*>(p), v); }
  static Vec Min8(Vec a, Vec b) { return _mm256_min_epu8(a, b); }
  static Vec Max8(Vec a, Vec b) { return _mm256_max_epu8(a, b); }
};

// The lane operation of the shared deviation row: a blend, which runs on
// more of the processor's vector ports than the SSE2 move.
struct Avx2Pairs {
  static __m128d LowFrom(__m128d high, __m128d low) { return _mm_blend_pd(high, low, 1); }
};

// pshufb masks that gather channel c of 16 pixels (48 bytes in three
// vectors) from source vector s, in pixel order; the same in both 128-bit
// lanes.
struct Deinterleave {
  __m256i pick[3][3];
  Deinterleave() {
    for (int c = 0; c < 3; ++c) {
      for (int s = 0; s < 3; ++s) {
        alignas(32) int8_t m[32];
        for (int j = 0; j < 16; ++j) {
          const int byte = 3 * j + c;
          m[j] = m[j + 16] = static_cast<int8_t>(byte / 16 == s ? byte % 16 : -128);
        }
        pick[c][s] = _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
      }
    }
  }
  // 96 bytes at p into the 32 blue, green and red samples, in order.
  void Split(const uint8_t* p, __m256i out[3]) const {
    __m256i v[3];
    for (int s = 0; s < 3; ++s) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * s));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48 + 16 * s));
      v[s] = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }
    for (int c = 0; c < 3; ++c) {
      out[c] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(v[0], pick[c][0]),
                                               _mm256_shuffle_epi8(v[1], pick[c][1])),
                               _mm256_shuffle_epi8(v[2], pick[c][2]));
    }
  }
};

// The tie rule over 64 samples of one channel in order (bit i of each mask
// is sample i): ties marks the samples at exactly half a step, flips the
// parity of pre(a); *parity is the parity of the step count before them and
// receives it after them. Returns the ties that rounded up.
//
// After a tie the count is even, so the count's parity at sample i is the
// XOR of the flips since the last tie t, R(i) ^ R(t) with R the prefix XOR
// (the incoming parity folded in). R(t) of the last tie is spread over the
// samples after it by a carry: adding a bit just above each tie with R = 1
// to the non-tie mask ripples through the run of non-ties that follows, up
// to and including the next tie.
__attribute__((target("pclmul"))) inline uint64_t TiesRoundedUp64(uint64_t ties, uint64_t flips,
                                                                  uint64_t* parity) {
  // The prefix XOR is the carry-less product with all ones.
  const __m128i product =
      _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<int64_t>(flips)), _mm_set1_epi64x(-1), 0);
  const uint64_t r = static_cast<uint64_t>(_mm_cvtsi128_si64(product)) ^ (0 - *parity);
  const uint64_t others = ~ties;
  const uint64_t last_tie = (others + ((ties & r) << 1)) ^ others;
  const uint64_t odd = r ^ last_tie;  // parity after (at a tie: before rounding)
  *parity = (odd & others) >> 63;
  return ties & odd;
}

// The moments of whole groups of 32 pixels, with the numbers of thresholds
// fixed so that every accumulator is a register; returns the groups added,
// up to the first with a tie. Blocks of 256 groups keep the 32-bit lanes of
// the squares' sums below 2^32 (each lane adds at most 4 * 255^2 per group).
//
// Inlined into one caller per instruction set below, which compiles it.
template <int kGray, int kOwn, bool kClasses>
__attribute__((always_inline, target("popcnt"))) inline int64_t AddSquareMomentGroups(
    const uint8_t* data, int64_t groups, const MomentCuts& cuts, const SquareStepTables& t,
    SquareMoments* m) {
  static_assert(kMomentGroup == 32, "one vector of each channel per group");
  static const Deinterleave deinterleave;
  constexpr int kBlock = 256;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i low_bytes = _mm256_set1_epi16(0xFF);
  // Signed comparisons of bytes with their top bit flipped: x > above.
  const auto above = [](uint8_t a) { return _mm256_set1_epi8(static_cast<char>(a ^ 0x80)); };
  __m256i gray_above[kMaxMomentCuts], own_above[2][kMaxMomentCuts], tie_above[2];
  for (int k = 0; k < kMaxMomentCuts; ++k) {
    gray_above[k] = above(cuts.gray_above[k]);
    for (int c = 0; c < 2; ++c) own_above[c][k] = above(cuts.own_above[c][k]);
  }
  for (int c = 0; c < 2; ++c) {
    tie_above[c] = above(cuts.own_tie[c] >= 0 ? cuts.own_above[c][cuts.own_tie[c]] : 255);
  }
  const bool ties = cuts.gray_ties != 0 || cuts.own_tie[0] >= 0 || cuts.own_tie[1] >= 0;
  const int64_t* red_steps = &t.channel[2][0][0];  // byte v at 2 v
  for (int64_t first = 0; first < groups; first += kBlock) {
    const int64_t last = first + kBlock < groups ? first + kBlock : groups;
    __m256i sum[3] = {zero, zero, zero}, squares[3] = {zero, zero, zero};
    __m256i gray_sum[kMaxMomentCuts] = {zero, zero};
    __m256i own_sum[2][kMaxMomentCuts] = {{zero, zero}, {zero, zero}};
    uint64_t gray_count[kMaxMomentCuts] = {0, 0};
    uint64_t own_count[2][kMaxMomentCuts] = {{0, 0}, {0, 0}};
    uint64_t two_above = 0, three_above = 0;
    int64_t red = 0;
    int64_t g = first;
    for (; g < last; ++g) {
      const uint8_t* p = data + 96 * g;
      __m256i ch[3], flipped[3];
      deinterleave.Split(p, ch);
      __m256i gray_reach[3][kMaxMomentCuts];
      __m256i reaching = zero;  // minus the samples at the first gray threshold
#pragma GCC unroll 3
      for (int c = 0; c < 3; ++c) {
        flipped[c] = _mm256_xor_si256(ch[c], flip);
#pragma GCC unroll 2
        for (int k = 0; k < kGray; ++k) {
          gray_reach[c][k] = _mm256_cmpgt_epi8(flipped[c], gray_above[k]);
        }
        if (kGray > 0) reaching = _mm256_add_epi8(reaching, gray_reach[c][0]);
      }
      // 32 entries below 2^47, or marked (below 2^54), add up in 64 bits,
      // to kTieMark or more exactly where one is marked.
      int64_t group_red[2] = {0, 0};
#pragma GCC unroll 32
      for (int j = 0; j < 32; ++j) group_red[j & 1] += red_steps[2 * p[3 * j + 2]];
      if (group_red[0] + group_red[1] >= kTieMark) break;
      if (ties) {
        bool tie = false;
        for (int q = 0; q < 4; ++q) {
          if ((cuts.gray_ties >> q) & 1) {
            tie = tie || _mm256_movemask_epi8(_mm256_cmpeq_epi8(
                             reaching, _mm256_set1_epi8(static_cast<char>(-q)))) != 0;
          }
        }
        for (int c = 0; c < 2; ++c) {
          if (cuts.own_tie[c] < 0) continue;
          tie = tie || _mm256_movemask_epi8(_mm256_cmpgt_epi8(flipped[c], tie_above[c])) != 0;
        }
        if (tie) break;
      }
#pragma GCC unroll 3
      for (int c = 0; c < 3; ++c) {
        const __m256i x = ch[c];
        sum[c] = _mm256_add_epi64(sum[c], _mm256_sad_epu8(x, zero));
        // Even and odd bytes as 16-bit lanes: no shuffle.
        const __m256i even = _mm256_and_si256(x, low_bytes);
        const __m256i odd = _mm256_srli_epi16(x, 8);
        squares[c] = _mm256_add_epi32(squares[c], _mm256_add_epi32(_mm256_madd_epi16(even, even),
                                                                   _mm256_madd_epi16(odd, odd)));
#pragma GCC unroll 2
        for (int k = 0; k < kGray; ++k) {
          const __m256i reach = gray_reach[c][k];
          gray_sum[k] =
              _mm256_add_epi64(gray_sum[k], _mm256_sad_epu8(_mm256_and_si256(x, reach), zero));
          gray_count[k] += static_cast<uint64_t>(
              __builtin_popcount(static_cast<uint32_t>(_mm256_movemask_epi8(reach))));
        }
        if (c == 2) continue;
#pragma GCC unroll 2
        for (int k = 0; k < kOwn; ++k) {
          const __m256i reach = _mm256_cmpgt_epi8(flipped[c], own_above[c][k]);
          own_sum[c][k] =
              _mm256_add_epi64(own_sum[c][k], _mm256_sad_epu8(_mm256_and_si256(x, reach), zero));
          own_count[c][k] += static_cast<uint64_t>(
              __builtin_popcount(static_cast<uint32_t>(_mm256_movemask_epi8(reach))));
        }
      }
      if (kClasses) {
        two_above += static_cast<uint64_t>(__builtin_popcount(static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(reaching, _mm256_set1_epi8(-2))))));
        three_above += static_cast<uint64_t>(__builtin_popcount(static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(reaching, _mm256_set1_epi8(-3))))));
      }
      red += group_red[0] + group_red[1];
    }
    const auto total = [](__m256i v) {
      alignas(32) uint64_t lanes[4];
      _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
      return lanes[0] + lanes[1] + lanes[2] + lanes[3];
    };
    for (int c = 0; c < 3; ++c) {
      m->sum[c] += total(sum[c]);
      // Eight 32-bit lanes, widened before they are added.
      const __m256i wide = _mm256_add_epi64(_mm256_unpacklo_epi32(squares[c], zero),
                                            _mm256_unpackhi_epi32(squares[c], zero));
      m->squares[c] += total(wide);
    }
    for (int k = 0; k < kGray; ++k) {
      m->gray_sum[k] += total(gray_sum[k]);
      m->gray_count[k] += gray_count[k];
    }
    for (int c = 0; c < 2; ++c) {
      for (int k = 0; k < kOwn; ++k) {
        m->own_sum[c][k] += total(own_sum[c][k]);
        m->own_count[c][k] += own_count[c][k];
      }
    }
    m->two_above += two_above;
    m->three_above += three_above;
    m->red_steps += red;
    if (g < last) return g;  // stopped at a tie
  }
  return groups;
}

template <int kGray, int kOwn, bool kClasses>
__attribute__((target("popcnt"))) int64_t AddSquareMomentGroupsAvx2(const uint8_t* data,
                                                                    int64_t groups,
                                                                    const MomentCuts& cuts,
                                                                    const SquareStepTables& t,
                                                                    SquareMoments* m) {
  return AddSquareMomentGroups<kGray, kOwn, kClasses>(data, groups, cuts, t, m);
}

// The same vector code given the 32 vector registers and mask compares of
// AVX-512 (VL, BW): the loop needs more than 16 registers, and with them
// keeps its accumulators out of memory.
template <int kGray, int kOwn, bool kClasses>
__attribute__((target("popcnt,avx512f,avx512vl,avx512bw"))) int64_t AddSquareMomentGroupsEvex(
    const uint8_t* data, int64_t groups, const MomentCuts& cuts, const SquareStepTables& t,
    SquareMoments* m) {
  return AddSquareMomentGroups<kGray, kOwn, kClasses>(data, groups, cuts, t, m);
}

using AddSquareMomentGroupsFn = int64_t (*)(const uint8_t*, int64_t, const MomentCuts&,
                                            const SquareStepTables&, SquareMoments*);
using MomentGroupsTable = AddSquareMomentGroupsFn[kMaxMomentCuts + 1][kMaxMomentCuts + 1][2];

// By gray thresholds, own thresholds, classes (which need a gray one).
template <template <int, int, bool> class Groups>
struct MomentGroupsFor {
  static constexpr MomentGroupsTable kTable = {
      {{Groups<0, 0, false>::Run, Groups<0, 0, false>::Run},
       {Groups<0, 1, false>::Run, Groups<0, 1, false>::Run},
       {Groups<0, 2, false>::Run, Groups<0, 2, false>::Run}},
      {{Groups<1, 0, false>::Run, Groups<1, 0, true>::Run},
       {Groups<1, 1, false>::Run, Groups<1, 1, true>::Run},
       {Groups<1, 2, false>::Run, Groups<1, 2, true>::Run}},
      {{Groups<2, 0, false>::Run, Groups<2, 0, true>::Run},
       {Groups<2, 1, false>::Run, Groups<2, 1, true>::Run},
       {Groups<2, 2, false>::Run, Groups<2, 2, true>::Run}},
  };
};
template <int kGray, int kOwn, bool kClasses>
struct Avx2Groups {
  static constexpr AddSquareMomentGroupsFn Run = AddSquareMomentGroupsAvx2<kGray, kOwn, kClasses>;
};
template <int kGray, int kOwn, bool kClasses>
struct EvexGroups {
  static constexpr AddSquareMomentGroupsFn Run = AddSquareMomentGroupsEvex<kGray, kOwn, kClasses>;
};

// Whole groups from `table`, the rest (fewer than a group) by the scalar row.
int AddSquareMomentsRowWith(const MomentGroupsTable& table, const uint8_t* data, int pixels,
                            const MomentCuts& cuts, const SquareStepTables& t, SquareMoments* m) {
  const int64_t groups = pixels / kMomentGroup;
  const int64_t added = table[cuts.gray][cuts.own][cuts.classes ? 1 : 0](data, groups, cuts, t, m);
  if (added < groups) return static_cast<int>(kMomentGroup * added);
  const int done = static_cast<int>(kMomentGroup * groups);
  return done + AddSquareMomentsRow_C(data + kChannels * static_cast<int64_t>(done), pixels - done,
                                      cuts, t, m);
}

}  // namespace

// Groups of 64 pixels: each channel's samples gathered in order, so that a
// channel's spacing applies to whole vectors and its ties form one 64-bit
// word. Every processor with AVX2 has POPCNT and PCLMULQDQ, which the tie
// count uses.
__attribute__((target("popcnt,pclmul"))) void SumRow_AVX2(const uint8_t* data, int pixels,
                                                          const int shift[3], uint64_t sums[3]) {
  static const Deinterleave deinterleave;
  constexpr int kPrefetchAhead = 2048;  // bytes
  const __m256i zero = _mm256_setzero_si256();
  __m256i bias[3], low[3], half[3], pre_mask[3];
  __m128i pre_shift[3];
  uint64_t parity[3], ups[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c) {
    const int k = shift[c] < 9 ? shift[c] : 0;
    // pre(a) = (a + u/2 - 1) >> k as (avg(a, u/2 - 2) >> (k - 1)) for
    // k >= 2, a >> 1 for k = 1, a for k = 0.
    bias[c] = _mm256_set1_epi8(static_cast<char>(k >= 2 ? (1 << (k - 1)) - 2 : 0));
    const int s = k >= 2 ? k - 1 : k;
    pre_shift[c] = _mm_cvtsi32_si128(s);
    pre_mask[c] = _mm256_set1_epi8(static_cast<char>(0xFF >> s));
    low[c] = _mm256_set1_epi8(static_cast<char>((1 << k) - 1));
    half[c] = _mm256_set1_epi8(static_cast<char>(k == 0 ? 1 : 1 << (k - 1)));
    parity[c] = (sums[c] >> k) & 1;
  }
  __m256i pre_sum[3] = {zero, zero, zero};
  const int groups = pixels / 64;
  for (int64_t g = 0; g < groups; ++g) {
    __m256i ch[2][3];
    // The row does enough work per byte that the hardware prefetcher alone
    // leaves it waiting on memory for large images; a prefetch never
    // faults, also past the end of the pixels.
    for (int line = 0; line < 192; line += 64) {
      _mm_prefetch(reinterpret_cast<const char*>(data + 192 * g + kPrefetchAhead + line),
                   _MM_HINT_T0);
    }
    deinterleave.Split(data + 192 * g, ch[0]);
    deinterleave.Split(data + 192 * g + 96, ch[1]);
    for (int c = 0; c < 3; ++c) {
      const int k = shift[c];
      if (k >= 9) continue;  // every byte is below half a step
      if (k == 0) {          // exact sums: the bytes themselves, no tie
        for (int h = 0; h < 2; ++h) {
          pre_sum[c] = _mm256_add_epi64(pre_sum[c], _mm256_sad_epu8(ch[h][c], zero));
        }
        continue;
      }
      uint64_t ties = 0, flips = 0;
      __m256i pre_both = zero;  // pre <= 127 for k >= 1: two fit a byte
      for (int h = 0; h < 2; ++h) {
        const __m256i v = ch[h][c];
        const __m256i t = k >= 2 ? _mm256_avg_epu8(v, bias[c]) : v;
        const __m256i pre = _mm256_and_si256(_mm256_srl_epi16(t, pre_shift[c]), pre_mask[c]);
        pre_both = _mm256_add_epi8(pre_both, pre);
        const __m256i tie = _mm256_cmpeq_epi8(_mm256_and_si256(v, low[c]), half[c]);
        ties |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(tie))) << (32 * h);
        flips |= static_cast<uint64_t>(
                     static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(pre, 7))))
                 << (32 * h);
      }
      pre_sum[c] = _mm256_add_epi64(pre_sum[c], _mm256_sad_epu8(pre_both, zero));
      ups[c] +=
          static_cast<uint64_t>(__builtin_popcountll(TiesRoundedUp64(ties, flips, &parity[c])));
    }
  }
  for (int c = 0; c < 3; ++c) {
    if (shift[c] >= 9) continue;
    alignas(32) uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), pre_sum[c]);
    sums[c] += (lanes[0] + lanes[1] + lanes[2] + lanes[3] + ups[c]) << shift[c];
  }
}

void AddSquaresRow_AVX2(const uint8_t* data, int pixels, const SquareTables& t, bool biased,
                        SquareSums* sums) {
  AddSquaresRowPairs<Avx2Pairs>(data, pixels, t, biased, sums);
}

int AddSquareMomentsRow_AVX2(const uint8_t* data, int pixels, const MomentCuts& cuts,
                             const SquareStepTables& t, SquareMoments* m) {
  return AddSquareMomentsRowWith(MomentGroupsFor<Avx2Groups>::kTable, data, pixels, cuts, t, m);
}

int AddSquareMomentsRow_AVX2_EVEX(const uint8_t* data, int pixels, const MomentCuts& cuts,
                                  const SquareStepTables& t, SquareMoments* m) {
  return AddSquareMomentsRowWith(MomentGroupsFor<EvexGroups>::kTable, data, pixels, cuts, t, m);
}

void MinMaxRow_AVX2(const uint8_t* data, int pixels, uint8_t lo[3], uint8_t hi[3]) {
  MinMaxRowVector<Avx2>(data, pixels, lo, hi);
}

}  // namespace pixelprep::detail
