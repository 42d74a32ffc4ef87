// Every vector row of the resize filters against the scalar row: the same
// bytes on random content for many widths and every channel count, with
// each instruction set the processor runs; and whole resizes with each
// kernel set forced in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cv_resize.h"
#include "cv_row.h"
#include "dispatch.h"
#include "filter.h"
#include "nearest_row.h"
#include "pil_row.h"

namespace pixelprep::filters {
namespace {

using detail::Isa;

std::vector<uint8_t> Random(size_t bytes, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> v(bytes);
  for (uint8_t& b : v) b = static_cast<uint8_t>(generator());
  return v;
}

// Widths 0-70 (where the vector loops hand over to their tails) and large.
std::vector<int> Widths() {
  std::vector<int> widths;
  for (int w = 0; w <= 70; ++w) widths.push_back(w);
  for (int w : {97, 255, 1000, 1920}) widths.push_back(w);
  return widths;
}

const PilKernel kPilKernels[] = {PilKernel::kBox, PilKernel::kBilinear, PilKernel::kHamming,
                                 PilKernel::kBicubic, PilKernel::kLanczos};

class VectorRows : public testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    if (!detail::CpuSupports(GetParam())) GTEST_SKIP() << "the processor lacks this set";
  }
};

// Each input width into outputs a third, a half, the same and twice as wide
// (enlarging too, where windows are short and run off both ends).
TEST_P(VectorRows, PilHorizontalGivesTheScalarBytes) {
  const PilRows& rows = PilRowsFor(GetParam());
  for (int channels = 1; channels <= 5; ++channels) {
    for (int in_width : Widths()) {
      if (in_width == 0) continue;
      const std::vector<uint8_t> in = Random(static_cast<size_t>(in_width) * channels, in_width);
      for (int out_width : {in_width / 3, in_width / 2 + 1, in_width, 2 * in_width + 1}) {
        if (out_width == 0) continue;
        for (PilKernel kernel : kPilKernels) {
          SCOPED_TRACE(testing::Message() << channels << " channels, " << in_width << " -> "
                                          << out_width << ", kernel " << static_cast<int>(kernel));
          const PilTable table = PilCoefficients(in_width, out_width, kernel);
          std::vector<uint8_t> expected(static_cast<size_t>(out_width) * channels);
          std::vector<uint8_t> got(expected.size(), 0xAA);
          kPilRowsScalar.horizontal(in.data(), in_width, channels, expected.data(), table);
          rows.horizontal(in.data(), in_width, channels, got.data(), table);
          ASSERT_EQ(got, expected);
        }
      }
    }
  }
}

// Rows of every width in bytes, each output row from a window of input rows
// (shrinking 40 rows to 9 and 13, enlarging 5 to 11).
TEST_P(VectorRows, PilVerticalGivesTheScalarBytes) {
  const PilRows& rows = PilRowsFor(GetParam());
  const int shapes[][2] = {{40, 9}, {40, 13}, {5, 11}, {7, 7 * 2 - 1}};
  for (int width : Widths()) {
    for (const auto& shape : shapes) {
      const std::vector<uint8_t> in = Random(static_cast<size_t>(shape[0]) * width, width + 7);
      for (PilKernel kernel : kPilKernels) {
        const PilTable table = PilCoefficients(shape[0], shape[1], kernel);
        for (int i = 0; i < shape[1]; ++i) {
          SCOPED_TRACE(testing::Message()
                       << "width " << width << ", " << shape[0] << " -> " << shape[1] << " row "
                       << i << ", kernel " << static_cast<int>(kernel));
          std::vector<uint8_t> expected(width), got(width, 0xAA);
          kPilRowsScalar.vertical(in.data(), width, width, table, i, expected.data());
          rows.vertical(in.data(), width, width, table, i, got.data());
          ASSERT_EQ(got, expected);
        }
      }
    }
  }
}

