// The deviation row written once for the SSE2 and the AVX2 encodings of
// the same 128-bit additions. A kernel file instantiates it with its own
// lane operation, compiled for its own instruction set; P provides
// LowFrom(high, low): the low lane of low with the high lane of high.
//
// Every function here is static: each kernel file keeps its own copy,
// compiled for its own instruction set.
#ifndef PIXELPREP_SRC_STATS_DEVIATION_ROWS_H_
#define PIXELPREP_SRC_STATS_DEVIATION_ROWS_H_

#include <emmintrin.h>

#include <cstdint>

#include "stats/stats_row.h"

namespace pixelprep::detail {

// The same additions as the scalar row, two at a time where two
// accumulators take one each: a byte's two squares arrive in one load, the
// gray terms are added in their order in the high lanes, and blue with gray,
// green with red share a register. Each lane rounds as its scalar addition
// does. Not biased (red's literal steps), the scalar row runs.
template <class P>
static void AddSquaresRowPairs(const uint8_t* data, int pixels, const SquareTables& t, bool biased,
                               SquareSums* sums) {
  if (!biased) {
    AddSquaresRow_C(data, pixels, t, biased, sums);
    return;
  }
  const SquarePair* blue = t.channel[0];
  const SquarePair* green = t.channel[1];
  const SquarePair* red = t.channel[2];
  __m128d blue_gray = _mm_set_pd(sums->gray, sums->blue);
  __m128d green_red = _mm_set_pd(sums->biased_red, sums->green);
  for (int64_t i = 0; i < pixels; ++i) {
    const uint8_t* p = data + kChannels * i;
    const __m128d b = _mm_load_pd(&blue[p[0]].own);
    const __m128d g = _mm_load_pd(&green[p[1]].own);
    const __m128d r = _mm_load_pd(&red[p[2]].own);
    // High lane: gray_b + (gray_g + gray_r); the low lanes are not used.
    const __m128d gray = _mm_add_pd(b, _mm_add_pd(g, r));
    blue_gray = _mm_add_pd(blue_gray, P::LowFrom(gray, b));
    green_red = _mm_add_pd(green_red, _mm_unpacklo_pd(g, r));
  }
  sums->blue = _mm_cvtsd_f64(blue_gray);
  sums->gray = _mm_cvtsd_f64(_mm_unpackhi_pd(blue_gray, blue_gray));
  sums->green = _mm_cvtsd_f64(green_red);
  sums->biased_red = _mm_cvtsd_f64(_mm_unpackhi_pd(green_red, green_red));
}

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_STATS_DEVIATION_ROWS_H_
