// Pixel statistics with every accumulator's precision and every operation's
// order fixed, so that the results are the same bits on every machine.
#include <cmath>
#include <limits>

#include "pixelprep.h"

PIXELPREP_API float PixelRGBToGray(float r, float g, float b) {
  float t = r * 0.299f;
  t = t + g * 0.587f;
  return b * 0.114f + t;
}

PIXELPREP_API void CalcMean(const unsigned char* data, int count, float& meanR,
                            float& meanG, float& meanB, float& meanGray) {
  meanR = 0.0f;
  meanG = 0.0f;
  meanB = 0.0f;
  for (int i = 0; i < count; ++i) {
    const unsigned char* p = data + 3 * i;
    meanB += static_cast<float>(p[0]);
    meanG += static_cast<float>(p[1]);
    meanR += static_cast<float>(p[2]);
  }
  const float n = static_cast<float>(count);
  meanB /= n;
  meanG /= n;
  meanR /= n;
  meanGray = PixelRGBToGray(meanR, meanG, meanB);
}

PIXELPREP_API void CalcStd(const unsigned char* data, int count, float meanR,
                           float meanG, float meanB, float meanGray,
                           float& stdR, float& stdG, float& stdB,
                           float& stdGray) {
  float red = 0.0f;
  double green = 0.0;
  double blue = 0.0;
  double gray = 0.0;
  for (int i = 0; i < count; ++i) {
    const unsigned char* p = data + 3 * i;
    const double db = static_cast<float>(p[0]) - meanB;
    const double dg = static_cast<float>(p[1]) - meanG;
    const double dr = static_cast<float>(p[2]) - meanR;
    const double gb = static_cast<float>(p[0]) - meanGray;
    const double gg = static_cast<float>(p[1]) - meanGray;
    const double gr = static_cast<float>(p[2]) - meanGray;
    blue += db * db;
    green += dg * dg;
    red = static_cast<float>(static_cast<double>(red) + dr * dr);
    gray += gb * gb + (gg * gg + gr * gr);
  }
  stdR = std::sqrt(red / static_cast<float>(count));
  stdG = static_cast<float>(std::sqrt(green / count));
  stdB = static_cast<float>(std::sqrt(blue / count));
  // Three samples per pixel. The product is formed in double: for every
  // count whose pixels can exist it is the same value as the 32-bit one, and
  // a count near INT32_MIN (no pixels, an empty loop) cannot overflow it.
  stdGray = static_cast<float>(std::sqrt(gray / (3.0 * count)));
}

PIXELPREP_API void CalcMinMax(const unsigned char* data, int count,
                              float& minR, float& maxR, float& minG,
                              float& maxG, float& minB, float& maxB,
                              float& minAll, float& maxAll) {
  if (count <= 0) {
    // No pixel to seed the extremes from.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    minR = maxR = minG = maxG = minB = maxB = minAll = maxAll = nan;
    return;
  }
  minB = maxB = data[0];
  minG = maxG = data[1];
  minR = maxR = data[2];
  for (int i = 0; i < count; ++i) {
    const unsigned char* p = data + 3 * i;
    const float r = p[2], g = p[1], b = p[0];
    if (minR > r) minR = r;
    if (r > maxR) maxR = r;
    if (minG > g) minG = g;
    if (g > maxG) maxG = g;
    if (minB > b) minB = b;
    if (b > maxB) maxB = b;
  }
  minAll = std::fmin(minR, std::fmin(minG, minB));
  maxAll = std::fmax(maxR, std::fmax(maxG, maxB));
}
