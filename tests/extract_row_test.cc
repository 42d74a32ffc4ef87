// Each extraction kernel of each instruction set on its own, against the
// literal per-value rule: every count up to a few vector blocks (so every
// tail), guarded buffers, and tables and normalisations whose results are
// NaN, infinities and signed zeros.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dispatch.h"
#include "extract/color_lanes.h"
#include "extract/extract_kernels.h"
#include "pixelprep.h"
#include "support/float_bits.h"
#include "support/forced_isa.h"
#include "support/guarded_array.h"

namespace {

using pixelprep::detail::ChooseQuotients;
using pixelprep::detail::ColorLanes;
using pixelprep::detail::ColorRows;
using pixelprep::detail::ColorRowsFor;
using pixelprep::detail::ExtractKernels;
using pixelprep::detail::ExtractKernelsFor;
using pixelprep::detail::GrayNorm;
using pixelprep::detail::Quotient;
using pixelprep::test::Bits;
using pixelprep::test::FromBits;
using pixelprep::test::GuardedArray;
using pixelprep::test::SameBits;

constexpr int kMaxCount = 2 * 8 + 3 + 8;
// The lane rows' and the AVX2 gray row's blocks are 8 pixels, their first
// and last blocks loaded apart from the others: every count to 40 covers
// every tail and every split several times over.
constexpr int kMaxLaneCount = 40;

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
  const ExtractKernels& kernels() const { return ExtractKernelsFor(GetParam()); }
};

TEST_P(ExtractRow, PlanarLooksUpEachByteInItsPositionsTable) {
  std::mt19937 rng(11);
  const std::vector<float> table = RandomTable(rng);
  for (int count = 0; count <= kMaxCount; ++count) {
    GuardedArray<uint8_t> src(3 * count);
    Randomise(rng, src);
    GuardedArray<float> p0(count), p1(count), p2(count);
    kernels().to_float_planar(src.data(), table.data(), p0.data(), p1.data(), p2.data(), count);
    float* planes[3] = {p0.data(), p1.data(), p2.data()};
    for (int k = 0; k < 3; ++k) {
      std::vector<float> want(count);
      for (int p = 0; p < count; ++p) want[p] = table[256 * k + src[3 * p + k]];
      EXPECT_TRUE(SameBits(planes[k], want.data(), count)) << "count " << count << " plane " << k;
    }
    EXPECT_TRUE(p0.FrontGuardIntact() && p1.FrontGuardIntact() && p2.FrontGuardIntact());
  }
}

