#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dispatch.h"
#include "pixelprep.h"
#include "reference/region_model.h"
#include "region/region_row.h"
#include "support/forced_isa.h"
#include "support/guarded_array.h"

namespace {

using pixelprep::detail::Isa;
using pixelprep::detail::kFillBlockBytes;
using pixelprep::reference::ModelFill;
using pixelprep::test::ForcedIsaTest;
using pixelprep::test::GuardedArray;

// Every whole-call test runs once per kernel set.
class PadFill : public ForcedIsaTest {};
PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(PadFill);

TEST_P(PadFill, WritesTheTupleIntoEveryPixelForEachChannelCount) {
  const uint8_t value[8] = {11, 22, 33, 44, 55, 66, 77, 88};
  for (int channels = 1; channels <= 8; ++channels) {
    for (int width : {1, 2, 3, 7, 16, 33, 100}) {
      for (int height : {1, 2, 5}) {
        GuardedArray<uint8_t> buffer(width * height * channels);
        ImageBuffer image{width, height, channels, buffer.data()};
        ASSERT_EQ(FillWithPadValue(&image, value), PIXELPREP_OK);
        const std::vector<uint8_t> want = ModelFill(width, height, channels, value);
        ASSERT_EQ(std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size()), want)
            << width << "x" << height << "x" << channels;
        EXPECT_TRUE(buffer.FrontGuardIntact());
      }
    }
  }
}

// Every pixel count from one pixel to past two of the fill's blocks, so that
// images smaller than a block, whole blocks and every partial last block are
// written, with a fresh random tuple each time. The image ends at the guard
// page and grows towards the front, so bytes before it must keep the poison.
TEST_P(PadFill, MatchesTheLiteralFillAcrossBlockBoundaries) {
  std::mt19937 rng(99);
  const size_t block = kFillBlockBytes;
  const size_t channel_counts[] = {1,  2,         3,         4,     5,         6,        7,
                                   8,  9,         12,        15,    16,        17,       31,
                                   64, block / 3, block - 1, block, block + 1, 3 * block};
  for (const size_t channels : channel_counts) {
    const size_t block_pixels = std::max<size_t>(block / channels, 1);
    const size_t max_pixels = 2 * block_pixels + 2;
    GuardedArray<uint8_t> buffer(max_pixels * channels, 0xA5);
    const std::vector<uint8_t> poison(buffer.size(), 0xA5);
    std::vector<uint8_t> value(channels);
    for (size_t pixels = 1; pixels <= max_pixels; ++pixels) {
      for (uint8_t& v : value) v = rng() & 0xFF;
      const size_t bytes = pixels * channels;
      uint8_t* begin = buffer.data() + buffer.size() - bytes;
      ImageBuffer image{static_cast<int>(pixels), 1, static_cast<int>(channels), begin};
      ASSERT_EQ(FillWithPadValue(&image, value.data()), PIXELPREP_OK);
      const std::vector<uint8_t> want = ModelFill(image.width, 1, image.channels, value.data());
      ASSERT_EQ(0, std::memcmp(begin, want.data(), bytes))
          << pixels << " pixels of " << channels << " channels";
      ASSERT_EQ(0, std::memcmp(buffer.data(), poison.data(), buffer.size() - bytes))
          << pixels << " pixels of " << channels
          << " channels: a byte before the image was written";
    }
    EXPECT_TRUE(buffer.FrontGuardIntact());
  }
}

TEST_P(PadFill, TwoByOneThreeChannelImageHoldsTheTupleTwice) {
  uint8_t pixels[6] = {0, 0, 0, 0, 0, 0};
  const uint8_t value[3] = {1, 2, 3};
  ImageBuffer image{2, 1, 3, pixels};
  EXPECT_EQ(FillWithPadValue(&image, value), PIXELPREP_OK);
  const uint8_t want[6] = {1, 2, 3, 1, 2, 3};
  EXPECT_EQ(0, memcmp(pixels, want, sizeof want));
}

TEST_P(PadFill, RecordsWithoutPixelsAreLeftUntouched) {
  struct Case {
    int width, height, channels;
  };
  const Case cases[] = {{0, 0, 3},  {0, 5, 3},   {5, 0, 3},   {4, 4, 0}, {-2, 3, 3},
                        {3, -2, 3}, {-2, -3, 3}, {-1, -1, 1}, {4, 4, -3}};
  const uint8_t value[3] = {1, 2, 3};
  for (const Case& c : cases) {
    GuardedArray<uint8_t> buffer(64);
    ImageBuffer image{c.width, c.height, c.channels, buffer.data()};
    EXPECT_EQ(FillWithPadValue(&image, value), PIXELPREP_OK);
    EXPECT_TRUE(buffer.Untouched()) << c.width << "x" << c.height << "x" << c.channels;
  }
}

