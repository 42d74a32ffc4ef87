// Whole-call tests of ResizeBilinear and ResizeBilinearParallel against the
// literal model, once per forced kernel set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pixelprep.h"
#include "reference/resize_model.h"
#include "resize/resize_coeffs.h"
#include "support/failing_allocator.h"
#include "support/forced_isa.h"
#include "support/guarded_array.h"

namespace {

using pixelprep::reference::ModelResizeBilinear;
using pixelprep::test::FailingAllocatorScope;
using pixelprep::test::GuardedArray;
using Bytes = std::vector<uint8_t>;

using ResizeFn = int (*)(const ImageBuffer*, ImageBuffer*);

struct EntryPoint {
  const char* name;
  ResizeFn fn;
};
const EntryPoint kEntryPoints[] = {{"ResizeBilinear", ResizeBilinear},
                                   {"ResizeBilinearParallel", ResizeBilinearParallel}};

class ResizeTest : public pixelprep::test::ForcedIsaTest {};
PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(ResizeTest);

size_t ByteCount(int width, int height, int channels) {
  return static_cast<size_t>(width) * height * channels;
}

// The source pixels behind a guard page, so that a read past the last byte
// crashes.
struct GuardedImage {
  GuardedImage(const Bytes& pixels, int width, int height, int channels) : memory(pixels.size()) {
    std::memcpy(memory.data(), pixels.data(), pixels.size());
    image = {width, height, channels, memory.data()};
  }
  GuardedArray<uint8_t> memory;
  ImageBuffer image;
};

struct Output {
  int status;
  Bytes pixels;
};

// Resizes into a poisoned, guarded destination and checks that nothing was
// written in front of it.
Output ResizeInto(ResizeFn fn, const ImageBuffer& src, int width, int height, int channels) {
  GuardedArray<uint8_t> memory(ByteCount(width, height, channels));
  ImageBuffer dst{width, height, channels, memory.data()};
  Output out;
  out.status = fn(&src, &dst);
  EXPECT_TRUE(memory.FrontGuardIntact());
  out.pixels.assign(memory.data(), memory.data() + memory.size());
  return out;
}

Bytes Model(const ImageBuffer& src, int width, int height, int channels) {
  Bytes pixels(ByteCount(width, height, channels));
  ImageBuffer dst{width, height, channels, pixels.data()};
  EXPECT_EQ(ModelResizeBilinear(&src, &dst), 0);
  return pixels;
}

Bytes RandomBytes(std::mt19937& rng, size_t count) {
  Bytes bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

// Rows of equal values: `rows` gives one value per row, repeated `width` times.
Bytes ConstantRows(const std::vector<int>& rows, int width) {
  Bytes out;
  for (int v : rows) out.insert(out.end(), width, static_cast<uint8_t>(v));
  return out;
}

// Three planes of equal size as one three-channel image.
Bytes Interleave(const Bytes& c0, const Bytes& c1, const Bytes& c2) {
  Bytes out;
  for (size_t i = 0; i < c0.size(); ++i) {
    out.insert(out.end(), {c0[i], c1[i], c2[i]});
  }
  return out;
}

struct WorkedExample {
  const char* name;
  int sw, sh, ch;
  Bytes src;
  int dw, dh;
  Bytes want;
};

std::vector<WorkedExample> WorkedExamples() {
  Bytes tall;  // 2 x 50: 52, 56, ..., 100, then 4 .. 100, then 4 .. 48
  for (int v = 52; v <= 100; v += 4) tall.insert(tall.end(), 2, v);
  for (int v = 4; v <= 100; v += 4) tall.insert(tall.end(), 2, v);
  for (int v = 4; v <= 48; v += 4) tall.insert(tall.end(), 2, v);
  const Bytes upscale = {30, 55, 105, 151, 193, 215, 215, 215, 10, 35, 85, 133, 181, 205, 205, 205,
                         30, 55, 105, 151, 193, 215, 215, 215, 10, 35, 85, 133, 181, 205, 205, 205};
  return {
      {"same size keeps all but the last row and column",
       3,
       3,
       1,
       {0, 40, 80, 120, 160, 200, 240, 250, 10},
       3,
       3,
       {0, 40, 40, 120, 160, 160, 120, 160, 160}},
      {"4x2 to 8x4", 4, 2, 1, {0, 100, 200, 240, 40, 140, 220, 250}, 8, 4, upscale},
      {"first and last rows keep their unclamped fraction",
       3,
       2,
       1,
       {0, 0, 0, 255, 255, 255},
       3,
       4,
       ConstantRows({191, 63, 191, 63}, 3)},
      {"a position just below 0 has the fraction 1", 2, 2, 1, {0, 0, 100, 100}, 2, 50, tall},
      {"a width of 2 takes column 0 only",
       2,
       2,
       1,
       {0, 200, 100, 50},
       4,
       4,
       ConstantRows({75, 25, 75, 25}, 4)},
      {"4x4 to 2x2",
       4,
       4,
       1,
       {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150},
       2,
       2,
       {25, 40, 105, 120}},
      {"three channels are blended independently", 4, 2, 3,
       Interleave({0, 100, 200, 240, 40, 140, 220, 250}, Bytes(8, 7), ConstantRows({0, 255}, 4)), 8,
       4, Interleave(upscale, Bytes(32, 7), ConstantRows({191, 63, 191, 63}, 8))},
  };
}

// The model and both entry points give the example's bytes.
void ExpectExample(const WorkedExample& c) {
  ASSERT_EQ(c.src.size(), ByteCount(c.sw, c.sh, c.ch)) << c.name;
  ASSERT_EQ(c.want.size(), ByteCount(c.dw, c.dh, c.ch)) << c.name;
  GuardedImage src(c.src, c.sw, c.sh, c.ch);
  EXPECT_EQ(Model(src.image, c.dw, c.dh, c.ch), c.want) << c.name << " (model)";
  for (const EntryPoint& e : kEntryPoints) {
    const Output out = ResizeInto(e.fn, src.image, c.dw, c.dh, c.ch);
    EXPECT_EQ(out.status, PIXELPREP_OK) << c.name << ", " << e.name;
    EXPECT_EQ(out.pixels, c.want) << c.name << ", " << e.name;
  }
}

TEST_P(ResizeTest, WorkedExamples) {
  for (const WorkedExample& c : WorkedExamples()) ExpectExample(c);
}

// Sources one pixel wide or high are stretched by repeating their edge.
TEST_P(ResizeTest, TinySourcesReplicateTheirEdge) {
  const WorkedExample cases[] = {
      {"1x1 fills the destination",
       1,
       1,
       3,
       {9, 8, 7},
       3,
       2,
       {9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7}},
      {"1 wide blends rows as usual", 1, 2, 1, {0, 100}, 3, 4, ConstantRows({75, 25, 75, 25}, 3)},
      {"1 high blends columns as usual", 4, 1, 1, {0, 100, 200, 240}, 8, 3, {0,   25,  75,  125,
                                                                             175, 200, 200, 200,
                                                                             0,   25,  75,  125,
                                                                             175, 200, 200, 200,
                                                                             0,   25,  75,  125,
                                                                             175, 200, 200, 200}},
      {"1x1 downscaled to 1x1", 1, 1, 1, {42}, 1, 1, {42}},
  };
  for (const WorkedExample& c : cases) ExpectExample(c);
}

// Checks in order: channels (102), an empty destination (0), an empty
// source (103); none writes a byte.
TEST_P(ResizeTest, StatusesWriteNothing) {
  struct Case {
    int sw, sh, sch, dw, dh, dch;
    int want;
  };
  const Case cases[] = {
      {4, 4, 3, 2, 2, 1, PIXELPREP_ERR_CHANNELS},
      {0, 0, 3, 2, 2, 4, PIXELPREP_ERR_CHANNELS},
      {4, 4, 3, 0, 0, 1, PIXELPREP_ERR_CHANNELS},
      {4, 4, 3, 0, 5, 3, PIXELPREP_OK},
      {4, 4, 3, 5, 0, 3, PIXELPREP_OK},
      {4, 4, 3, -5, 2, 3, PIXELPREP_OK},
      {4, 4, 3, -2, -2, 3, PIXELPREP_OK},
      {0, 0, 3, 0, 0, 3, PIXELPREP_OK},
      {0, 4, 1, 3, 3, 1, PIXELPREP_ERR_EMPTY_SOURCE},
      {4, 0, 1, 3, 3, 1, PIXELPREP_ERR_EMPTY_SOURCE},
      {-4, 4, 2, 3, 3, 2, PIXELPREP_ERR_EMPTY_SOURCE},
      {-4, -4, 2, 3, 3, 2, PIXELPREP_ERR_EMPTY_SOURCE},
      {4, 4, 0, 3, 3, 0, PIXELPREP_OK},
      {4, 4, -3, 3, 3, -3, PIXELPREP_OK},
  };
  GuardedArray<uint8_t> src_memory(64, 0x11);
  for (const Case& c : cases) {
    ImageBuffer src{c.sw, c.sh, c.sch, src_memory.data()};
    GuardedArray<uint8_t> model_memory(64);
    ImageBuffer model_dst{c.dw, c.dh, c.dch, model_memory.data()};
    EXPECT_EQ(ModelResizeBilinear(&src, &model_dst), c.want) << "model";
    for (const EntryPoint& e : kEntryPoints) {
      GuardedArray<uint8_t> dst_memory(64);
      ImageBuffer dst{c.dw, c.dh, c.dch, dst_memory.data()};
      EXPECT_EQ(e.fn(&src, &dst), c.want) << e.name << " " << c.sw << "x" << c.sh << "x" << c.sch
                                          << " -> " << c.dw << "x" << c.dh << "x" << c.dch;
      EXPECT_TRUE(dst_memory.Untouched()) << e.name;
      EXPECT_TRUE(dst_memory.FrontGuardIntact()) << e.name;
    }
  }
}

// A random size: mostly small, sometimes a few hundred, sometimes 1 or 2.
int RandomExtent(std::mt19937& rng) {
  const int kind = static_cast<int>(rng() % 10);
  if (kind == 0) return 1 + static_cast<int>(rng() % 2);
  if (kind == 1) return 100 + static_cast<int>(rng() % 300);
  return 1 + static_cast<int>(rng() % 48);
}

TEST_P(ResizeTest, RandomImagesMatchTheModel) {
  std::mt19937 rng(12345 + static_cast<int>(GetParam()));
  for (int n = 0; n < 1500; ++n) {
    const int ch = 1 + static_cast<int>(rng() % 5);
    const int sw = RandomExtent(rng), sh = RandomExtent(rng);
    int dw = RandomExtent(rng), dh = RandomExtent(rng);
    if (n % 10 == 0) dw = sw;  // scale exactly 1
    if (n % 10 == 1) dh = sh;
    if (n % 25 == 2) dw = static_cast<int>(rng() % 2);  // width 0 or 1
    if (n % 25 == 3) dh = static_cast<int>(rng() % 2);
    GuardedImage src(RandomBytes(rng, ByteCount(sw, sh, ch)), sw, sh, ch);
    const Bytes want = Model(src.image, dw, dh, ch);
    for (const EntryPoint& e : kEntryPoints) {
      const Output out = ResizeInto(e.fn, src.image, dw, dh, ch);
      ASSERT_EQ(out.status, PIXELPREP_OK);
      ASSERT_EQ(out.pixels, want) << e.name << " " << sw << "x" << sh << "x" << ch << " -> " << dw
                                  << "x" << dh;
    }
  }
}

// Every channel count 1 to 8 and destination widths that end on every SIMD
// tail length, against sources narrower, equal and wider, including the
// exact ratios that take the narrow and copying paths; the widest rows span
// several of the column chunks a row of ResizeBilinearParallel is computed in.
TEST_P(ResizeTest, WidthSweepMatchesTheModel) {
  std::mt19937 rng(2024);
  std::vector<int> widths;
  for (int w = 1; w <= 70; ++w) widths.push_back(w);
  for (int w : {127, 128, 129, 255, 256, 257, 300, 511, 1030, 2100}) widths.push_back(w);
  long n = 0;
  for (int ch = 1; ch <= 8; ++ch) {
    for (int dw : widths) {
      for (int sw : {1, 2, 3, dw / 2 + 1, dw, 2 * dw, 3 * dw, 4 * dw, dw * 3 / 2 + 1}) {
        // Rows at scale 1, 1:2 and 2:1.
        const int h = 1 + static_cast<int>(rng() % 3);
        const int shape = static_cast<int>(n++ % 3);
        const int sh = shape == 2 ? 2 * h : h;
        const int dh = shape == 1 ? 2 * h : h;
        GuardedImage src(RandomBytes(rng, ByteCount(sw, sh, ch)), sw, sh, ch);
        const Bytes want = Model(src.image, dw, dh, ch);
        for (const EntryPoint& e : kEntryPoints) {
          const Output out = ResizeInto(e.fn, src.image, dw, dh, ch);
          ASSERT_EQ(out.status, PIXELPREP_OK);
          ASSERT_EQ(out.pixels, want)
              << e.name << " " << sw << "x" << sh << "x" << ch << " -> " << dw << "x" << dh;
        }
      }
    }
  }
}

// Exact ratios on both axes give column and row weights that are multiples
// of a power of two (1:2 and 3:2 of 512, 4:3 of 256), which take the narrow
// rows, their byte-weight and 16-bit kernels and the copying paths, and the
// integer ratios their gathers and box rows (even ratios on both axes);
// widths from 1 to a few hundred reach every SIMD tail.
TEST_P(ResizeTest, ExactRatiosMatchTheModel) {
  struct Ratio {
    int src, dst;
  };
  const Ratio ratios[] = {{1, 2}, {2, 3}, {3, 2}, {2, 1}, {3, 1}, {4, 3},
                          {3, 4}, {1, 3}, {4, 1}, {5, 1}, {6, 1}, {8, 1}};
  std::mt19937 rng(77);
  for (int n = 0; n < 600; ++n) {
    const Ratio x = ratios[rng() % std::size(ratios)];
    const Ratio y = ratios[rng() % std::size(ratios)];
    const int ch = 1 + static_cast<int>(rng() % 8);
    const int mx = 1 + static_cast<int>(rng() % (n % 4 == 0 ? 200 : 30));
    const int my = 1 + static_cast<int>(rng() % 12);
    const int sw = std::max(2, x.src * mx), dw = x.dst * mx;
    const int sh = std::max(2, y.src * my), dh = y.dst * my;
    GuardedImage src(RandomBytes(rng, ByteCount(sw, sh, ch)), sw, sh, ch);
    const Bytes want = Model(src.image, dw, dh, ch);
    for (const EntryPoint& e : kEntryPoints) {
      const Output out = ResizeInto(e.fn, src.image, dw, dh, ch);
      ASSERT_EQ(out.status, PIXELPREP_OK);
      ASSERT_EQ(out.pixels, want) << e.name << " " << sw << "x" << sh << "x" << ch << " -> " << dw
                                  << "x" << dh;
    }
  }
}

// Rows wider than the column table allows are blended sample by sample.
TEST_P(ResizeTest, VeryWideRowsMatchTheModel) {
  std::mt19937 rng(7);
  const int sw = 5, sh = 3, ch = 1, dw = (1 << 20) + 3, dh = 2;
  GuardedImage src(RandomBytes(rng, ByteCount(sw, sh, ch)), sw, sh, ch);
  const Bytes want = Model(src.image, dw, dh, ch);
  for (const EntryPoint& e : kEntryPoints) {
    const Output out = ResizeInto(e.fn, src.image, dw, dh, ch);
    EXPECT_EQ(out.status, PIXELPREP_OK);
    EXPECT_TRUE(out.pixels == want) << e.name;
  }
}

// An image whose rows are all different from the poison pattern, so that a
// written row can be told from an untouched one.
TEST_P(ResizeTest, FailedScratchAllocationReturns101) {
  std::mt19937 rng(99);
  struct Shape {
    int sw, sh, ch, dw, dh;
  };
  const Shape shapes[] = {
      {13, 9, 3, 29, 17}, {1, 6, 2, 5, 7}, {40, 30, 1, 7, 5}, {5, 3, 1, (1 << 20) + 1, 3}};
  for (const Shape& s : shapes) {
    GuardedImage src(RandomBytes(rng, ByteCount(s.sw, s.sh, s.ch)), s.sw, s.sh, s.ch);
    const Bytes want = Model(src.image, s.dw, s.dh, s.ch);
    const size_t row_bytes = static_cast<size_t>(s.dw) * s.ch;
    const Bytes poison_row(row_bytes, 0xA5);
    for (int i = 0; i < s.dh; ++i) {
      ASSERT_NE(Bytes(want.begin() + i * row_bytes, want.begin() + (i + 1) * row_bytes),
                poison_row);
    }
    // ResizeBilinear obtains everything before it writes.
    long allocations;
    {
      GuardedArray<uint8_t> memory(want.size());
      ImageBuffer dst{s.dw, s.dh, s.ch, memory.data()};
      FailingAllocatorScope count(-1);
      ASSERT_EQ(ResizeBilinear(&src.image, &dst), PIXELPREP_OK);
      allocations = count.allocations();
    }
    ASSERT_GT(allocations, 0);
    for (long k = 0; k < allocations; ++k) {
      GuardedArray<uint8_t> memory(want.size());
      ImageBuffer dst{s.dw, s.dh, s.ch, memory.data()};
      FailingAllocatorScope fail(k);
      EXPECT_EQ(ResizeBilinear(&src.image, &dst), PIXELPREP_ERR_NO_MEMORY);
      EXPECT_TRUE(memory.Untouched()) << "allocation " << k;
    }
    // ResizeBilinearParallel fails at some row: the rows before it are
    // written, the rest untouched, and every row can be the failing one.
    std::vector<bool> failed_at(s.dh + 1, false);
    for (long k = 0;; ++k) {
      GuardedArray<uint8_t> memory(want.size());
      ImageBuffer dst{s.dw, s.dh, s.ch, memory.data()};
      int status;
      {
        FailingAllocatorScope fail(k);
        status = ResizeBilinearParallel(&src.image, &dst);
      }
      const Bytes got(memory.data(), memory.data() + memory.size());
      if (status == PIXELPREP_OK) {
        EXPECT_EQ(got, want);
        break;
      }
      ASSERT_EQ(status, PIXELPREP_ERR_NO_MEMORY);
      int written = 0;
      while (written < s.dh && std::equal(want.begin() + written * row_bytes,
                                          want.begin() + (written + 1) * row_bytes,
                                          got.begin() + written * row_bytes)) {
        ++written;
      }
      ASSERT_LT(written, s.dh);
      for (int i = written; i < s.dh; ++i) {
        ASSERT_EQ(Bytes(got.begin() + i * row_bytes, got.begin() + (i + 1) * row_bytes), poison_row)
            << "row " << i << " after a failure at row " << written;
      }
      failed_at[written] = true;
    }
    for (int i = 0; i < s.dh; ++i) EXPECT_TRUE(failed_at[i]) << "row " << i;
  }
}

// The AVX2 column table computes scale * (j + 0.5) - 0.5 as one fused
// multiply-add in single precision, where the column rule evaluates it in
// double and rounds once to single; the two agree for j < 2^22. Shown for
// every source and destination width up to 400 and every column, and for
// random widths up to 2^31 - 1 at random columns and their last one.
TEST(ResizeCoeffs, FusedColumnPositionEqualsTheDoubleEvaluation) {
  using pixelprep::detail::ResizeScale;
  auto same = [](float scale, int32_t j) {
    const float by_double = static_cast<float>(static_cast<double>(scale) * (j + 0.5) - 0.5);
    const float fused = std::fma(scale, static_cast<float>(j) + 0.5f, -0.5f);
    return std::memcmp(&by_double, &fused, sizeof fused) == 0;
  };
  for (int32_t sw = 2; sw <= 400; ++sw) {
    for (int32_t dw = 1; dw <= 400; ++dw) {
      const float scale = ResizeScale(sw, dw);
      for (int32_t j = 0; j < dw; ++j) {
        ASSERT_TRUE(same(scale, j)) << sw << " -> " << dw << ", column " << j;
      }
    }
  }
  std::mt19937 rng(22);
  for (int n = 0; n < 200000; ++n) {
    const int32_t sw = 2 + static_cast<int32_t>(rng() % 2147483646u);
    const int32_t dw = 1 + static_cast<int32_t>((rng() % 2147483646u) >> (rng() % 31));
    const float scale = ResizeScale(sw, dw);
    const int32_t columns = std::min(dw, int32_t{1} << 22);
    for (int32_t j : {static_cast<int32_t>(rng() % columns), columns - 1}) {
      ASSERT_TRUE(same(scale, j)) << sw << " -> " << dw << ", column " << j;
    }
  }
}

// Positions near 2^31 round to values no 32-bit index holds; the coefficient
// clamps bring them back inside the source (UBSan checks the conversions).
TEST(ResizeCoeffs, ExtremeSizesStayInsideTheSource) {
  using pixelprep::detail::ResizeColumnCoeff;
  using pixelprep::detail::ResizeRowCoeff;
  using pixelprep::detail::ResizeScale;
  const int32_t kMax = 2147483647;
  struct Case {
    int32_t src, dst, index;
  };
  const Case cases[] = {{kMax, 1, 0},           {kMax, 1 << 30, (1 << 30) - 1},
                        {kMax, kMax, kMax - 1}, {kMax - 1, 3, 2},
                        {2, kMax, kMax - 1},    {1, kMax, kMax - 1}};
  for (const Case& c : cases) {
    const float scale = ResizeScale(c.src, c.dst);
    const auto col = ResizeColumnCoeff(scale, c.index, c.src);
    EXPECT_GE(col.column, 0);
    EXPECT_LE(col.column, c.src < 2 ? 0 : c.src - 2);
    EXPECT_GE(col.c0, 0);
    EXPECT_LE(col.c0, 2048);
    const auto row = ResizeRowCoeff(scale, c.index, c.src);
    EXPECT_GE(row.row, 0);
    EXPECT_LE(row.row, c.src < 2 ? 0 : c.src - 2);
    EXPECT_GE(row.c0, 0);
    EXPECT_LE(row.c0, 2048);
  }
}

}  // namespace
