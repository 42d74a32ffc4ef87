// Row functions of the pixel statistics: their types and the rows of each
// instruction set. Every row of a set gives the same bits as the scalar one
// on every input. The rows know nothing of the kernel table or of the
// processor; stats_kernels.h picks them.
#ifndef PIXELPREP_SRC_STATS_STATS_ROW_H_
#define PIXELPREP_SRC_STATS_STATS_ROW_H_

#include <cstdint>

namespace pixelprep::detail {

// Channel c of a pixel is byte c: blue, green, red.
constexpr int kChannels = 3;

// Adds `pixels` pixels (a multiple of the set's sum_group) to three
// single-precision running sums, given as the exact integers they hold,
// for a run in which no sum leaves the range of one rounding step:
// shift[c] is the base-2 logarithm of the spacing u of sum c's
// representable values (0 while the sum stays at or below 2^24, 9 or more
// once adding a byte can no longer change it), and the caller guarantees
// that every exact intermediate sum stays below 2^(24 + shift[c]).
using SumRowFn = void (*)(const uint8_t* data, int pixels, const int shift[3], uint64_t sums[3]);

// Smallest and largest byte of each channel over pixels >= 1 pixels.
using MinMaxRowFn = void (*)(const uint8_t* data, int pixels, uint8_t lo[3], uint8_t hi[3]);

// The four accumulators of the deviations: red in single precision (carried
// as red + red_bias while red_bias is not 0), green, blue and gray in
// double.
struct SquareSums {
  float red = 0.0f;
  double biased_red = 0.0;
  double green = 0.0, blue = 0.0, gray = 0.0;
};

// Every square the deviations add depends on one byte and its centre only,
// so a call computes each once per byte value: (v - mean)^2 per channel,
// differences in single precision and squares exact in double precision;
// the red ones rounded as (square + red_offset) - red_offset (see
// AddSquaresRow), and (v - mean_gray)^2 for the gray sum. Entry v of
// channel c holds both squares a byte v of channel c adds, so that one
// 16-byte load fetches them.
struct SquarePair {
  double own, gray;
};
struct SquareTables {
  alignas(16) SquarePair channel[3][256];  // blue, green, red
};

// Fills every table of t from the centres (blue, green, red, gray).
void FillSquareTables(const float mean[3], float mean_gray, SquareTables* t);
// Refills the red table for another red offset.
void FillRedSquares(float mean_red, double red_offset, SquareTables* t);

// Adds the squares of `pixels` pixels to the sums in pixel order, exactly as
// the literal steps do. Not biased: red takes the literal step (to double,
// then to single) and t.red must hold the plain squares (offset 0).
// Biased: t.red holds the squares rounded to red's double step, with
// red_offset = 2^e of red's binade [2^e, 2^(e+1)), which the caller
// guarantees red stays in, and each is added to biased_red in one double
// addition. Its time is the four chains of dependent additions.
using AddSquaresRowFn = void (*)(const uint8_t* data, int pixels, const SquareTables& t,
                                 bool biased, SquareSums* sums);
void AddSquaresRow_C(const uint8_t* data, int pixels, const SquareTables& t, bool biased,
                     SquareSums* sums);
void AddSquaresRow_SSE2(const uint8_t* data, int pixels, const SquareTables& t, bool biased,
                        SquareSums* sums);
void AddSquaresRow_AVX2(const uint8_t* data, int pixels, const SquareTables& t, bool biased,
                        SquareSums* sums);

// Per byte value of each channel, the whole rounding steps a byte adds to
// its channel's own sum and to the gray sum, within a run in which every
// accumulator stays in one binade (see square_steps.h).
struct SquareStepTables {
  alignas(16) int64_t channel[3][256][2];  // blue, green, red: {own, gray}
};
// Added to the count of a byte whose addition is a tie, where the sum's
// parity decides between two counts.
constexpr int64_t kTieMark = int64_t{1} << 53;

// Adds the table entries of `pixels` pixels' bytes to steps: blue, green
// and red own steps, then gray steps.
using AddSquareStepsRowFn = void (*)(const uint8_t* data, int pixels, const SquareStepTables& t,
                                     int64_t steps[4]);
void AddSquareStepsRow_C(const uint8_t* data, int pixels, const SquareStepTables& t,
                         int64_t steps[4]);
void AddSquareStepsRow_SSE2(const uint8_t* data, int pixels, const SquareStepTables& t,
                            int64_t steps[4]);

// The same whole steps as sums of the bytes' powers, without a table per
// sample: where a channel's steps are a quadratic in the byte with linear
// corrections above a few thresholds (see square_moments.h), a run needs
// only each channel's sum of bytes and of their squares, and for each
// threshold how many samples reach it and their sum. Red's steps, which a
// single-precision sum rounds too coarsely for that, still come from its
// table.
constexpr int kMaxMomentCuts = 2;  // thresholds of gray; of blue and green each
struct MomentCuts {
  // Samples x >= t of every channel are counted and summed for each gray
  // threshold t, stored as t - 1 (x > above); the counts and sums of the
  // three channels together.
  int gray = 0;
  uint8_t gray_above[kMaxMomentCuts] = {255, 255};
  // The same for blue's and for green's own thresholds, each channel apart;
  // unused ones are 255, which no byte exceeds.
  int own = 0;
  uint8_t own_above[2][kMaxMomentCuts] = {{255, 255}, {255, 255}};
  // Whether to count the pixels by how many of their three samples reach
  // the first gray threshold.
  bool classes = false;
  // Pixels at a tie, which the row stops before: bit q of gray_ties, a
  // pixel with q samples at the first gray threshold; a blue or green
  // sample at its own threshold own_tie[c] (-1: none); a red byte whose
  // table entry carries kTieMark.
  unsigned gray_ties = 0;
  int own_tie[2] = {-1, -1};
};

// Pixels are taken in groups of kMomentGroup from the row's start; the row
// stops before the first group holding a pixel at a tie.
constexpr int kMomentGroup = 32;
struct SquareMoments {
  uint64_t sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};  // blue, green, red
  uint64_t gray_count[kMaxMomentCuts] = {0, 0}, gray_sum[kMaxMomentCuts] = {0, 0};
  uint64_t own_count[2][kMaxMomentCuts] = {{0, 0}, {0, 0}};
  uint64_t own_sum[2][kMaxMomentCuts] = {{0, 0}, {0, 0}};
  uint64_t two_above = 0, three_above = 0;  // pixels with 2 or 3 samples reaching it
  int64_t red_steps = 0;                    // red's own table entries
};