// OpenCV's linear tables of each width into outputs a third, a half, the
// same and twice as wide (the edge taps clamped, as its pass reads them);
// the sums then rounded down a pair of rows with every weight split.
TEST_P(VectorRows, CvLinearGivesTheScalarBytes) {
  const CvRows& rows = CvRowsFor(GetParam());
  for (int channels = 1; channels <= 5; ++channels) {
    for (int in_width : Widths()) {
      if (in_width == 0) continue;
      const std::vector<uint8_t> in = Random(static_cast<size_t>(in_width) * channels, in_width);
      for (int outputs : {in_width / 3, in_width / 2 + 1, in_width, 2 * in_width + 1}) {
        if (outputs == 0) continue;
        SCOPED_TRACE(testing::Message()
                     << channels << " channels, " << in_width << " -> " << outputs);
        const CvTable table =
            CvCoefficients(in_width, outputs, CvInterpolation::kLinear, false, true);
        std::vector<int> offsets(table.weights.size());
        for (size_t i = 0; i < offsets.size(); ++i) {
          offsets[i] =
              std::clamp(table.first[i / 2] + static_cast<int>(i % 2), 0, in_width - 1) * channels;
        }
        const size_t width = static_cast<size_t>(outputs) * channels;
        std::vector<int> expected(width), got(width, -1);
        kCvRowsScalar.linear_horizontal(in.data(), in_width * channels, channels, offsets.data(),
                                        table.weights.data(), outputs, expected.data());
        rows.linear_horizontal(in.data(), in_width * channels, channels, offsets.data(),
                               table.weights.data(), outputs, got.data());
        ASSERT_EQ(got, expected);
        // The row's two halves as the two rows down.
        const size_t half = width / 2, down = width - half;
        for (int b1 : {0, 1, 1024, 2047, 2048}) {
          std::vector<uint8_t> want(down), have(down, 0xAA);
          kCvRowsScalar.linear_vertical(expected.data(), expected.data() + half, 2048 - b1, b1,
                                        down, want.data());
          rows.linear_vertical(expected.data(), expected.data() + half, 2048 - b1, b1, down,
                               have.data());
          ASSERT_EQ(have, want) << "b1 " << b1;
        }
      }
    }
  }
}

// Area cells of fractional ratios (one share or two per cell edge) over
// rows of every width, and their floats rounded back to bytes (halves,
// out-of-range values).
TEST_P(VectorRows, CvAreaGivesTheScalarBytes) {
  const CvRows& rows = CvRowsFor(GetParam());
  for (int channels = 1; channels <= 5; ++channels) {
    for (int in_width : Widths()) {
      if (in_width < 2) continue;
      const std::vector<uint8_t> in = Random(static_cast<size_t>(in_width) * channels, in_width);
      for (int outputs : {1, in_width / 3 + 1, in_width / 2 + 1, in_width - 1}) {
        SCOPED_TRACE(testing::Message()
                     << channels << " channels, " << in_width << " -> " << outputs);
        // The cells as OpenCV cuts them: the whole-ratio and general cases.
        const double scale = static_cast<double>(in_width) / outputs;
        std::vector<CvShare> shares;
        for (int o = 0; o < outputs; ++o) {
          const double begin = o * scale, end = begin + scale;
          for (int i = static_cast<int>(begin); i < in_width && i < end; ++i) {
            const double part = std::min(end, i + 1.0) - std::max(begin, 1.0 * i);
            if (part > 1e-3) shares.push_back({o, i, static_cast<float>(part / scale)});
          }
        }
        const size_t width = static_cast<size_t>(outputs) * channels;
        std::vector<float> expected(width), got(width, -1.0f);
        kCvRowsScalar.area_horizontal(in.data(), in_width * channels, channels, shares.data(),
                                      shares.size(), expected.data(), width);
        rows.area_horizontal(in.data(), in_width * channels, channels, shares.data(), shares.size(),
                             got.data(), width);
        ASSERT_EQ(got, expected);
        for (size_t i = 0; i < width; i += 3) expected[i] = static_cast<float>(i % 7) - 2.5f;
        if (width > 1) expected[1] = 300.5f;
        std::vector<uint8_t> want(width), have(width, 0xAA);
        kCvRowsScalar.saturate(expected.data(), width, want.data());
        rows.saturate(expected.data(), width, have.data());
        ASSERT_EQ(have, want);
      }
    }
  }
}