TEST_P(ExtractRow, InterleavedLooksUpEachByteInEitherOrder) {
  std::mt19937 rng(12);
  const std::vector<float> table = RandomTable(rng);
  for (bool reversed : {false, true}) {
    const auto kernel =
        reversed ? kernels().to_float_interleaved_reversed : kernels().to_float_interleaved;
    for (int count = 0; count <= kMaxCount; ++count) {
      GuardedArray<uint8_t> src(3 * count);
      Randomise(rng, src);
      GuardedArray<float> out(3 * count);
      kernel(src.data(), table.data(), out.data(), count);
      std::vector<float> want(3 * count);
      for (int p = 0; p < count; ++p) {
        for (int k = 0; k < 3; ++k) {
          want[3 * p + (reversed ? 2 - k : k)] = table[256 * k + src[3 * p + k]];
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
      for (int count = 0; count <= kMaxLaneCount; ++count) {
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
  EXPECT_EQ(compared, 3 * 8 * (kMaxLaneCount + 1));
}

// The lane rows' arithmetic, one value at a time, as their header states it.
float ModelQuotient(float a, float divisor, float inv, Quotient tier) {
  if (tier == Quotient::kNone) return a;
  if (tier == Quotient::kDivided) return a / divisor;
  const float q0 = a * inv;
  if (tier == Quotient::kReciprocal) return q0;
  const float r = std::fma(-q0, divisor, a);
  return std::fma(r, inv, q0);
}

float ModelLaneValue(uint8_t byte, int k, const ColorLanes& l) {
  float v = static_cast<float>(byte);
  if (l.shift) v = v - l.mean[k];
  v = ModelQuotient(v, l.dev[k], l.inv_dev[k], l.scale);
  if (l.range != Quotient::kNone) {
    v = ModelQuotient(v - l.lower[k], l.span[k], l.inv_span[k], l.range);
  }
  return v;
}

// Finite constants for every byte position: means and lower bounds of
// either sign, deviations of either sign and spans from 0.01 to 300.
ColorLanes RandomLanes(std::mt19937& rng, bool shift, Quotient scale, Quotient range) {
  std::uniform_real_distribution<float> any(-300.0f, 300.0f);
  std::uniform_real_distribution<float> divisor(0.01f, 300.0f);
  ColorLanes l{};
  l.shift = shift;
  l.scale = scale;
  l.range = range;
  for (int k = 0; k < 3; ++k) {
    l.mean[k] = any(rng);
    l.dev[k] = (rng() & 1 ? -1.0f : 1.0f) * divisor(rng);
    l.lower[k] = any(rng);
    l.span[k] = divisor(rng);
    l.inv_dev[k] = 1.0f / l.dev[k];
    l.inv_span[k] = 1.0f / l.span[k];
  }
  return l;
}

TEST_P(ExtractRow, LaneRowsComputeEveryStageAtEveryTier) {
  if (kernels().to_float_planar_lanes == nullptr) {
    GTEST_SKIP() << "this set has no lane rows";
  }
  std::mt19937 rng(14);
  const Quotient tiers[] = {Quotient::kNone, Quotient::kReciprocal, Quotient::kCorrected,
                            Quotient::kDivided};
  int compared = 0;
  for (bool shift : {false, true}) {
    for (Quotient scale : tiers) {
      for (Quotient range : tiers) {
        const ColorLanes lanes = RandomLanes(rng, shift, scale, range);
        for (int count = 0; count <= kMaxLaneCount; ++count) {
          GuardedArray<uint8_t> src(3 * count);
          Randomise(rng, src);
          std::vector<float> want(3 * count);  // in byte order, per pixel
          for (int i = 0; i < 3 * count; ++i) {
            want[i] = ModelLaneValue(src[i], i % 3, lanes);
          }
          const std::string where =
              "count " + std::to_string(count) + " shift " + std::to_string(shift) + " tiers " +
              std::to_string(static_cast<int>(scale)) + std::to_string(static_cast<int>(range));
          GuardedArray<float> p0(count), p1(count), p2(count);
          kernels().to_float_planar_lanes(src.data(), lanes, p0.data(), p1.data(), p2.data(),
                                          count);
          const float* planes[3] = {p0.data(), p1.data(), p2.data()};
          for (int k = 0; k < 3; ++k) {
            for (int p = 0; p < count; ++p) {
              ASSERT_EQ(Bits(planes[k][p]), Bits(want[3 * p + k]))
                  << where << " plane " << k << " pixel " << p;
            }
          }
          EXPECT_TRUE(p0.FrontGuardIntact() && p1.FrontGuardIntact() && p2.FrontGuardIntact());
          for (bool reversed : {false, true}) {
            GuardedArray<float> out(3 * count);
            (reversed ? kernels().to_float_interleaved_reversed_lanes
                      : kernels().to_float_interleaved_lanes)(src.data(), lanes, out.data(), count);
            for (int p = 0; p < count; ++p) {
              for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(Bits(out[3 * p + (reversed ? 2 - k : k)]), Bits(want[3 * p + k]))
                    << where << (reversed ? " reversed" : "") << " pixel " << p << " byte " << k;
              }
            }
            EXPECT_TRUE(out.FrontGuardIntact());
          }
          ++compared;
        }
      }
    }
  }
  EXPECT_EQ(compared, 2 * 4 * 4 * (kMaxLaneCount + 1));
}

// The table of the literal operations for the stages of lanes (the
// constants of a stage that is off are its identity and never used).
std::vector<float> LiteralTable(const ColorLanes& l) {
  std::vector<float> table(3 * 256);
  for (int k = 0; k < 3; ++k) {
    for (int b = 0; b < 256; ++b) {
      float v = static_cast<float>(b);
      if (l.shift) v = v - l.mean[k];
      if (l.scale != Quotient::kNone) v = v / l.dev[k];
      if (l.range != Quotient::kNone) {
        v = (v - l.lower[k]) / l.span[k];
      }
      table[256 * k + b] = v;
    }
  }
  return table;
}

// Whether the model of the tiers gives every value of the table.
bool ModelReproduces(const ColorLanes& l, const std::vector<float>& table) {
  for (int k = 0; k < 3; ++k) {
    for (int b = 0; b < 256; ++b) {
      if (Bits(ModelLaneValue(static_cast<uint8_t>(b), k, l)) != Bits(table[256 * k + b])) {
        return false;
      }
    }
  }
  return true;
}

TEST_P(ExtractRow, LaneTiersAreTheCheapestThatGiveEveryTableValue) {
  if (kernels().to_float_planar_lanes == nullptr) {
    GTEST_SKIP() << "this set has no lane rows";
  }
  std::mt19937 rng(15);
  int reciprocal = 0, corrected_scale = 0, corrected_range = 0, divided_range = 0, refused = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const bool range = trial % 3 != 0;
    ColorLanes lanes = RandomLanes(rng, trial % 2 == 0, Quotient::kReciprocal,
                                   range ? Quotient::kReciprocal : Quotient::kNone);
    if (trial % 10 == 0) {  // divisors whose reciprocals are exact
      for (int k = 0; k < 3; ++k) {
        lanes.dev[k] = std::ldexp(1.0f, k - 2);
        lanes.inv_dev[k] = 1.0f / lanes.dev[k];
      }
    }
    if (trial % 25 == 1) lanes.dev[trial % 3] = 0.0f;  // infinities
    if (trial % 25 == 2) lanes.mean[trial % 3] = NAN;
    lanes.inv_dev[0] = 1.0f / lanes.dev[0];
    const std::vector<float> table = LiteralTable(lanes);
    bool finite = true;
    for (float v : table) finite = finite && std::isfinite(v);
    for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(lanes.mean[k]);
    // The cheapest tiers by the model, in the chooser's order.
    const Quotient R = Quotient::kReciprocal, C = Quotient::kCorrected, D = Quotient::kDivided;
    const Quotient order[][2] = {{R, R}, {R, C}, {C, R}, {C, D}};
    bool want_lanes = false;
    ColorLanes want = lanes;
    for (const auto& t : order) {
      if (!range && t[1] != R) continue;
      ColorLanes l = lanes;
      l.scale = t[0];
      l.range = range ? t[1] : Quotient::kNone;
      if (finite && ModelReproduces(l, table)) {
        want = l;
        want_lanes = true;
        break;
      }
    }
    for (int layout = 0; layout < 2; ++layout) {
      for (uint8_t keep : {0, 1}) {
        if (layout == LayoutPlanar && keep == 0) continue;  // same row
        ExtractParams p{};
        p.layout = layout;
        p.keepChannelOrder = keep;
        const ColorRows rows = ColorRowsFor(kernels(), p);
        ColorLanes got = lanes;
        ASSERT_EQ(ChooseQuotients(rows, table.data(), got), want_lanes) << "trial " << trial;
        if (!want_lanes) continue;
        EXPECT_EQ(got.scale, want.scale) << "trial " << trial;
        EXPECT_EQ(got.range, want.range) << "trial " << trial;
      }
    }
    if (want_lanes) {
      reciprocal += want.scale == R;
      corrected_scale += want.scale == C;
      corrected_range += want.range == C;
      divided_range += want.range == D;
    } else {
      ++refused;
    }
  }
  // Every tier and the refusal occurred.
  EXPECT_GT(reciprocal, 0);
  EXPECT_GT(corrected_scale, 0);
  EXPECT_GT(corrected_range, 0);
  EXPECT_GT(divided_range, 0);
  EXPECT_GT(refused, 0);
}

PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(ExtractRow);

}  // namespace
