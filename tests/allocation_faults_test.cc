// Every place where an entry point obtains scratch memory, made to fail in
// turn through the test program's operator new: the call returns 101, writes
// exactly what the library documents (nothing, or for ResizeBilinearParallel
// the rows before the failing one), and leaks nothing (LeakSanitizer, in the
// sanitizer build). The failure is thrown both as std::bad_alloc and as
// another exception type, so the guard around each call is shown to catch
// everything. The entry points documented to use no scratch memory are
// shown to ask for none.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pixelprep.h"
#include "support/failing_allocator.h"
#include "support/forced_isa.h"
#include "support/guarded_array.h"
#include "support/random_bytes.h"

namespace {

using pixelprep::test::AllocationFailure;
using pixelprep::test::FailingAllocatorScope;
using pixelprep::test::GuardedArray;
using pixelprep::test::RandomBytes;

constexpr uint8_t kPoison = 0xA5;
constexpr AllocationFailure kFailures[] = {AllocationFailure::kBadAlloc,
                                           AllocationFailure::kOtherException};

// How many times call asks operator new for memory when nothing fails.
long CountAllocations(const std::function<int()>& call) {
  FailingAllocatorScope counting(-1);
  EXPECT_EQ(call(), PIXELPREP_OK);
  return counting.allocations();
}

int CallFailingAt(long site, AllocationFailure failure, const std::function<int()>& call) {
  FailingAllocatorScope failing(site, failure);
  return call();
}

class AllocationFaults : public pixelprep::test::ForcedIsaTest {};

struct ResizeCase {
  int src_width, src_height, dst_width, dst_height, channels;
};
// Each channel count with its own row kernel and the general one, up- and
// downscales, scale 1, the exact 2:1 ratio, the sources one pixel wide or
// high, and a destination row of more than 2^20 samples (blended without a
// column table, with scratch of its own).
constexpr ResizeCase kResizeCases[] = {
    {64, 48, 31, 17, 1}, {64, 48, 31, 17, 3}, {64, 48, 31, 17, 4}, {40, 30, 83, 61, 2},
    {40, 30, 83, 61, 5}, {32, 24, 32, 24, 3}, {64, 48, 32, 24, 3}, {64, 48, 32, 24, 1},
    {1, 1, 5, 4, 3},     {1, 7, 9, 5, 1},     {7, 1, 5, 9, 4},     {3, 2, (1 << 20) + 1, 2, 1}};

// A case's source, its samples below the poison byte (so that no written
// output byte, a blend of samples, can pass for an untouched one), and its
// destination record (pixel memory set by the test).
struct ResizeSetup {
  explicit ResizeSetup(const ResizeCase& c, uint32_t seed)
      : pixels(RandomBytes(size_t{1} * c.src_width * c.src_height * c.channels, seed, 0, 99)),
        src{c.src_width, c.src_height, c.channels, pixels.data()},
        dst{c.dst_width, c.dst_height, c.channels, nullptr},
        row_bytes(size_t{1} * c.dst_width * c.channels) {}
  std::vector<uint8_t> pixels;
  ImageBuffer src, dst;
  size_t row_bytes;
};

std::string Describe(const ResizeCase& c) {
  return std::to_string(c.src_width) + "x" + std::to_string(c.src_height) + " -> " +
         std::to_string(c.dst_width) + "x" + std::to_string(c.dst_height) + " c" +
         std::to_string(c.channels);
}

TEST_P(AllocationFaults, ResizeBilinearReturns101AndWritesNothingAtEverySite) {
  for (const ResizeCase& c : kResizeCases) {
    SCOPED_TRACE(Describe(c));
    ResizeSetup setup(c, 1);
    const ImageBuffer& src = setup.src;
    ImageBuffer& dst = setup.dst;
    GuardedArray<uint8_t> out(setup.row_bytes * c.dst_height, kPoison);
    dst.data = out.data();
    const long sites = CountAllocations([&] { return ResizeBilinear(&src, &dst); });
    EXPECT_GE(sites, 1) << "the resize obtains scratch memory";
    for (AllocationFailure failure : kFailures) {
      for (long site = 0; site < sites; ++site) {
        GuardedArray<uint8_t> untouched(out.size(), kPoison);
        dst.data = untouched.data();
        ASSERT_EQ(CallFailingAt(site, failure, [&] { return ResizeBilinear(&src, &dst); }),
                  PIXELPREP_ERR_NO_MEMORY)
            << "site " << site;
        EXPECT_TRUE(untouched.Untouched()) << "site " << site;
      }
    }
  }
}

// Each row obtains and releases its own scratch, so a failure in row r
// leaves rows 0 .. r-1 written in full and the rest untouched, and failing
// the sites in turn reaches every row.
TEST_P(AllocationFaults, ResizeBilinearParallelKeepsTheRowsBeforeTheFailingOne) {
  for (const ResizeCase& c : kResizeCases) {
    SCOPED_TRACE(Describe(c));
    ResizeSetup setup(c, 2);
    const ImageBuffer& src = setup.src;
    ImageBuffer& dst = setup.dst;
    const size_t row_bytes = setup.row_bytes;
    GuardedArray<uint8_t> whole(row_bytes * c.dst_height, kPoison);
    dst.data = whole.data();
    const long sites = CountAllocations([&] { return ResizeBilinearParallel(&src, &dst); });
    EXPECT_GE(sites, c.dst_height) << "every row obtains its own scratch";
    for (AllocationFailure failure : kFailures) {
      int previous_rows = 0;
      std::vector<bool> row_failed(c.dst_height, false);
      for (long site = 0; site < sites; ++site) {
        GuardedArray<uint8_t> out(whole.size(), kPoison);
        dst.data = out.data();
        ASSERT_EQ(CallFailingAt(site, failure, [&] { return ResizeBilinearParallel(&src, &dst); }),
                  PIXELPREP_ERR_NO_MEMORY)
            << "site " << site;
        int rows = 0;
        while (rows < c.dst_height &&
               std::memcmp(out.data() + rows * row_bytes, whole.data() + rows * row_bytes,
                           row_bytes) == 0) {
          ++rows;
        }
        ASSERT_LT(rows, c.dst_height) << "site " << site << ": every row was written";
        for (size_t i = rows * row_bytes; i < out.size(); ++i) {
          ASSERT_EQ(out[i], kPoison) << "site " << site << ": byte " << i << " of a later row";
        }
        EXPECT_GE(rows, previous_rows) << "site " << site;
        previous_rows = rows;
        row_failed[rows] = true;
      }
      for (int r = 0; r < c.dst_height; ++r) EXPECT_TRUE(row_failed[r]) << "row " << r;
    }
  }
}

// Every combination of the modes, the layout and the channel order, with
// given statistics and statistics computed from the image.
std::vector<ExtractParams> EveryParamCombination() {
  std::vector<ExtractParams> all;
  for (int32_t mean_mode = StatNone; mean_mode <= StatImagePerChannel; ++mean_mode)
    for (int32_t std_mode = StatNone; std_mode <= StatImagePerChannel; ++std_mode)
      for (int32_t range_mode = RangeNone; range_mode <= RangePerChannel; ++range_mode)
        for (int32_t layout = LayoutPlanar; layout <= LayoutInterleaved; ++layout)
          for (uint8_t keep = 0; keep <= 1; ++keep)
            all.push_back({mean_mode,
                           {120.5f, 110.25f, 100.0f},
                           std_mode,
                           {60.0f, 55.5f, 50.0f},
                           range_mode,
                           keep,
                           layout});
  return all;
}

TEST_P(AllocationFaults, ExtractionReturns101AndLeavesTheOutputUntouchedAtEverySite) {
  constexpr int kWidth = 23, kHeight = 17;
  std::vector<uint8_t> pixels = RandomBytes(kWidth * kHeight * 3, 3);
  const ImageBuffer src{kWidth, kHeight, 3, pixels.data()};
  for (const ExtractParams& params : EveryParamCombination()) {
    SCOPED_TRACE(testing::Message()
                 << "modes " << params.meanMode << params.stdMode << params.rangeMode << " layout "
                 << params.layout << " keep " << int{params.keepChannelOrder});
    ExtractParams record = params;
    GuardedArray<float> out(3 * kWidth * kHeight, kPoison);
    const long color_sites =
        CountAllocations([&] { return ExtractRGB24AsColor(&src, out.data(), &record); });
    EXPECT_GE(color_sites, 1) << "the color tables are scratch memory";
    for (AllocationFailure failure : kFailures) {
      for (long site = 0; site < color_sites; ++site) {
        GuardedArray<float> untouched(out.size(), kPoison);
        ASSERT_EQ(
            CallFailingAt(site, failure,
                          [&] { return ExtractRGB24AsColor(&src, untouched.data(), &record); }),
            PIXELPREP_ERR_NO_MEMORY)
            << "site " << site;
        EXPECT_TRUE(untouched.Untouched()) << "site " << site;
        EXPECT_EQ(std::memcmp(&record, &params, sizeof record), 0);
      }
    }
    // The gray extraction has nothing to fail: its guarded part obtains no
    // memory.
    EXPECT_EQ(CountAllocations([&] { return ExtractRGB24AsGray(&src, out.data(), &record); }), 0);
  }
}

// Fill, crop, paste and the statistics use no scratch memory.
TEST_P(AllocationFaults, EntryPointsWithoutScratchAskForNone) {
  std::vector<uint8_t> large = RandomBytes(40 * 30 * 3, 4);
  std::vector<uint8_t> small(10 * 8 * 3);
  ImageBuffer large_image{40, 30, 3, large.data()};
  ImageBuffer small_image{10, 8, 3, small.data()};
  const ImageRect rect{5, 7, 10, 8};
  const uint8_t value[3] = {1, 2, 3};
  EXPECT_EQ(CountAllocations([&] { return CropRect(&large_image, &rect, &small_image); }), 0);
  EXPECT_EQ(CountAllocations([&] { return PasteRect(&small_image, &rect, &large_image); }), 0);
  EXPECT_EQ(CountAllocations([&] { return FillWithPadValue(&large_image, value); }), 0);
  EXPECT_EQ(CountAllocations([&] {
              float r[16];
              CalcMean(large.data(), 40 * 30, r[0], r[1], r[2], r[3]);
              CalcStd(large.data(), 40 * 30, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
              CalcMinMax(large.data(), 40 * 30, r[8], r[9], r[10], r[11], r[12], r[13], r[14],
                         r[15]);
              return PIXELPREP_OK;
            }),
            0);
}

PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(AllocationFaults);

}  // namespace