// Adds the moments of the first of `pixels` pixels to m, up to the first
// group with a tie; returns how many it added. Red's entries are below 2^47
// where not marked.
using AddSquareMomentsRowFn = int (*)(const uint8_t* data, int pixels, const MomentCuts& cuts,
                                      const SquareStepTables& t, SquareMoments* m);
int AddSquareMomentsRow_C(const uint8_t* data, int pixels, const MomentCuts& cuts,
                          const SquareStepTables& t, SquareMoments* m);
int AddSquareMomentsRow_AVX2(const uint8_t* data, int pixels, const MomentCuts& cuts,
                             const SquareStepTables& t, SquareMoments* m);
// The AVX2 row compiled for processors that also have AVX-512 VL and BW
// (HasAvx512Registers()).
int AddSquareMomentsRow_AVX2_EVEX(const uint8_t* data, int pixels, const MomentCuts& cuts,
                                  const SquareStepTables& t, SquareMoments* m);

void SumRow_C(const uint8_t* data, int pixels, const int shift[3], uint64_t sums[3]);
void SumRow_SSE2(const uint8_t* data, int pixels, const int shift[3], uint64_t sums[3]);
void SumRow_AVX2(const uint8_t* data, int pixels, const int shift[3], uint64_t sums[3]);

void MinMaxRow_C(const uint8_t* data, int pixels, uint8_t lo[3], uint8_t hi[3]);
void MinMaxRow_SSE2(const uint8_t* data, int pixels, uint8_t lo[3], uint8_t hi[3]);
void MinMaxRow_AVX2(const uint8_t* data, int pixels, uint8_t lo[3], uint8_t hi[3]);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_STATS_STATS_ROW_H_