// Each row on its own: every tuple length up to past the longest the
// vector rows take, every tuple count 1 to 40 (the vector rows' heads and
// tails at every length) and every start address within a 32-byte line. The
// bytes around the row keep their poison.
TEST(FillRow, EveryKernelMatchesTheModelAtEveryLengthAndAlignment) {
  const struct {
    Isa isa;
    pixelprep::detail::FillRowFn row;
    const char* name;
  } kernels[] = {
    {Isa::kScalar, pixelprep::detail::FillRow_C, "C"},
#if PIXELPREP_HAS_AVX2
    {Isa::kSse2, pixelprep::detail::FillRow_SSE2, "SSE2"},
    {Isa::kAvx2, pixelprep::detail::FillRow_AVX2, "AVX2"},
    {Isa::kAvx2, pixelprep::detail::FillRowStringCopy_AVX2, "AVX2 string copy"},
#endif
  };
  constexpr size_t kMargin = 64, kMaxTuple = 70, kMaxTuples = 40;
  std::mt19937 rng(5);
  std::vector<uint8_t> tuple(kMaxTuple);
  for (const auto& k : kernels) {
    if (!pixelprep::detail::CpuSupports(k.isa)) continue;
    GuardedArray<uint8_t> buffer(kMargin + 32 + kMaxTuple * kMaxTuples + kMargin, 0x5C);
    for (size_t tuple_bytes = 1; tuple_bytes <= kMaxTuple; ++tuple_bytes) {
      for (size_t tuples = 1; tuples <= kMaxTuples; ++tuples) {
        for (uint8_t& v : tuple) v = rng() & 0xFF;
        const size_t bytes = tuple_bytes * tuples;
        const std::vector<uint8_t> want =
            ModelFill(static_cast<int>(tuples), 1, static_cast<int>(tuple_bytes), tuple.data());
        for (size_t offset = 0; offset < 32; ++offset) {
          uint8_t* out = buffer.data() + kMargin + offset;
          k.row(out, bytes, tuple.data(), tuple_bytes);
          ASSERT_EQ(0, std::memcmp(out, want.data(), bytes))
              << k.name << " tuple " << tuple_bytes << " x " << tuples << " at offset " << offset;
          // A stray vector store lands within one vector of the row.
          for (size_t i = 1; i <= kMargin; ++i) {
            ASSERT_TRUE(out[-static_cast<std::ptrdiff_t>(i)] == 0x5C && out[bytes - 1 + i] == 0x5C)
                << k.name << " tuple " << tuple_bytes << " x " << tuples << " at offset " << offset
                << ": byte " << i << " before or after the row written";
          }
          std::memset(out, 0x5C, bytes);
        }
      }
    }
    EXPECT_TRUE(buffer.FrontGuardIntact()) << k.name;
  }
}

#if PIXELPREP_HAS_AVX2
// The AVX2 row that copies its first periods on with `rep movsb`: every
// tuple length that takes that path or falls back, runs just below, at and
// past twice the copied lead (the shortest that uses the copy), every tail
// of up to 40 tuples beyond, and starts at several places within a line.
TEST(FillRow, StringCopyRowMatchesTheModelAroundItsLead) {
  if (!pixelprep::detail::CpuSupports(Isa::kAvx2)) GTEST_SKIP() << "no AVX2";
  constexpr size_t kMargin = 64;
  std::mt19937 rng(8);
  for (const size_t tuple_bytes : {1, 2, 3, 4, 5, 7, 12, 48, 63, 64, 65, 1000, 40000}) {
    // The lead as the row computes it: whole tuples and whole lines.
    size_t period = tuple_bytes;
    while (period % 64 != 0) period += tuple_bytes;
    const size_t lead = (32768 + period - 1) / period * period;
    const size_t most = 2 * lead + 41 * tuple_bytes;
    GuardedArray<uint8_t> buffer(kMargin + 64 + most + kMargin, 0x3C);
    std::vector<uint8_t> tuple(tuple_bytes);
    for (uint8_t& v : tuple) v = rng() & 0xFF;
    const std::vector<uint8_t> want = ModelFill(static_cast<int>(most / tuple_bytes), 1,
                                                static_cast<int>(tuple_bytes), tuple.data());
    std::vector<size_t> sizes = {2 * lead - tuple_bytes};
    for (size_t k = 0; k <= 40; ++k) sizes.push_back(2 * lead + k * tuple_bytes);
    for (const size_t bytes : sizes) {
      if (bytes == 0 || bytes % tuple_bytes != 0) continue;
      for (size_t offset : {0, 1, 31, 32, 63}) {
        uint8_t* out = buffer.data() + kMargin + offset;
        pixelprep::detail::FillRowStringCopy_AVX2(out, bytes, tuple.data(), tuple_bytes);
        ASSERT_EQ(0, std::memcmp(out, want.data(), bytes))
            << "tuple " << tuple_bytes << " bytes " << bytes << " offset " << offset;
        for (size_t i = 1; i <= kMargin; ++i) {
          ASSERT_TRUE(out[-static_cast<std::ptrdiff_t>(i)] == 0x3C && out[bytes - 1 + i] == 0x3C)
              << "tuple " << tuple_bytes << " bytes " << bytes << " offset " << offset << ": byte "
              << i << " before or after the row written";
        }
        std::memset(out, 0x3C, bytes);
      }
    }
  }
}

#endif

}  // namespace
