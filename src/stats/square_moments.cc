#include "stats/square_moments.h"

namespace pixelprep::detail {
namespace {

__int128 Base(const PiecewiseQuadratic& p, int x) {
  return (p.a * x + p.b) * x + p.c;
}

}  // namespace

bool FitPiecewiseQuadratic(const int64_t f[256], int max_cuts, PiecewiseQuadratic* p) {
  *p = PiecewiseQuadratic();
  // The quadratic through the first three entries; 2 f has integer
  // coefficients since f is integer at every integer.
  p->a = static_cast<__int128>(f[2]) - 2 * static_cast<__int128>(f[1]) + f[0];
  p->c = 2 * static_cast<__int128>(f[0]);
  p->b = 2 * static_cast<__int128>(f[1]) - p->a - p->c;
  __int128 line_b = 0, line_c = 0;  // the corrections of the thresholds so far
  for (int x = 3; x < 256; ++x) {
    const __int128 want = 2 * static_cast<__int128>(f[x]);
    if (Base(*p, x) + line_b * x + line_c == want) continue;
    // A new threshold at x: the line through the misfits at x and x + 1.
    if (p->cuts == max_cuts) return false;
    const __int128 here = want - Base(*p, x) - line_b * x - line_c;
    const __int128 next =
        x < 255 ? 2 * static_cast<__int128>(f[x + 1]) - Base(*p, x + 1) - line_b * (x + 1) - line_c
                : here;
    const int k = p->cuts++;
    p->at[k] = x;
    p->cut_b[k] = next - here;
    p->cut_c[k] = here - p->cut_b[k] * x;
    line_b += p->cut_b[k];
    line_c += p->cut_c[k];
  }
  return true;
}

__int128 TwiceTotal(const PiecewiseQuadratic& p, uint64_t sum, uint64_t squares,
                    uint64_t samples, const uint64_t cut_count[], const uint64_t cut_sum[]) {
  __int128 total = p.a * static_cast<__int128>(squares) + p.b * static_cast<__int128>(sum) +
                   p.c * static_cast<__int128>(samples);
  for (int k = 0; k < p.cuts; ++k) {
    total += p.cut_b[k] * static_cast<__int128>(cut_sum[k]) +
             p.cut_c[k] * static_cast<__int128>(cut_count[k]);
  }
  return total;
}

}  // namespace pixelprep::detail
