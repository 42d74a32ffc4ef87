#include "stats/square_moments.h"

namespace pixelprep::detail {

bool FitPiecewiseQuadratic(const int64_t twice[256], int max_cuts, PiecewiseQuadratic* p) {
  *p = PiecewiseQuadratic();
  // The quadratic through the first three entries (where its coefficients
  // are not whole, the check at x = 2 fails).
  const __int128 second =
      static_cast<__int128>(twice[2]) - 2 * static_cast<__int128>(twice[1]) + twice[0];
  p->a = second / 2;
  p->c = twice[0];
  p->b = static_cast<__int128>(twice[1]) - p->a - p->c;
  // The form's value at x and its rise to x + 1, carried by differences:
  // the rise grows by 2 a per entry and by b_k at a threshold.
  __int128 value = (2 * p->a + p->b) * 2 + p->c;
  __int128 rise = 5 * p->a + p->b;
  for (int x = 2; x < 256; ++x, value += rise, rise += 2 * p->a) {
    if (value == twice[x]) continue;
    // A new threshold at x: the line through the misfits at x and x + 1.
    if (p->cuts == max_cuts) return false;
    const __int128 here = twice[x] - value;
    const __int128 next = x < 255 ? twice[x + 1] - (value + rise) : here;
    const int k = p->cuts++;
    p->at[k] = x;
    p->cut_b[k] = next - here;
    p->cut_c[k] = here - p->cut_b[k] * x;
    value = twice[x];
    rise += p->cut_b[k];
  }
  return true;
}

int CutAt(PiecewiseQuadratic* p, int at) {
  for (int k = 0; k < p->cuts; ++k) {
    if (p->at[k] == at) return k;
  }
  if (p->cuts == kMaxMomentCuts) return -1;
  const int k = p->cuts++;
  p->at[k] = at;
  p->cut_b[k] = p->cut_c[k] = 0;
  return k;
}

__int128 TwiceTotal(const PiecewiseQuadratic& p, uint64_t sum, uint64_t squares, uint64_t samples,
                    const uint64_t cut_count[], const uint64_t cut_sum[]) {
  __int128 total = p.a * static_cast<__int128>(squares) + p.b * static_cast<__int128>(sum) +
                   p.c * static_cast<__int128>(samples);
  for (int k = 0; k < p.cuts; ++k) {
    total += p.cut_b[k] * static_cast<__int128>(cut_sum[k]) +
             p.cut_c[k] * static_cast<__int128>(cut_count[k]);
  }
  return total;
}

}  // namespace pixelprep::detail
