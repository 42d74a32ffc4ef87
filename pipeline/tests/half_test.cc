#include "half.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pixelprep::letterbox {
namespace {

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The value of a finite half, exactly, as a double.
double HalfValue(uint16_t h) {
  const int exponent = (h >> 10) & 0x1f;
  const int mantissa = h & 0x3ff;
  const double magnitude =
      exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1024 + mantissa, exponent - 25);
  return (h & 0x8000) != 0 ? -magnitude : magnitude;
}

// The literal rule for a finite float: the nearest of the positive halves
// 0 .. 65504 and 65536 (which stands for infinity, as if the exponent went
// on), ties to the even encoding; the sign carried over.
uint16_t NearestHalf(float value) {
  static const std::vector<double> halves = [] {
    std::vector<double> v;
    for (uint16_t h = 0; h < 0x7c00; ++h) v.push_back(HalfValue(h));
    v.push_back(65536.0);  // encoding 0x7c00
    return v;
  }();
  const double x = std::fabs(static_cast<double>(value));
  const uint16_t sign = std::signbit(value) ? 0x8000 : 0;
  const auto above = std::lower_bound(halves.begin(), halves.end(), x);
  if (above == halves.end()) return sign | 0x7c00;
  uint16_t h = static_cast<uint16_t>(above - halves.begin());
  if (h > 0 && *above != x) {
    const double up = *above - x;
    const double down = x - halves[h - 1];
    if (down < up || (down == up && (h & 1) != 0)) --h;
  }
  return sign | h;
}

// Every sort of float: zeros, float subnormals, half subnormals and the
// values around them, ties between neighbouring halves and their
// neighbours, the overflow edge, a sweep over all exponents.
std::vector<float> FiniteCases() {
  std::vector<float> cases = {0.0f,           -0.0f,          1.0f,          -1.0f,
                              65504.0f,       65519.996f,     65520.0f,      -65520.0f,
                              65536.0f,       1e30f,          3.4028235e38f, 5.96046448e-8f,
                              2.98023224e-8f, 2.98023259e-8f, 6.1035156e-5f, 6.1035152e-5f};
  for (uint32_t bits = 1; bits < 0x800000; bits = bits * 3 + 1) {
    cases.push_back(FromBits(bits));  // float subnormals
  }
  for (uint32_t h = 0; h < 0x7c00; ++h) {
    const double low = HalfValue(static_cast<uint16_t>(h));
    const double high = h + 1 < 0x7c00 ? HalfValue(static_cast<uint16_t>(h + 1)) : 65536.0;
    const float tie = static_cast<float>((low + high) / 2);  // exact
    for (const float f :
         {tie, std::nextafter(tie, 0.0f), std::nextafter(tie, 1e9f), static_cast<float>(low)}) {
      cases.push_back(f);
      cases.push_back(-f);
    }
  }
  for (uint64_t bits = 0; bits < 0x7f800000; bits += 4099) {
    cases.push_back(FromBits(static_cast<uint32_t>(bits)));
  }
  return cases;
}

TEST(FloatToHalf, RoundsEveryKindOfFiniteFloatToTheNearestHalfTiesToEven) {
  for (const float f : FiniteCases()) {
    ASSERT_EQ(FloatToHalf(f), NearestHalf(f)) << std::hexfloat << f;
  }
}

TEST(FloatToHalf, KeepsInfinitiesAndNaNsQuietingSignallingOnes) {
  struct Case {
    uint32_t in;
    uint16_t out;
  };
  for (const Case& c :
       {Case{0x7f800000, 0x7c00}, Case{0xff800000, 0xfc00}, Case{0x7fc00000, 0x7e00},
        Case{0xffc00000, 0xfe00}, Case{0x7f800001, 0x7e00}, Case{0x7fa00000, 0x7f00},
        Case{0x7fffffff, 0x7fff}, Case{0x7fc02000, 0x7e01}}) {
    EXPECT_EQ(FloatToHalf(FromBits(c.in)), c.out) << std::hex << c.in;
  }
}

// The values the program can write: (v - 255 mean) / (255 std) in single
// precision for every byte v, for the means and deviations people use.
std::vector<float> ProgramValues() {
  std::vector<float> values;
  const float settings[][2] = {{0.0f, 1.0f},     {0.485f, 0.229f}, {0.456f, 0.224f},
                               {0.406f, 0.225f}, {0.5f, 0.5f},     {0.0f, 1e-4f}};
  for (const auto& s : settings) {
    const float mean = 255.0f * s[0];
    const float deviation = 255.0f * s[1];
    for (int v = 0; v < 256; ++v) {
      float x = static_cast<float>(v);
      x -= mean;
      x /= deviation;
      values.push_back(x);
      values.push_back(static_cast<float>(v));  // the plain byte scale
    }
  }
  return values;
}

TEST(FloatToHalf, EveryValueTheProgramWritesMatchesTheLiteralRule) {
  for (const float f : ProgramValues()) {
    ASSERT_EQ(FloatToHalf(f), NearestHalf(f)) << f;
  }
}

#if defined(__x86_64__)
uint32_t Bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

TEST(FloatsToHalves, F16cGivesThePortableBitsForEveryCase) {
  if (!HasF16c()) GTEST_SKIP() << "no F16C on this processor";
  std::vector<float> in = FiniteCases();
  const std::vector<float> program = ProgramValues();
  in.insert(in.end(), program.begin(), program.end());
  for (const uint32_t nan :
       {0x7f800000u, 0xff800000u, 0x7fc00000u, 0x7f800001u, 0xffa00001u, 0x7fffffffu}) {
    in.push_back(FromBits(nan));
  }
  in.push_back(1.0f);  // a tail that is not a multiple of eight
  std::vector<uint16_t> portable(in.size());
  std::vector<uint16_t> f16c(in.size());
  FloatsToHalvesPortable(in.data(), portable.data(), in.size());
  FloatsToHalvesF16c(in.data(), f16c.data(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(portable[i], f16c[i]) << std::hex << Bits(in[i]);
  }
}
#endif

}  // namespace
}  // namespace pixelprep::letterbox
