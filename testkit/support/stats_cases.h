// Test images and bit-pattern comparison of float records for the
// statistics tests.
#ifndef PIXELPREP_TESTKIT_SUPPORT_STATS_CASES_H_
#define PIXELPREP_TESTKIT_SUPPORT_STATS_CASES_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/float_bits.h"
#include "support/random_bytes.h"

namespace pixelprep::test {

// Records of floats compared by their bit patterns, every field shown when
// they differ.
template <typename Record>
::testing::AssertionResult SameBits(const Record& want, const Record& got) {
  static_assert(sizeof(Record) % sizeof(float) == 0);
  constexpr int kFields = sizeof(Record) / sizeof(float);
  float w[kFields], g[kFields];
  std::memcpy(w, &want, sizeof want);
  std::memcpy(g, &got, sizeof got);
  bool same = true;
  std::string text;
  for (int i = 0; i < kFields; ++i) {
    same = same && Bits(w[i]) == Bits(g[i]);
    char line[96];
    std::snprintf(line, sizeof line, "\n  [%d] want %.9g (%08x) got %.9g (%08x)", i, w[i],
                  Bits(w[i]), g[i], Bits(g[i]));
    text += line;
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << text;
}

// count three-byte pixels with every byte drawn from low .. high.
inline std::vector<unsigned char> RandomPixels(int count, std::mt19937* rng, int low = 0,
                                               int high = 255) {
  return RandomBytesFrom(*rng, static_cast<size_t>(count) * 3, low, high);
}

// count copies of the pixel with bytes b, g, r.
inline std::vector<unsigned char> RepeatedPixel(int count, unsigned char b, unsigned char g,
                                                unsigned char r) {
  std::vector<unsigned char> v(static_cast<size_t>(count) * 3);
  for (int i = 0; i < count; ++i) {
    v[3 * i] = b;
    v[3 * i + 1] = g;
    v[3 * i + 2] = r;
  }
  return v;
}

}  // namespace pixelprep::test

#endif  // PIXELPREP_TESTKIT_SUPPORT_STATS_CASES_H_
