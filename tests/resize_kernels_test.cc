// Every row kernel of every instruction set against the scalar row, on random
// rows of every channel count 1 to 8 and widths that end on every SIMD tail.
// Buffers end at a guard page, so a read or write past a row crashes. The
// scalar rows themselves are held to the literal model by resize_test.cc.
#include "resize/resize_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dispatch.h"
#include "resize/resize_coeffs.h"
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

TEST_P(ResizeKernelTest, ColumnTablesMatchTheScalarRow) {
  std::mt19937 rng(1);
  struct Case {
    int32_t sw, dw, ch, first;
  };
  std::vector<Case> cases = {{1 << 30, 77, 1, 0},
                             {(1 << 30) - 1, 77, 1, 0},
                             {2, 50, 3, 0},
                             {1000, 7, 3, 3},
                             {2147483647, 1 << 20, 1, (1 << 20) - 40}};
  for (int n = 0; n < 300; ++n) {
    cases.push_back({2 + static_cast<int32_t>(rng() % 3000), 1 + static_cast<int32_t>(rng() % 300),
                     1 + static_cast<int32_t>(rng() % 8), 0});
  }
  // Spans from any column, through the unclamped middle of the row into its
  // clamped ends or inside them; upscales whose left clamp spans many
  // columns.
  for (int n = 0; n < 300; ++n) {
    const int32_t dw = 1 + static_cast<int32_t>(rng() % 1200);
    const int32_t sw =
        n % 3 == 0 ? 2 + static_cast<int32_t>(rng() % 12) : 2 + static_cast<int32_t>(rng() % 2500);
    cases.push_back(
        {sw, dw, 1 + static_cast<int32_t>(rng() % 8), static_cast<int32_t>(rng() % dw)});
  }
  for (const Case& c : cases) {
    const int32_t width = std::min(c.dw - c.first, 40 + static_cast<int32_t>(rng() % 100));
    const float scale = pixelprep::detail::ResizeScale(c.sw, c.dw);
    GuardedArray<int32_t> want_offsets(width), got_offsets(width);
    GuardedArray<int16_t> want_weights(2 * width), got_weights(2 * width);
    Scalar().columns(scale, c.sw, c.ch, c.first, width, want_offsets.data(), want_weights.data());
    Simd().columns(scale, c.sw, c.ch, c.first, width, got_offsets.data(), got_weights.data());
    ASSERT_EQ(Contents(got_offsets), Contents(want_offsets)) << c.sw << " -> " << c.dw;
    ASSERT_EQ(Contents(got_weights), Contents(want_weights)) << c.sw << " -> " << c.dw;
  }
}

// A random column table for a row of src_width pixels: offsets that never
// decrease, on pixel boundaries, at most at pixel src_width - 2; weight
// pairs summing to 2048 >> t, any split of that sum.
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

// The column table of a downscale from src_width to width by the column
// rule, full weights: offsets far from the row's end until its last columns,
// as the fused row meets them.
struct RuleTable {
  RuleTable(int width, int src_width, int ch) : offsets(width), weights(2 * width) {
    pixelprep::detail::ResizeColumnsRow_C(pixelprep::detail::ResizeScale(src_width, width),
                                          src_width, ch, 0, width, offsets.data(), weights.data());
  }
  std::vector<int32_t> offsets;
  std::vector<int16_t> weights;
};

// Random bytes, every `saturate`-th one 255 (the largest sums), as a guarded
// array shared by the calls that read it.
std::shared_ptr<GuardedArray<uint8_t>> RandomRow(std::mt19937& rng, size_t count,
                                                 size_t saturate = 0) {
  auto row = std::make_shared<GuardedArray<uint8_t>>(count);
  for (size_t i = 0; i < count; ++i) {
    (*row)[i] = saturate != 0 && i % saturate == 0 ? 255 : static_cast<uint8_t>(rng());
  }
  return row;
}

