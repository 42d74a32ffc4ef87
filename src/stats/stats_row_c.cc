// Scalar statistics rows: the meaning of the vector rows, one sample at a
// time.
#include "stats/stats_row.h"

namespace pixelprep::detail {

// Within one spacing u = 2^k of representable values, adding a byte a to a
// sum of n steps gives n + floor(a / u) steps, plus one when the remainder
// is above half a step; at exactly half a step the sum rounds to an even
// count of steps. So the running sum is an integer count and one parity.
void SumRow_C(const uint8_t* data, int pixels, const int shift[3], uint64_t sums[3]) {
  for (int c = 0; c < kChannels; ++c) {
    const int k = shift[c];
    if (k >= 9) continue;  // every byte is below half a step
    const unsigned half = k == 0 ? 0 : 1u << (k - 1);
    const unsigned low = (1u << k) - 1;
    // The sum must come in as a multiple of 2^k, because bits shifted out here do not return when
    // n is shifted back at the end.
    uint64_t n = sums[c] >> k;
    for (int64_t i = 0; i < pixels; ++i) {
      const unsigned a = data[kChannels * i + c];
      const unsigned q = a >> k, r = a & low;
      if (k == 0 || r < half) {
        // With k == 0 both half and r are 0, so without the first test each byte would reach the
        // tie branch and an exact sum would be forced to even.
        n += q;
      } else if (r > half) {
        n += q + 1;
      } else {
        // For k = 3 a byte of 12 is 1.5 steps (q = 1, r = 4): n = 5 gives 7 & ~1 = 6 and n = 4
        // gives 6 & ~1 = 6, the even neighbours of 6.5 and 5.5.
        n = (n + q + 1) & ~uint64_t{1};
      }
    }
    sums[c] = n << k;
  }
}

void FillSquareTables(const float mean[3], float mean_gray, SquareTables* t) {
  for (int v = 0; v < 256; ++v) {
    const float x = static_cast<float>(v);
    const double db = x - mean[0], dg = x - mean[1], h = x - mean_gray;
    t->channel[0][v] = {db * db, h * h};
    t->channel[1][v] = {dg * dg, h * h};
    t->channel[2][v].gray = h * h;
  }
  FillRedSquares(mean[2], 0.0, t);
}

// Touches only the own field, so red can be refilled with another offset while gray stays. Adding
// and subtracting the offset rounds the square to the spacing of doubles near it: at 2^52 the
// spacing is 1, so 2.25 becomes 2. The compiler must not cancel the two operations.
void FillRedSquares(float mean_red, double red_offset, SquareTables* t) {
  for (int v = 0; v < 256; ++v) {
    const double d = static_cast<float>(v) - mean_red;
    t->channel[2][v].own = (d * d + red_offset) - red_offset;
  }
}

namespace {

template <bool kBiased>
void AddSquares(const uint8_t* data, int pixels, const SquareTables& t, SquareSums* sums) {
  SquareSums s = *sums;
  for (int64_t i = 0; i < pixels; ++i) {
    const uint8_t* p = data + kChannels * i;
    const SquarePair& b = t.channel[0][p[0]];
    const SquarePair& g = t.channel[1][p[1]];
    const SquarePair& r = t.channel[2][p[2]];
    s.blue += b.own;
    s.green += g.own;
    if (kBiased) {
      s.biased_red += r.own;
    } else {
      // Adds in double but rounds to float after each pixel, so the result depends on pixel order
      // and cannot be built from partial sums.
      s.red = static_cast<float>(static_cast<double>(s.red) + r.own);
    }
    // The parentheses fix the order of rounding: green plus red, then blue, then the running
    // total.
    s.gray += b.gray + (g.gray + r.gray);
  }
  *sums = s;
}

}  // namespace

void AddSquaresRow_C(const uint8_t* data, int pixels, const SquareTables& t, bool biased,
                     SquareSums* sums) {
  if (biased) {
    AddSquares<true>(data, pixels, t, sums);
  } else {
    AddSquares<false>(data, pixels, t, sums);
  }
}

void AddSquareStepsRow_C(const uint8_t* data, int pixels, const SquareStepTables& t,
                         int64_t steps[4]) {
  int64_t own[3] = {0, 0, 0}, gray = 0;
  for (int64_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < kChannels; ++c) {
      const int64_t* entry = t.channel[c][data[kChannels * i + c]];
      own[c] += entry[0];
      gray += entry[1];
    }
  }
  for (int c = 0; c < kChannels; ++c) steps[c] += own[c];
  steps[3] += gray;
}

namespace {

// True if the pixel must not be counted by thresholds. gray_ties is a bit set indexed by how many
// samples exceed the first gray threshold: the value 4 marks pixels with exactly two. A negative
// own_tie means that channel has no tie threshold.
bool AtTie(const uint8_t* p, const MomentCuts& cuts, const SquareStepTables& t) {
  if (t.channel[2][p[2]][0] >= kTieMark) return true;
  int reaching = 0;
  for (int c = 0; c < kChannels; ++c) reaching += cuts.gray > 0 && p[c] > cuts.gray_above[0];
  if ((cuts.gray_ties >> reaching) & 1) return true;
  for (int c = 0; c < 2; ++c) {
    const int k = cuts.own_tie[c];
    if (k >= 0 && p[c] > cuts.own_above[c][k]) return true;
  }
  return false;
}

}  // namespace

// Returns how many leading pixels were added. A group is searched for ties before any of it is
// counted, so on an early return m holds exactly the pixels before that group.
int AddSquareMomentsRow_C(const uint8_t* data, int pixels, const MomentCuts& cuts,
                          const SquareStepTables& t, SquareMoments* m) {
  for (int64_t first = 0; first < pixels; first += kMomentGroup) {
    const int64_t end = first + kMomentGroup < pixels ? first + kMomentGroup : pixels;
    for (int64_t i = first; i < end; ++i) {
      if (AtTie(data + kChannels * i, cuts, t)) return static_cast<int>(first);
    }
    for (int64_t i = first; i < end; ++i) {
      const uint8_t* p = data + kChannels * i;
      int reaching = 0;  // samples of this pixel at the first gray threshold
      for (int c = 0; c < kChannels; ++c) {
        const uint64_t x = p[c];
        m->sum[c] += x;
        m->squares[c] += x * x;
        for (int k = 0; k < cuts.gray; ++k) {
          if (x > cuts.gray_above[k]) {
            ++m->gray_count[k];
            m->gray_sum[k] += x;
            if (k == 0) ++reaching;
          }
        }
        for (int k = 0; c < 2 && k < cuts.own; ++k) {
          if (x > cuts.own_above[c][k]) {
            ++m->own_count[c][k];
            m->own_sum[c][k] += x;
          }
        }
      }
      if (cuts.classes) {
        m->two_above += reaching == 2;
        m->three_above += reaching == 3;
      }
      // AtTie has already turned away entries of kTieMark or more, so no mark gets into this sum.
      m->red_steps += t.channel[2][p[2]][0];
    }
  }
  return pixels;
}

// Needs at least one pixel, since the first one seeds lo and hi; their previous contents are
// overwritten.
void MinMaxRow_C(const uint8_t* data, int pixels, uint8_t lo[3], uint8_t hi[3]) {
  for (int c = 0; c < kChannels; ++c) lo[c] = hi[c] = data[c];
  for (int64_t i = 1; i < pixels; ++i) {
    for (int c = 0; c < kChannels; ++c) {
      const uint8_t v = data[kChannels * i + c];
      if (v < lo[c]) lo[c] = v;
      if (v > hi[c]) hi[c] = v;
    }
  }
}

}  // namespace pixelprep::detail
