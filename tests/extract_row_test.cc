// Each extraction kernel of each instruction set on its own, against the
// literal per-value rule: every count up to a few vector blocks (so every
// tail), guarded buffers, and tables and normalisations whose results are
// NaN, infinities and signed zeros.
#include "extract/extract_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dispatch.h"
#include "pixelprep.h"
#include "support/forced_isa.h"
#include "support/guarded_array.h"

namespace {

using pixelprep::detail::ExtractKernels;
using pixelprep::detail::ExtractKernelsFor;
using pixelprep::detail::GrayNorm;
using pixelprep::test::GuardedArray;

constexpr int kMaxCount = 2 * 8 + 3 + 8;

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

bool SameBits(const float* a, const float* b, size_t count) {
  return count == 0 || std::memcmp(a, b, count * sizeof(float)) == 0;
}

// A table of arbitrary bit patterns, quiet and signalling NaNs with
// payloads, infinities and negative zero among them, so that a kernel that
// does anything but move the bits shows.
std::vector<float> RandomTable(std::mt19937& rng) {
  std::vector<float> table(3 * 256);
  for (float& v : table) v = FromBits(static_cast<uint32_t>(rng()));
  table[5] = FromBits(0x7F800001u);        // signalling NaN
  table[256 + 7] = FromBits(0xFFC12345u);  // negative quiet NaN
  table[512 + 9] = -INFINITY;
  table[512 + 10] = -0.0f;
  return table;
}

void Randomise(std::mt19937& rng, GuardedArray<uint8_t>& pixels) {
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<uint8_t>(rng());
  }
}

class ExtractRow : public pixelprep::test::ForcedIsaTest {
 protected:
  const ExtractKernels& kernels() const {
    return ExtractKernelsFor(GetParam());
  }
};

TEST_P(ExtractRow, PlanarLooksUpEachByteInItsPositionsTable) {
  std::mt19937 rng(11);
  const std::vector<float> table = RandomTable(rng);
  for (int count = 0; count <= kMaxCount; ++count) {
    GuardedArray<uint8_t> src(3 * count);
    Randomise(rng, src);
    GuardedArray<float> p0(count), p1(count), p2(count);
    kernels().to_float_planar(src.data(), table.data(), p0.data(), p1.data(),
                              p2.data(), count);
    float* planes[3] = {p0.data(), p1.data(), p2.data()};
    for (int k = 0; k < 3; ++k) {
      std::vector<float> want(count);
      for (int p = 0; p < count; ++p) want[p] = table[256 * k + src[3 * p + k]];
      EXPECT_TRUE(SameBits(planes[k], want.data(), count))
          << "count " << count << " plane " << k;
    }
    EXPECT_TRUE(p0.FrontGuardIntact() && p1.FrontGuardIntact() &&
                p2.FrontGuardIntact());
  }
}

TEST_P(ExtractRow, InterleavedLooksUpEachByteInEitherOrder) {
  std::mt19937 rng(12);
  const std::vector<float> table = RandomTable(rng);
  for (bool reversed : {false, true}) {
    const auto kernel = reversed ? kernels().to_float_interleaved_reversed
                                 : kernels().to_float_interleaved;
    for (int count = 0; count <= kMaxCount; ++count) {
      GuardedArray<uint8_t> src(3 * count);
      Randomise(rng, src);
      GuardedArray<float> out(3 * count);
      kernel(src.data(), table.data(), out.data(), count);
      std::vector<float> want(3 * count);
      for (int p = 0; p < count; ++p) {
        for (int k = 0; k < 3; ++k) {
          want[3 * p + (reversed ? 2 - k : k)] =
              table[256 * k + src[3 * p + k]];
        }
      }
      EXPECT_TRUE(SameBits(out.data(), want.data(), 3 * count))
          << "count " << count << (reversed ? " reversed" : "");
      EXPECT_TRUE(out.FrontGuardIntact());
    }
  }
}

TEST_P(ExtractRow, GrayWeightsAndNormalisesInTheScalarOrder) {
  std::mt19937 rng(13);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first pixel of every row is gray 120, whose gray value is the first
  // normalisation's mean: shifted to +0, divided by a negative deviation to
  // -0. Then zero divisors (infinities and NaN) and a NaN mean.
  const float gray120 = PixelRGBToGray(120, 120, 120);
  const GrayNorm values[] = {
      {false, false, false, gray120, -57.25f, -2.0f, 4.4f},
      {false, false, false, 0.0f, 0.0f, 0.0f, 0.0f},
      {false, false, false, nan, 3.0f, 1.0f, -0.5f},
  };
  int compared = 0;
  for (GrayNorm norm : values) {
    for (int modes = 0; modes < 8; ++modes) {
      norm.shift = modes & 1;
      norm.scale = modes & 2;
      norm.range = modes & 4;
      for (int count = 0; count <= kMaxCount; ++count) {
        GuardedArray<uint8_t> src(3 * count);
        Randomise(rng, src);
        if (count > 0) src[0] = src[1] = src[2] = 120;
        GuardedArray<float> out(count);
        kernels().to_gray(src.data(), out.data(), count, norm);
        std::vector<float> want(count);
        for (int p = 0; p < count; ++p) {
          const uint8_t* px = &src[3 * p];
          float v = PixelRGBToGray(px[2], px[1], px[0]);
          if (norm.shift) v = v - norm.mean;
          if (norm.scale) v = v / norm.dev;
          if (norm.range) v = (v - norm.lower) / norm.span;
          want[p] = v;
        }
        EXPECT_TRUE(SameBits(out.data(), want.data(), count))
            << "count " << count << " modes " << modes;
        EXPECT_TRUE(out.FrontGuardIntact());
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 3 * 8 * (kMaxCount + 1));
}

PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(ExtractRow);

}  // namespace