// Random samples up to top, every `saturate`-th one top.
template <typename T>
std::shared_ptr<GuardedArray<T>> RandomSamples(std::mt19937& rng, size_t count, int32_t top,
                                               size_t saturate) {
  auto samples = std::make_shared<GuardedArray<T>>(count);
  for (size_t n = 0; n < count; ++n) {
    (*samples)[n] = static_cast<T>(n % saturate == 0 ? top : rng() % (top + 1));
  }
  return samples;
}

int16_t RandomRowWeight(std::mt19937& rng) { return static_cast<int16_t>(rng() % 2049); }

// A source row of 2 or more pixels for `width` destination columns.
int RandomSourceWidth(std::mt19937& rng, int width) {
  return 2 + static_cast<int>(rng() % (2 * width + 3));
}

// One kernel call on inputs made once: `run` calls the kernel of the given
// set, writing its out_bytes bytes of output at out.
struct RowCall {
  size_t out_bytes;
  std::function<void(const ResizeKernels&, uint8_t* out)> run;
};

// A row kernel and the maker of its inputs for a channel count, a width
// (destination columns, or samples of the vertical rows) and the weight
// granularity t (weights multiples of 2^t, divided by it).
struct KernelCase {
  const char* name;
  std::vector<int> ts, channels, widths;
  std::function<RowCall(std::mt19937& rng, int t, int ch, int width)> make;
};

std::vector<int> EveryChannelCount() { return {1, 2, 3, 4, 5, 6, 7, 8}; }
std::vector<int> SampleCounts() {
  std::vector<int> counts = Widths();
  counts.push_back(4000);
  return counts;
}

std::vector<int> CopyByteCounts() {
  std::vector<int> counts = SampleCounts();
  for (int n : {2047, 2048, 2049, 2100}) counts.push_back(n);
  return counts;
}

template <typename Sample>
RowCall HorizontalCall(std::mt19937& rng, int t, int ch, int width,
                       const pixelprep::detail::HorizontalKernels<Sample> ResizeKernels::*set) {
  const int src_width = RandomSourceWidth(rng, width);
  auto src = RandomRow(rng, static_cast<size_t>(src_width) * ch);
  auto table = std::make_shared<RandomTable>(rng, width, src_width, ch, t);
  return {sizeof(Sample) * width * ch, [=](const ResizeKernels& k, uint8_t* out) {
            (k.*set).For(ch)(src->data(), src_width * ch, table->offsets.data(),
                             table->weights.data(), width, ch, reinterpret_cast<Sample*>(out));
          }};
}

// A horizontal row through the column table of a random source width to
// `width` by the column rule, its weights shifted right by t: upscales and
// downscales whose columns spread over the row as calls meet them.
template <typename Sample>
RowCall HorizontalRuleCall(std::mt19937& rng, int t, int ch, int width,
                           const pixelprep::detail::HorizontalKernels<Sample> ResizeKernels::*set) {
  // Sources from a fifth of the width to six times it, and the exact ratios
  // 1:2, 2:1 and 4:1.
  const int ratio = static_cast<int>(rng() % 8);
  const int src_width = std::max(
      2, ratio < 5    ? width * (1 + static_cast<int>(rng() % 30)) / 5 + static_cast<int>(rng() % 3)
         : ratio == 5 ? (width + 1) / 2
                      : width * 2 * (ratio - 5));
  auto src = RandomRow(rng, static_cast<size_t>(src_width) * ch, 5);
  auto table = std::make_shared<RuleTable>(width, src_width, ch);
  for (int16_t& w : table->weights) w = static_cast<int16_t>(w >> t);
  return {sizeof(Sample) * width * ch, [=](const ResizeKernels& k, uint8_t* out) {
            (k.*set).For(ch)(src->data(), src_width * ch, table->offsets.data(),
                             table->weights.data(), width, ch, reinterpret_cast<Sample*>(out));
          }};
}

