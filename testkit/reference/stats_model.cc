/*
 * Computes means, standard deviations and extremes over packed three-byte pixels stored blue,
 * green, red. The deviations take the means as arguments, so a caller needs those first. Results
 * are sensitive to rounding: the width of each accumulator and the order of the additions are part
 * of what is modelled.
 */
#include "reference/stats_model.h"

#include <cmath>
#include <limits>

#include "reference/nan_rule.h"

namespace pixelprep::reference {

float ModelGray(float r, float g, float b) {
  const float wr = 0.299f, wg = 0.587f, wb = 0.114f;
  // Red and green are added first and blue last; another grouping could round to a different
  // float.
  float t = r * wr;
  t = Add(t, g * wg);
  return Add(b * wb, t);
}

Means ModelMean(const unsigned char* data, int count) {
  // Float holds whole numbers exactly up to 2^24. With every byte 255, 65793 pixels sum to
  // 16777215 and are still exact; beyond that an addition can round, so pixel order matters.
  float sum_r = 0.0f, sum_g = 0.0f, sum_b = 0.0f;
  for (int i = 0; i < count; ++i) {
    const unsigned char* p = data + 3 * i;
    sum_b = sum_b + static_cast<float>(p[0]);
    sum_g = sum_g + static_cast<float>(p[1]);
    sum_r = sum_r + static_cast<float>(p[2]);
  }
  const float n = static_cast<float>(count);
  Means m;
  m.b = Div(sum_b, n);
  m.g = Div(sum_g, n);
  m.r = Div(sum_r, n);
  // Gray is weighted from the three finished means, not summed per pixel.
  m.gray = ModelGray(m.r, m.g, m.b);
  return m;
}

Deviations ModelStd(const unsigned char* data, int count, float mean_r, float mean_g, float mean_b,
                    float mean_gray) {
  float red = 0.0f;
  double green = 0.0, blue = 0.0, gray = 0.0;
  for (int i = 0; i < count; ++i) {
    const unsigned char* p = data + 3 * i;
    const float b0 = p[0], b1 = p[1], b2 = p[2];
    const float db = b0 - mean_b;
    const float dg = b1 - mean_g;
    const float dr = b2 - mean_r;
    const float hb = b0 - mean_gray;
    const float hg = b1 - mean_gray;
    const float hr = b2 - mean_gray;
    blue = blue + static_cast<double>(db) * static_cast<double>(db);
    green = green + static_cast<double>(dg) * static_cast<double>(dg);
    // Red is added in double but rounded back to float after every pixel, while the other three
    // sums stay double until the end.
    const double red_sum =
        static_cast<double>(red) + static_cast<double>(dr) * static_cast<double>(dr);
    red = static_cast<float>(red_sum);
    // Gray measures all three bytes against the one gray mean, hence the division by 3 * count
    // below. A single pixel 10, 20, 30 with mean 20 gives 100 + 0 + 100 = 200, and sqrt(200 / 3)
    // is about 8.165.
    const double inner = static_cast<double>(hg) * static_cast<double>(hg) +
                         static_cast<double>(hr) * static_cast<double>(hr);
    const double term = static_cast<double>(hb) * static_cast<double>(hb) + inner;
    gray = gray + term;
  }
  Deviations d;
  d.r = std::sqrt(Div(red, static_cast<float>(count)));
  d.g = static_cast<float>(std::sqrt(Div(green, static_cast<double>(count))));
  d.b = static_cast<float>(std::sqrt(Div(blue, static_cast<double>(count))));
  d.gray = static_cast<float>(std::sqrt(Div(gray, 3.0 * count)));
  return d;
}

Extremes ModelMinMax(const unsigned char* data, int count) {
  Extremes e;
  // This must come before the reads of data[0] to data[2], which need at least one pixel.
  if (count <= 0) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    e = {nan, nan, nan, nan, nan, nan, nan, nan};
    return e;
  }
  e.min_b = e.max_b = data[0];
  e.min_g = e.max_g = data[1];
  e.min_r = e.max_r = data[2];
  for (int i = 0; i < count; ++i) {
    const unsigned char* p = data + 3 * i;
    const float r = p[2], g = p[1], b = p[0];
    if (e.min_r > r) e.min_r = r;
    if (r > e.max_r) e.max_r = r;
    if (e.min_g > g) e.min_g = g;
    if (g > e.max_g) e.max_g = g;
    if (e.min_b > b) e.min_b = b;
    if (b > e.max_b) e.max_b = b;
  }
  e.min_all = e.min_r;
  if (e.min_g < e.min_all) e.min_all = e.min_g;
  if (e.min_b < e.min_all) e.min_all = e.min_b;
  e.max_all = e.max_r;
  if (e.max_g > e.max_all) e.max_all = e.max_g;
  if (e.max_b > e.max_all) e.max_all = e.max_b;
  return e;
}

}  // namespace pixelprep::reference
