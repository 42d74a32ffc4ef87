// Every row kernel of every instruction set against the scalar row, on random
// rows of every channel count 1 to 8 and widths that end on every SIMD tail.
// Buffers end at a guard page, so a read or write past a row crashes. The
// scalar rows themselves are held to the literal model by resize_test.cc.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dispatch.h"
#include "resize/resize_coeffs.h"
#include "resize/resize_kernels.h"
#include "support/forced_isa.h"
#include "support/guarded_array.h"

namespace {

using pixelprep::detail::Isa;
using pixelprep::detail::ResizeKernels;
using pixelprep::detail::ResizeKernelsFor;
using pixelprep::test::GuardedArray;

class ResizeKernelTest : public pixelprep::test::KernelSetTest {
 protected:
  const ResizeKernels& Simd() const { return ResizeKernelsFor(GetParam()); }
  const ResizeKernels& Scalar() const { return ResizeKernelsFor(Isa::kScalar); }
};
PIXELPREP_INSTANTIATE_FOR_VECTOR_ISAS(ResizeKernelTest);

std::vector<int> Widths() {
  std::vector<int> widths;
  for (int w = 0; w <= 70; ++w) widths.push_back(w);
  for (int w : {200, 333}) widths.push_back(w);
  return widths;
}

template <typename T>
std::vector<T> Contents(const GuardedArray<T>& a) {
  return std::vector<T>(a.data(), a.data() + a.size());
}

TEST_P(ResizeKernelTest, ColumnTablesMatchTheRules) {
  std::mt19937 rng(1);
  struct Case {
    int32_t sw, dw, ch, first;
  };
  std::vector<Case> cases = {{1 << 30, 77, 1, 0},       {(1 << 30) - 1, 77, 1, 0},
                             {2, 50, 3, 0},             {1000, 7, 3, 3},
                             {2147483647, 1 << 20, 1, (1 << 20) - 40}};
  for (int n = 0; n < 300; ++n) {
    cases.push_back({2 + static_cast<int32_t>(rng() % 3000),
                     1 + static_cast<int32_t>(rng() % 300),
                     1 + static_cast<int32_t>(rng() % 8), 0});
  }
  for (const Case& c : cases) {
    const int32_t width = std::min(c.dw - c.first, 40 + static_cast<int32_t>(rng() % 100));
    const float scale = pixelprep::detail::ResizeScale(c.sw, c.dw);
    GuardedArray<int32_t> want_offsets(width), got_offsets(width);
    GuardedArray<int16_t> want_weights(2 * width), got_weights(2 * width);
    Scalar().columns(scale, c.sw, c.ch, c.first, width, want_offsets.data(),
                     want_weights.data());
    Simd().columns(scale, c.sw, c.ch, c.first, width, got_offsets.data(),
                   got_weights.data());
    ASSERT_EQ(Contents(got_offsets), Contents(want_offsets)) << c.sw << " -> " << c.dw;
    ASSERT_EQ(Contents(got_weights), Contents(want_weights)) << c.sw << " -> " << c.dw;
  }
}

// A random column table for a row of src_width pixels: offsets that never
// decrease, on pixel boundaries, at most at pixel src_width - 2; weight
// pairs summing to 2048 >> t, multiples of 1 (t = 0) as the rules allow.
struct RandomTable {
  RandomTable(std::mt19937& rng, int width, int src_width, int ch, int t)
      : offsets(width), weights(2 * width) {
    int column = 0;
    for (int j = 0; j < width; ++j) {
      column = std::min(src_width - 2, column + static_cast<int>(rng() % 3));
      if (rng() % 8 == 0) column = src_width - 2;  // the clamped tail
      offsets[j] = column * ch;
      const int c0 = static_cast<int>(rng() % ((2048 >> t) + 1));
      weights[2 * j] = static_cast<int16_t>(c0);
      weights[2 * j + 1] = static_cast<int16_t>((2048 >> t) - c0);
    }
  }
  std::vector<int32_t> offsets;
  std::vector<int16_t> weights;
};

template <typename Sample>
void CheckHorizontal(const pixelprep::detail::HorizontalKernels<Sample>& simd,
                     const pixelprep::detail::HorizontalKernels<Sample>& scalar,
                     int t) {
  std::mt19937 rng(2 + t);
  for (int ch = 1; ch <= 8; ++ch) {
    for (int width : Widths()) {
      const int src_width = 2 + static_cast<int>(rng() % (2 * width + 3));
      GuardedArray<uint8_t> src(static_cast<size_t>(src_width) * ch);
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(rng());
      const RandomTable table(rng, width, src_width, ch, t);
      GuardedArray<Sample> want(static_cast<size_t>(width) * ch);
      GuardedArray<Sample> got(static_cast<size_t>(width) * ch);
      scalar.For(ch)(src.data(), src_width * ch, table.offsets.data(),
                     table.weights.data(), width, ch, want.data());
      simd.For(ch)(src.data(), src_width * ch, table.offsets.data(),
                   table.weights.data(), width, ch, got.data());
      ASSERT_EQ(Contents(got), Contents(want)) << ch << " channels, width " << width;
      ASSERT_TRUE(got.FrontGuardIntact());
    }
  }
}

TEST_P(ResizeKernelTest, HorizontalRowsMatchTheScalarRow) {
  CheckHorizontal(Simd().wide, Scalar().wide, 0);
}

TEST_P(ResizeKernelTest, NarrowHorizontalRowsMatchTheScalarRow) {
  for (int t = 4; t <= 11; ++t) CheckHorizontal(Simd().narrow, Scalar().narrow, t);
}

TEST_P(ResizeKernelTest, PairSumRowsMatchTheScalarRow) {
  std::mt19937 rng(3);
  for (int ch = 1; ch <= 8; ++ch) {
    for (int width : Widths()) {
      GuardedArray<uint8_t> src(2 * static_cast<size_t>(width) * ch);
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(rng());
      GuardedArray<int16_t> want(static_cast<size_t>(width) * ch);
      GuardedArray<int16_t> got(static_cast<size_t>(width) * ch);
      Scalar().half(src.data(), width, ch, want.data());
      Simd().half(src.data(), width, ch, got.data());
      ASSERT_EQ(Contents(got), Contents(want)) << ch << " channels, width " << width;
      ASSERT_TRUE(got.FrontGuardIntact());
    }
  }
}

TEST_P(ResizeKernelTest, BoxRowsMatchTheScalarRow) {
  std::mt19937 rng(6);
  for (int ch = 1; ch <= 8; ++ch) {
    for (int width : Widths()) {
      GuardedArray<uint8_t> row0(2 * static_cast<size_t>(width) * ch);
      GuardedArray<uint8_t> row1(2 * static_cast<size_t>(width) * ch);
      for (size_t i = 0; i < row0.size(); ++i) {
        row0[i] = static_cast<uint8_t>(rng());
        row1[i] = i % 9 == 0 ? 255 : static_cast<uint8_t>(rng());
      }
      GuardedArray<uint8_t> want(static_cast<size_t>(width) * ch);
      GuardedArray<uint8_t> got(static_cast<size_t>(width) * ch);
      Scalar().box(row0.data(), row1.data(), width, ch, want.data());
      Simd().box(row0.data(), row1.data(), width, ch, got.data());
      ASSERT_EQ(Contents(got), Contents(want)) << ch << " channels, width " << width;
      ASSERT_TRUE(got.FrontGuardIntact());
    }
  }
}

TEST_P(ResizeKernelTest, GatheredVerticalBlendsMatchTheScalarRow) {
  std::mt19937 rng(7);
  for (int ch = 1; ch <= 8; ++ch) {
    for (int width : Widths()) {
      const int src_width = 2 + static_cast<int>(rng() % (2 * width + 3));
      const size_t row_bytes = static_cast<size_t>(src_width) * ch;
      GuardedArray<uint8_t> row0(row_bytes), row1(row_bytes);
      for (size_t i = 0; i < row_bytes; ++i) {
        row0[i] = static_cast<uint8_t>(rng());
        row1[i] = i % 5 == 0 ? 255 : static_cast<uint8_t>(rng());
      }
      const RandomTable table(rng, width, src_width, ch, 11);
      const int16_t cy0 = static_cast<int16_t>(rng() % 2049);
      const int16_t cy1 = static_cast<int16_t>(2048 - cy0);
      GuardedArray<uint8_t> want(static_cast<size_t>(width) * ch);
      GuardedArray<uint8_t> got(static_cast<size_t>(width) * ch);
      Scalar().gather_v(row0.data(), row1.data(), static_cast<int32_t>(row_bytes),
                        table.offsets.data(), width, ch, cy0, cy1, want.data());
      Simd().gather_v(row0.data(), row1.data(), static_cast<int32_t>(row_bytes),
                      table.offsets.data(), width, ch, cy0, cy1, got.data());
      ASSERT_EQ(Contents(got), Contents(want)) << ch << " channels, width " << width;
      ASSERT_TRUE(got.FrontGuardIntact());
    }
  }
}

TEST_P(ResizeKernelTest, VerticalBlendsMatchTheScalarRow) {
  std::mt19937 rng(4);
  std::vector<int> counts = Widths();
  counts.push_back(4000);
  for (int count : counts) {
    GuardedArray<int32_t> h0(count), h1(count);
    for (int n = 0; n < count; ++n) {
      h0[n] = static_cast<int32_t>(rng() % (255 * 2048 + 1));
      h1[n] = n % 7 == 0 ? 255 * 2048 : static_cast<int32_t>(rng() % (255 * 2048 + 1));
    }
    const int16_t cy0 = static_cast<int16_t>(count == 3 ? 0 : rng() % 2049);
    const int16_t cy1 = static_cast<int16_t>(2048 - cy0);
    GuardedArray<uint8_t> want(count), got(count);
    Scalar().v(h0.data(), h1.data(), cy0, cy1, count, want.data());
    Simd().v(h0.data(), h1.data(), cy0, cy1, count, got.data());
    ASSERT_EQ(Contents(got), Contents(want)) << "count " << count;
  }
}

TEST_P(ResizeKernelTest, NarrowVerticalBlendsMatchTheScalarRow) {
  std::mt19937 rng(5);
  std::vector<int> counts = Widths();
  counts.push_back(4000);
  for (int t = 4; t <= 11; ++t) {
    const int top = 255 * (2048 >> t);
    for (int count : counts) {
      GuardedArray<int16_t> h0(count), h1(count);
      for (int n = 0; n < count; ++n) {
        h0[n] = static_cast<int16_t>(rng() % (top + 1));
        h1[n] = static_cast<int16_t>(n % 5 == 0 ? top : rng() % (top + 1));
      }
      const int16_t cy0 = static_cast<int16_t>(rng() % 2049);
      const int16_t cy1 = static_cast<int16_t>(2048 - cy0);
      GuardedArray<uint8_t> want(count), got(count);
      Scalar().v_narrow(h0.data(), h1.data(), cy0, cy1, 22 - t, count, want.data());
      Simd().v_narrow(h0.data(), h1.data(), cy0, cy1, 22 - t, count, got.data());
      ASSERT_EQ(Contents(got), Contents(want)) << "t " << t << ", count " << count;
    }
  }
}

TEST_P(ResizeKernelTest, SourceVerticalBlendsMatchTheScalarRow) {
  std::mt19937 rng(8);
  std::vector<int> counts = Widths();
  counts.push_back(4000);
  for (int count : counts) {
    GuardedArray<uint8_t> row0(count), row1(count);
    for (int n = 0; n < count; ++n) {
      row0[n] = static_cast<uint8_t>(rng());
      row1[n] = n % 7 == 0 ? 255 : static_cast<uint8_t>(rng());
    }
    const int16_t cy0 = static_cast<int16_t>(count == 3 ? 0 : rng() % 2049);
    const int16_t cy1 = static_cast<int16_t>(2048 - cy0);
    GuardedArray<int32_t> want(count), got(count);
    Scalar().v_source(row0.data(), row1.data(), cy0, cy1, count, want.data());
    Simd().v_source(row0.data(), row1.data(), cy0, cy1, count, got.data());
    ASSERT_EQ(Contents(got), Contents(want)) << "count " << count;
  }
}

// Full weights (t = 0) and the narrow ones of exact ratios, over vertically
// blended samples up to 255 * 2048.
TEST_P(ResizeKernelTest, BlendedHorizontalRowsMatchTheScalarRow) {
  std::mt19937 rng(9);
  for (int t : {0, 4, 9, 10}) {
    for (int ch = 1; ch <= 8; ++ch) {
      for (int width : Widths()) {
        const int src_width = 2 + static_cast<int>(rng() % (2 * width + 3));
        const int v_count = src_width * ch;
        GuardedArray<int32_t> v(v_count);
        for (int n = 0; n < v_count; ++n) {
          v[n] = n % 5 == 0 ? 255 * 2048 : static_cast<int32_t>(rng() % (255 * 2048 + 1));
        }
        const RandomTable table(rng, width, src_width, ch, t);
        GuardedArray<uint8_t> want(static_cast<size_t>(width) * ch);
        GuardedArray<uint8_t> got(static_cast<size_t>(width) * ch);
        Scalar().h_blended(v.data(), v_count, table.offsets.data(), table.weights.data(),
                           width, ch, 22 - t, want.data());
        Simd().h_blended(v.data(), v_count, table.offsets.data(), table.weights.data(),
                         width, ch, 22 - t, got.data());
        ASSERT_EQ(Contents(got), Contents(want))
            << "t " << t << ", " << ch << " channels, width " << width;
        ASSERT_TRUE(got.FrontGuardIntact());
      }
    }
  }
}

}  // namespace