// Spans of `rows` 2x rows (1 or 2, of the same two source rows) straight
// from the source rows, from any column or the row's start, the row weights
// multiples of 2^s for s = 6 to 11, divided by it (each row with its own, a
// multiple of the same 2^s); the width counts destination columns.
RowCall DoubleRowCall(std::mt19937& rng, int ch, int width, int rows) {
  const int src_width = 2 + static_cast<int>(rng() % (width / 2 + 10));
  const int dst_width = 2 * src_width;
  const int first = rng() % 3 == 0 ? 0 : static_cast<int>(rng() % dst_width);
  const int n = std::min(width, dst_width - first);
  const size_t row_bytes = static_cast<size_t>(src_width) * ch;
  auto row0 = RandomRow(rng, row_bytes, 3), row1 = RandomRow(rng, row_bytes, 7);
  const int s = 6 + static_cast<int>(rng() % 6);
  int16_t cy[2][2];
  for (auto& pair : cy) {
    pair[0] = static_cast<int16_t>(rng() % ((2048 >> s) + 1));
    pair[1] = static_cast<int16_t>((2048 >> s) - pair[0]);
  }
  const size_t row_out = static_cast<size_t>(n) * ch;
  return RowCall{rows * row_out, [=](const ResizeKernels& k, uint8_t* out) {
                   if (rows == 1) {
                     return k.double_row(row0->data(), row1->data(), src_width, ch, first, n,
                                         cy[0][0], cy[0][1], 13 - s, out);
                   }
                   k.double_rows(row0->data(), row1->data(), src_width, ch, first, n, cy[0][0],
                                 cy[0][1], cy[1][0], cy[1][1], 13 - s, out, out + row_out);
                 }};
}