// Whole-ratio boxes: column sums down 1 to 600 rows of every width (past
// the 257 rows the vector rows sum in 16 bits, on random bytes and on
// 255s), then the sums of every box width up to the widest summed at
// every start, with each rounding.
TEST_P(VectorRows, CvBoxesGiveTheScalarBytes) {
  const CvRows& rows = CvRowsFor(GetParam());
  const int kMostRows = 600;
  const ptrdiff_t stride = 1920 * 5 + 3;
  const std::vector<uint8_t> random = Random(stride * kMostRows, 11);
  const std::vector<uint8_t> full(random.size(), 255);
  for (int channels = 1; channels <= 5; ++channels) {
    for (int outputs : Widths()) {
      for (const std::vector<uint8_t>* in : {&random, &full}) {
        for (int count : {1, 2, 3, 257, 258, kMostRows}) {
          const size_t width = static_cast<size_t>(outputs) * channels;
          SCOPED_TRACE(testing::Message() << channels << " channels, width " << width << ", "
                                          << count << " rows" << (in == &full ? " of 255" : ""));
          std::vector<int32_t> expected(width), got(width, -1);
          kCvRowsScalar.box_columns(in->data(), stride, count, width, expected.data());
          rows.box_columns(in->data(), stride, count, width, got.data());
          ASSERT_EQ(got, expected);
          for (int box = 1; box <= 8; ++box) {
            if (width < static_cast<size_t>(box - 1) * channels) break;
            const size_t starts = width - static_cast<size_t>(box - 1) * channels;
            // Only OpenCV's 2x2 kernel quarters its sums.
            for (bool quarter : {false, box == 2 && count == 2}) {
              const float scale = 1.0f / static_cast<float>(box * count);
              std::vector<uint8_t> want(starts), have(starts, 0xAA);
              kCvRowsScalar.box_sums(expected.data(), channels, box, scale, quarter, starts,
                                     want.data());
              rows.box_sums(expected.data(), channels, box, scale, quarter, starts, have.data());
              ASSERT_EQ(have, want) << "box " << box << (quarter ? ", quartered" : "");
            }
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachSet, VectorRows, testing::Values(Isa::kSse2, Isa::kAvx2),
                         [](const testing::TestParamInfo<Isa>& info) {
                           return info.param == Isa::kSse2 ? std::string("Sse2")
                                                           : std::string("Avx2");
                         });

// The nearest filters' copy, byte by byte, under each kernel set, for rows
// of every width ending at the input row's end (where whole-word moves and
// gathers would read past it) and outputs that repeat, skip and run
// backwards, or rise as the filters' do.
TEST(GatherPixels, CopiesEachPixelAndNothingElse) {
  for (Isa isa : {Isa::kScalar, Isa::kSse2, Isa::kAvx2}) {
    if (!detail::ForceKernelsForTest(isa)) continue;
    for (int channels = 1; channels <= 5; ++channels) {
      for (int width : Widths()) {
        if (width == 0) continue;
        const std::vector<uint8_t> in = Random(static_cast<size_t>(width) * channels, width);
        std::mt19937 generator(width * 7 + channels);
        for (int outputs : {1, 2, width / 2 + 1, 2 * width + 3}) {
          for (bool rising : {false, true}) {
            std::vector<int> offsets(outputs);
            for (int& o : offsets) o = static_cast<int>(generator() % width) * channels;
            if (rising) std::sort(offsets.begin(), offsets.end());
            offsets.back() = (width - 1) * channels;
            // Guards on both sides of the output row show any stray write.
            std::vector<uint8_t> got(static_cast<size_t>(outputs) * channels + 8, 0xAA);
            std::vector<uint8_t> expected = got;
            for (int i = 0; i < outputs; ++i) {
              for (int k = 0; k < channels; ++k) {
                expected[4 + i * channels + k] = in[offsets[i] + k];
              }
            }
            GatherPixels(in.data(), width * channels, channels, offsets, got.data() + 4);
            ASSERT_EQ(got, expected)
                << "kernel set " << static_cast<int>(isa) << ", " << channels << " channels, width "
                << width << ", " << outputs << (rising ? " rising" : "");
          }
        }
      }
    }
  }
  detail::ResetKernelsForTest();
}

// Whole resizes with every filter, every kernel set forced in turn, against
// the scalar set: the dispatch reaches each set and the passes join alike.
TEST(ForcedKernelSets, EveryFilterGivesTheScalarBytes) {
  const int shapes[][4] = {{1920, 1080, 224, 224},
                           {97, 61, 31, 200},
                           {3, 5, 64, 2},
                           {64, 64, 32, 32},
                           {90, 90, 30, 30},
                           {1, 1, 7, 3},
                           // Boxes wider than summed at every start, and
                           // taller than 16-bit column sums hold.
                           {900, 8, 1, 2},
                           {60, 600, 20, 2}};
  for (int channels = 1; channels <= 5; ++channels) {
    for (const auto& shape : shapes) {
      const std::vector<uint8_t> in =
          Random(static_cast<size_t>(shape[0]) * shape[1] * channels, channels + shape[0]);
      const ImageBuffer src = {shape[0], shape[1], channels, const_cast<uint8_t*>(in.data())};
      for (int f = static_cast<int>(Filter::kPilNearest); f < kFilterCount; ++f) {
        SCOPED_TRACE(testing::Message()
                     << FilterName(f) << ", " << channels << " channels, " << shape[0] << "x"
                     << shape[1] << " -> " << shape[2] << "x" << shape[3]);
        std::vector<uint8_t> expected(static_cast<size_t>(shape[2]) * shape[3] * channels);
        ASSERT_TRUE(detail::ForceKernelsForTest(Isa::kScalar));
        const ImageBuffer want = {shape[2], shape[3], channels, expected.data()};
        ASSERT_EQ(Resize(src, want, static_cast<Filter>(f), true), "");
        for (Isa isa : {Isa::kSse2, Isa::kAvx2}) {
          if (!detail::ForceKernelsForTest(isa)) continue;
          std::vector<uint8_t> got(expected.size(), 0xAA);
          const ImageBuffer have = {shape[2], shape[3], channels, got.data()};
          ASSERT_EQ(Resize(src, have, static_cast<Filter>(f), true), "");
          EXPECT_EQ(got, expected) << "kernel set " << static_cast<int>(isa);
        }
      }
    }
  }
  detail::ResetKernelsForTest();
}

}  // namespace
}  // namespace pixelprep::filters