const KernelCase kKernelCases[] = {
    {"wide horizontal",
     {0},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int t, int ch, int width) {
       return HorizontalCall<int32_t>(rng, t, ch, width, &ResizeKernels::wide);
     }},
    {"narrow horizontal",
     {4, 5, 6, 7, 8, 9, 10, 11},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int t, int ch, int width) {
       return HorizontalCall<int16_t>(rng, t, ch, width, &ResizeKernels::narrow);
     }},
    {"wide horizontal, tables by the column rule",
     {0},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int t, int ch, int width) {
       return HorizontalRuleCall<int32_t>(rng, t, ch, width, &ResizeKernels::wide);
     }},
    // Weights shifted right by t, their sums at most 2048 >> t as narrow
    // rows take them.
    {"narrow horizontal, tables by the column rule",
     {4, 9},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int t, int ch, int width) {
       return HorizontalRuleCall<int16_t>(rng, t, ch, width, &ResizeKernels::narrow);
     }},
    {"narrow horizontal, three channels, byte weights",
     {5, 6, 7, 8, 9, 10, 11},
     {3},
     Widths(),
     [](std::mt19937& rng, int t, int ch, int width) {
       const int src_width = RandomSourceWidth(rng, width);
       auto src = RandomRow(rng, static_cast<size_t>(src_width) * ch);
       auto table = std::make_shared<RandomTable>(rng, width, src_width, ch, t);
       return RowCall{sizeof(int16_t) * width * ch, [=](const ResizeKernels& k, uint8_t* out) {
                        k.narrow_h3_byte_weights(src->data(), src_width * ch, table->offsets.data(),
                                                 table->weights.data(), width, ch,
                                                 reinterpret_cast<int16_t*>(out));
                      }};
     }},
    {"pair sums",
     {10},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int, int ch, int width) {
       auto src = RandomRow(rng, 2 * static_cast<size_t>(width) * ch);
       return RowCall{sizeof(int16_t) * width * ch, [=](const ResizeKernels& k, uint8_t* out) {
                        k.half(src->data(), width, ch, reinterpret_cast<int16_t*>(out));
                      }};
     }},
    // Spans of the exact 2x and 3:2 column ratios starting at every phase
    // of the steps, and at the row's start; the width counts destination
    // columns.
    {"two-column pattern horizontal",
     {9},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int, int ch, int width) {
       const bool doubling = rng() % 2 == 0;
       const int src_width = doubling ? 3 + static_cast<int>(rng() % (width / 2 + 8))
                                      : 3 * (1 + static_cast<int>(rng() % (width / 2 + 4)));
       const int dst_width = doubling ? 2 * src_width : 2 * src_width / 3;
       const int first = rng() % 3 == 0 ? 0 : static_cast<int>(rng() % dst_width);
       const int n = std::min(width, dst_width - first);
       auto src = RandomRow(rng, static_cast<size_t>(src_width) * ch, 7);
       return RowCall{sizeof(int16_t) * n * ch, [=](const ResizeKernels& k, uint8_t* out) {
                        (doubling ? k.double_h3 : k.three_halves_h3)(
                            src->data(), src_width, ch, first, n, reinterpret_cast<int16_t*>(out));
                      }};
     }},
    // Spans of 3:2 from every phase and from the row's start, rows of every
    // second or third byte 255 (the largest sums), row weights multiples of
    // 2^s for s = 5 to 11, divided by it.
    {"3:2 pattern, both passes",
     {9},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int, int ch, int width) {
       const int src_width = 3 * (1 + static_cast<int>(rng() % (width / 2 + 4)));
       const int dst_width = 2 * src_width / 3;
       const int first = rng() % 3 == 0 ? 0 : static_cast<int>(rng() % dst_width);
       const int n = std::min(width, dst_width - first);
       const size_t bytes = static_cast<size_t>(src_width) * ch;
       auto row0 = RandomRow(rng, bytes, 2), row1 = RandomRow(rng, bytes, 3);
       const int s = 5 + static_cast<int>(rng() % 7);
       const int16_t cy0 = static_cast<int16_t>(rng() % ((2048 >> s) + 1));
       const int16_t cy1 = static_cast<int16_t>((2048 >> s) - cy0);
       return RowCall{static_cast<size_t>(n) * ch, [=](const ResizeKernels& k, uint8_t* out) {
                        k.three_halves_fused_h3(row0->data(), row1->data(), src_width, ch, first, n,
                                                cy0, cy1, 13 - s, out);
                      }};
     }},
    {"box",
     {10},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int, int ch, int width) {
       const size_t bytes = 2 * static_cast<size_t>(width) * ch;
       auto row0 = RandomRow(rng, bytes), row1 = RandomRow(rng, bytes, 9);
       return RowCall{static_cast<size_t>(width) * ch, [=](const ResizeKernels& k, uint8_t* out) {
                        k.box(row0->data(), row1->data(), width, ch, out);
                      }};
     }},
    // Tables up to the row's last pixel.
    {"gathered",
     {11},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int t, int ch, int width) {
       const int src_width = RandomSourceWidth(rng, width);
       const int32_t row_bytes = src_width * ch;
       auto row = RandomRow(rng, row_bytes);
       auto table = std::make_shared<RandomTable>(rng, width, src_width + 1, ch, t);
       return RowCall{static_cast<size_t>(width) * ch, [=](const ResizeKernels& k, uint8_t* out) {
                        k.gather(row->data(), row_bytes, table->offsets.data(), width, ch, out);
                      }};
     }},
    // Steps of 2 to 9 pixels; the rows end at the last column's second
    // pixel or a little after it.
    {"box by steps",
     {10},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int, int ch, int width) {
       const int step = (2 + static_cast<int>(rng() % 8)) * ch;
       const int32_t row_bytes =
           std::max(width - 1, 0) * step + 2 * ch + static_cast<int>(rng() % 3) * ch;
       auto row0 = RandomRow(rng, row_bytes), row1 = RandomRow(rng, row_bytes, 9);
       return RowCall{static_cast<size_t>(width) * ch, [=](const ResizeKernels& k, uint8_t* out) {
                        k.box_step(row0->data(), row1->data(), row_bytes, step, width, ch, out);
                      }};
     }},
    {"gathered vertical",
     {11},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int t, int ch, int width) {
       const int src_width = RandomSourceWidth(rng, width);
       const int32_t row_bytes = src_width * ch;
       auto row0 = RandomRow(rng, row_bytes), row1 = RandomRow(rng, row_bytes, 5);
       auto table = std::make_shared<RandomTable>(rng, width, src_width, ch, t);
       const int16_t cy0 = RandomRowWeight(rng);
       return RowCall{static_cast<size_t>(width) * ch, [=](const ResizeKernels& k, uint8_t* out) {
                        k.gather_v(row0->data(), row1->data(), row_bytes, table->offsets.data(),
                                   width, ch, cy0, static_cast<int16_t>(2048 - cy0), out);
                      }};
     }},
    // Steps of 0 (a clamped pixel) to 5 pixels from any first pixel; the
    // row ends at the last column's pixel or a little after it.
    {"gathered vertical by step",
     {11},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int, int ch, int width) {
       const int step = static_cast<int>(rng() % 6);
       const int first = static_cast<int>(rng() % 4);
       const int src_width =
           first + step * std::max(width - 1, 0) + 1 + static_cast<int>(rng() % 3);
       const int32_t row_bytes = src_width * ch;
       auto row0 = RandomRow(rng, row_bytes), row1 = RandomRow(rng, row_bytes, 5);
       const int16_t cy0 = RandomRowWeight(rng);
       return RowCall{static_cast<size_t>(width) * ch, [=](const ResizeKernels& k, uint8_t* out) {
                        k.gather_v_step(row0->data(), row1->data(), row_bytes, first * ch,
                                        step * ch, width, ch, cy0, static_cast<int16_t>(2048 - cy0),
                                        out);
                      }};
     }},
    {"fused",
     {0},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int t, int ch, int width) {
       const int src_width = RandomSourceWidth(rng, width);
       const int32_t row_bytes = src_width * ch;
       auto row0 = RandomRow(rng, row_bytes), row1 = RandomRow(rng, row_bytes, 5);
       auto table = std::make_shared<RandomTable>(rng, width, src_width, ch, t);
       const int16_t cy0 = RandomRowWeight(rng);
       return RowCall{static_cast<size_t>(width) * ch, [=](const ResizeKernels& k, uint8_t* out) {
                        k.fused(row0->data(), row1->data(), row_bytes, table->offsets.data(),
                                table->weights.data(), width, ch, cy0,
                                static_cast<int16_t>(2048 - cy0), out);
                      }};
     }},
    {"fused, downscale by the column rule",
     {0},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int, int ch, int width) {
       const int src_width =
           std::max(2, width * (2 + static_cast<int>(rng() % 5)) + static_cast<int>(rng() % 7));
       const int32_t row_bytes = src_width * ch;
       auto row0 = RandomRow(rng, row_bytes), row1 = RandomRow(rng, row_bytes, 5);
       auto table = std::make_shared<RuleTable>(width, src_width, ch);
       const int16_t cy0 = RandomRowWeight(rng);
       return RowCall{static_cast<size_t>(width) * ch, [=](const ResizeKernels& k, uint8_t* out) {
                        k.fused(row0->data(), row1->data(), row_bytes, table->offsets.data(),
                                table->weights.data(), width, ch, cy0,
                                static_cast<int16_t>(2048 - cy0), out);
                      }};
     }},
    {"vertical",
     {0},
     {1},
     SampleCounts(),
     [](std::mt19937& rng, int, int, int count) {
       auto h0 = RandomSamples<int32_t>(rng, count, 255 * 2048, count + 1);
       auto h1 = RandomSamples<int32_t>(rng, count, 255 * 2048, 7);
       const int16_t cy0 = count == 3 ? 0 : RandomRowWeight(rng);
       return RowCall{static_cast<size_t>(count), [=](const ResizeKernels& k, uint8_t* out) {
                        k.v(h0->data(), h1->data(), cy0, static_cast<int16_t>(2048 - cy0), count,
                            out);
                      }};
     }},
    {"narrow vertical",
     {4, 5, 6, 7, 8, 9, 10, 11},
     {1},
     SampleCounts(),
     [](std::mt19937& rng, int t, int, int count) {
       const int32_t top = 255 * (2048 >> t);
       auto h0 = RandomSamples<int16_t>(rng, count, top, count + 1);
       auto h1 = RandomSamples<int16_t>(rng, count, top, 5);
       const int16_t cy0 = RandomRowWeight(rng);
       return RowCall{static_cast<size_t>(count), [=](const ResizeKernels& k, uint8_t* out) {
                        k.v_narrow(h0->data(), h1->data(), cy0, static_cast<int16_t>(2048 - cy0),
                                   22 - t, count, out);
                      }};
     }},
    // Row weights multiples of 2^s, divided by it, with t + s >= 14.
    {"narrow vertical in 16 bits",
     {4, 5, 6, 7, 8, 9, 10, 11},
     {1},
     SampleCounts(),
     [](std::mt19937& rng, int t, int, int count) {
       const int32_t top = 255 * (2048 >> t);
       auto h0 = RandomSamples<int16_t>(rng, count, top, count + 1);
       auto h1 = RandomSamples<int16_t>(rng, count, top, 5);
       const int s = 14 - t + static_cast<int>(rng() % (t - 2));
       const int16_t cy0 = static_cast<int16_t>(rng() % ((2048 >> s) + 1));
       const int16_t cy1 = static_cast<int16_t>((2048 >> s) - cy0);
       return RowCall{static_cast<size_t>(count), [=](const ResizeKernels& k, uint8_t* out) {
                        k.v_narrow16(h0->data(), h1->data(), cy0, cy1, 22 - t - s, count, out);
                      }};
     }},
    {"source vertical",
     {0},
     {1},
     SampleCounts(),
     [](std::mt19937& rng, int, int, int count) {
       auto row0 = RandomRow(rng, count), row1 = RandomRow(rng, count, 7);
       const int16_t cy0 = count == 3 ? 0 : RandomRowWeight(rng);
       return RowCall{sizeof(int32_t) * count, [=](const ResizeKernels& k, uint8_t* out) {
                        k.v_source(row0->data(), row1->data(), cy0,
                                   static_cast<int16_t>(2048 - cy0), count,
                                   reinterpret_cast<int32_t*>(out));
                      }};
     }},
    // Full weights (t = 0) and the narrow ones of exact ratios, over
    // vertically blended samples up to 255 * 2048.
    {"blended horizontal",
     {0, 4, 9, 10},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int t, int ch, int width) {
       const int src_width = RandomSourceWidth(rng, width);
       const int v_count = src_width * ch;
       auto v = RandomSamples<int32_t>(rng, v_count, 255 * 2048, 5);
       auto table = std::make_shared<RandomTable>(rng, width, src_width, ch, t);
       return RowCall{static_cast<size_t>(width) * ch, [=](const ResizeKernels& k, uint8_t* out) {
                        k.h_blended(v->data(), v_count, table->offsets.data(),
                                    table->weights.data(), width, ch, 22 - t, out);
                      }};
     }},
    {"source vertical to bytes",
     {0},
     {1},
     SampleCounts(),
     [](std::mt19937& rng, int, int, int count) {
       auto row0 = RandomRow(rng, count, 3), row1 = RandomRow(rng, count, 7);
       const int16_t cy0 = count == 3 ? 0 : RandomRowWeight(rng);
       return RowCall{static_cast<size_t>(count), [=](const ResizeKernels& k, uint8_t* out) {
                        k.v_source_bytes(row0->data(), row1->data(), cy0,
                                         static_cast<int16_t>(2048 - cy0), count, out);
                      }};
     }},
    // Row weights multiples of 2^s for s = 5 to 11, divided by it.
    {"source vertical in 16 bits",
     {0},
     {1},
     SampleCounts(),
     [](std::mt19937& rng, int, int, int count) {
       auto row0 = RandomRow(rng, count, 3), row1 = RandomRow(rng, count, 7);
       const int s = 5 + static_cast<int>(rng() % 7);
       const int16_t cy0 = static_cast<int16_t>(rng() % ((2048 >> s) + 1));
       const int16_t cy1 = static_cast<int16_t>((2048 >> s) - cy0);
       return RowCall{sizeof(int16_t) * count, [=](const ResizeKernels& k, uint8_t* out) {
                        k.v_source16(row0->data(), row1->data(), cy0, cy1, count,
                                     reinterpret_cast<int16_t*>(out));
                      }};
     }},
    // Byte counts below one vector, on every tail, and around the length
    // from which a set may hand its rows to the C runtime's copy.
    {"copy",
     {0},
     {1},
     CopyByteCounts(),
     [](std::mt19937& rng, int, int, int count) {
       auto src = RandomRow(rng, count);
       return RowCall{static_cast<size_t>(count), [=](const ResizeKernels& k, uint8_t* out) {
                        k.copy(src->data(), static_cast<size_t>(count), out);
                      }};
     }},
    // Spans of the 2x column ratio starting at every phase, over blended
    // samples up to 255 * 2^(11 - s) held from a pixel at or before the
    // span's first one read; the width counts destination columns.
    {"2x pattern over blended rows",
     {0},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int, int ch, int width) {
       const int src_width = 3 + static_cast<int>(rng() % (width / 2 + 8));
       const int dst_width = 2 * src_width;
       const int first = rng() % 3 == 0 ? 0 : static_cast<int>(rng() % dst_width);
       const int n = std::min(width, dst_width - first);
       const int s = 5 + static_cast<int>(rng() % 7);
       const int v_first = std::max(0, first / 2 - 1 - static_cast<int>(rng() % 2));
       const int v_count = (src_width - 1 - v_first) * ch;
       auto v = RandomSamples<int16_t>(rng, v_count, 255 << (11 - s), 5);
       return RowCall{static_cast<size_t>(n) * ch, [=](const ResizeKernels& k, uint8_t* out) {
                        k.double_blended_h3(v->data(), v_first, v_count, src_width, ch, first, n,
                                            13 - s, out);
                      }};
     }},
    {"2x rows from source rows",
     {0},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int, int ch, int width) { return DoubleRowCall(rng, ch, width, 1); }},
    {"2x row pairs from source rows",
     {0},
     EveryChannelCount(),
     Widths(),
     [](std::mt19937& rng, int, int ch, int width) { return DoubleRowCall(rng, ch, width, 2); }},
};

// Every row kernel against the scalar one on the same inputs, with the bytes
// in front of each output checked for stray writes.
TEST_P(ResizeKernelTest, RowsMatchTheScalarRows) {
  std::mt19937 rng(2);
  for (const KernelCase& c : kKernelCases) {
    for (int t : c.ts) {
      for (int ch : c.channels) {
        for (int width : c.widths) {
          const RowCall call = c.make(rng, t, ch, width);
          GuardedArray<uint8_t> want(call.out_bytes), got(call.out_bytes);
          call.run(Scalar(), want.data());
          call.run(Simd(), got.data());
          ASSERT_EQ(Contents(got), Contents(want))
              << c.name << ": t " << t << ", " << ch << " channels, width " << width;
          ASSERT_TRUE(got.FrontGuardIntact())
              << c.name << ": t " << t << ", " << ch << " channels, width " << width;
        }
      }
    }
  }
}

}  // namespace
