// Every entry point called from a caller whose floating-point environment is
// not the default one: directed rounding, flush-to-zero (with
// denormals-are-zero on x86-64: what a library built with -ffast-math
// switches on for the whole process), both together, every exception
// unmasked, and on aarch64 the default-NaN mode. Each call must give the bits
// it gives under the default environment (round to nearest, nothing flushed,
// every exception masked, NaNs carried) and hand the caller's control bits
// back unchanged. The cases include outputs that are subnormal, NaN, and
// sums whose rounding decides a bit.
#include "dispatch.h"

#if PIXELPREP_HAS_SSE2
#include <xmmintrin.h>
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "pixelprep.h"
#include "support/call_output.h"
#include "support/failing_allocator.h"
#include "support/float_bits.h"
#include "support/forced_isa.h"
#include "support/random_bytes.h"

namespace {

using pixelprep::test::RandomBytes;
using pixelprep::test::StatusAndBytes;

struct Environment {
  const char* name;
  uint64_t controls;
};

#if PIXELPREP_HAS_SSE2
// MXCSR: the exception flags (bits 0-5) are the only bits a call may change.
constexpr uint64_t kDefaultControls = 0x1F80;  // round to nearest, all masked
constexpr uint64_t kFlagBits = 0x003F;
constexpr uint64_t kRoundUp = 0x4000, kRoundDown = 0x2000, kRoundToZero = 0x6000;
constexpr uint64_t kFlushToZero = 0x8000 | 0x0040;  // with denormals-are-zero
constexpr uint64_t kExceptionMasks = 0x1F80;

uint64_t ReadControls() { return _mm_getcsr(); }
void WriteControls(uint64_t mxcsr) { _mm_setcsr(static_cast<uint32_t>(mxcsr)); }

const Environment kEnvironments[] = {
    {"round-up", kDefaultControls | kRoundUp},
    {"round-down", kDefaultControls | kRoundDown},
    {"round-toward-zero", kDefaultControls | kRoundToZero},
    {"FTZ+DAZ", kDefaultControls | kFlushToZero},
    {"round-up+FTZ+DAZ", kDefaultControls | kRoundUp | kFlushToZero},
    // A call must not trap where the default environment gives NaN or an
    // infinity, and must still give the same bits.
    {"every exception unmasked", kDefaultControls & ~kExceptionMasks},
};
#elif PIXELPREP_HAS_NEON
// FPCR holds controls alone (the flags are in FPSR): a call may change none.
constexpr uint64_t kDefaultControls = 0;  // round to nearest, no trap
constexpr uint64_t kFlagBits = 0;
constexpr uint64_t kRoundUp = 1u << 22, kRoundDown = 2u << 22, kRoundToZero = 3u << 22;
constexpr uint64_t kFlushToZero = 1u << 24, kDefaultNan = 1u << 25;
// Invalid operation, division by zero, overflow, underflow, inexact and
// input denormal; a processor without trapping keeps them clear.
constexpr uint64_t kTrapEnables = 0x9F00;

uint64_t ReadControls() {
  uint64_t fpcr;
  asm volatile("mrs %0, fpcr" : "=r"(fpcr));
  return fpcr;
}
void WriteControls(uint64_t fpcr) { asm volatile("msr fpcr, %0" : : "r"(fpcr)); }

const Environment kEnvironments[] = {
    {"round-up", kRoundUp},
    {"round-down", kRoundDown},
    {"round-toward-zero", kRoundToZero},
    {"FZ", kFlushToZero},
    {"round-up+FZ", kRoundUp | kFlushToZero},
    // Every NaN result would be 0x7FC00000.
    {"default NaN", kDefaultNan},
    {"every trap enabled", kTrapEnables},
};
#endif

// Runs library calls under one caller environment, with no test code of its
// own inside it, and counts the calls that did not give the caller's control
// bits back.
class CallerEnvironment {
 public:
  explicit CallerEnvironment(uint64_t controls) : controls_(controls) {}

  template <typename Call>
  auto operator()(Call call) {
    if constexpr (std::is_void_v<decltype(call())>) {
      Enter();
      call();
      Leave();
    } else {
      Enter();
      const auto result = call();
      Leave();
      return result;
    }
  }

  int changed_controls() const { return changed_controls_; }

 private:
  // The controls as the register took them: a processor may keep some
  // requested bits clear.
  void Enter() {
    WriteControls(controls_);
    entered_ = ReadControls();
  }
  void Leave() {
    const uint64_t after = ReadControls();
    WriteControls(kDefaultControls);
    if ((after & ~kFlagBits) != (entered_ & ~kFlagBits)) ++changed_controls_;
  }

  uint64_t controls_;
  uint64_t entered_ = 0;
  int changed_controls_ = 0;
};

// A call's status and output bytes, library calls made through env.
struct Call {
  std::string name;
  std::function<std::vector<uint8_t>(CallerEnvironment& env)> run;
};

// Inputs shared by the calls, made once under the default environment.
struct Inputs {
  static constexpr int kWidth = 29, kHeight = 13;  // vector blocks and tails
  std::vector<uint8_t> bgr = RandomBytes(kWidth * kHeight * 3, 5);
  // Bytes 0 to 3 only: divided by a huge deviation they give subnormals.
  std::vector<uint8_t> dark = RandomBytes(kWidth * kHeight * 3, 6, 0, 3);
  // 70,001 pixels of 255, 254, 253: the single-precision sums pass 2^24 and
  // their rounding decides the means' low bits.
  std::vector<uint8_t> bright;

  Inputs() {
    for (int i = 0; i < 70001; ++i) bright.insert(bright.end(), {255, 254, 253});
  }
  ImageBuffer Image(std::vector<uint8_t>& pixels) const {
    return {kWidth, kHeight, 3, pixels.data()};
  }
};

void AddRegionCalls(Inputs& in, std::vector<Call>* calls) {
  calls->push_back({"FillWithPadValue", [](CallerEnvironment& env) {
                      std::vector<uint8_t> pixels(7 * 5 * 4);
                      ImageBuffer image{7, 5, 4, pixels.data()};
                      const uint8_t value[4] = {1, 2, 3, 4};
                      const int status = env([&] { return FillWithPadValue(&image, value); });
                      return StatusAndBytes(status, pixels.data(), pixels.size());
                    }});
  calls->push_back({"CropRect", [&in](CallerEnvironment& env) {
                      std::vector<uint8_t> pixels(11 * 6 * 3);
                      const ImageBuffer large = in.Image(in.bgr);
                      ImageBuffer small{11, 6, 3, pixels.data()};
                      const ImageRect rect{5, 3, 11, 6};
                      const int status = env([&] { return CropRect(&large, &rect, &small); });
                      return StatusAndBytes(status, pixels.data(), pixels.size());
                    }});
  calls->push_back({"PasteRect", [&in](CallerEnvironment& env) {
                      std::vector<uint8_t> canvas(40 * 20 * 3, 114);
                      const ImageBuffer small = in.Image(in.bgr);
                      ImageBuffer large{40, 20, 3, canvas.data()};
                      const ImageRect rect{4, 2, Inputs::kWidth, Inputs::kHeight};
                      const int status = env([&] { return PasteRect(&small, &rect, &large); });
                      return StatusAndBytes(status, canvas.data(), canvas.size());
                    }});
}

// Shapes for every path of the resize: rule columns (up and down, rows
// blended vertically first or horizontally first), integer ratios, scale 1,
// sources one pixel wide or high, a row of fraction 1 (2 x 2 to 2 x 50),
// rows too wide for a column table, and the smallest call.
struct ResizeShape {
  int sw, sh, dw, dh, ch;
};
const ResizeShape kResizeShapes[] = {
    {37, 23, 61, 17, 3}, {61, 17, 37, 23, 3}, {29, 13, 7, 5, 1},     {16, 12, 8, 6, 3},
    {24, 9, 8, 3, 4},    {13, 11, 13, 11, 3}, {1, 9, 5, 4, 2},       {9, 1, 4, 5, 3},
    {2, 2, 2, 50, 1},    {3, 7, 1000, 3, 1},  {5, 3, 1048577, 1, 1}, {1, 1, 1, 1, 3},
    {640, 3, 224, 5, 3},
};

void AddResizeCalls(std::vector<Call>* calls) {
  for (const ResizeShape& s : kResizeShapes) {
    for (auto resize : {ResizeBilinear, ResizeBilinearParallel}) {
      char name[96];
      std::snprintf(name, sizeof name, "%s %dx%d to %dx%d c%d",
                    resize == ResizeBilinear ? "ResizeBilinear" : "ResizeBilinearParallel", s.sw,
                    s.sh, s.dw, s.dh, s.ch);
      calls->push_back({name, [s, resize](CallerEnvironment& env) {
                          std::vector<uint8_t> pixels =
                              RandomBytes(size_t{1} * s.sw * s.sh * s.ch, s.sw * 31 + s.dw);
                          std::vector<uint8_t> out(size_t{1} * s.dw * s.dh * s.ch);
                          const ImageBuffer src{s.sw, s.sh, s.ch, pixels.data()};
                          ImageBuffer dst{s.dw, s.dh, s.ch, out.data()};
                          const int status = env([&] { return resize(&src, &dst); });
                          return StatusAndBytes(status, out.data(), out.size());
                        }});
    }
  }
}

void AddStatisticsCalls(Inputs& in, std::vector<Call>* calls) {
  // Gray values of triples whose products and sums round differently under
  // other rounding, of subnormal inputs, and of sums that are subnormal.
  calls->push_back(
      {"PixelRGBToGray", [](CallerEnvironment& env) {
         std::vector<float> rgb = {255,    0,      0,       0,      255,   0,      0,
                                   0,      255,    255,     255,    255,   1e-40f, 2e-39f,
                                   3e-45f, 1e-38f, -1e-38f, 1e-39f, 3e38f, 3e38f,  3e38f};
         std::mt19937 rng(9);
         std::uniform_real_distribution<float> any(-300.0f, 300.0f);
         for (int i = 0; i < 3 * 64; ++i) rgb.push_back(any(rng));
         std::vector<float> out;
         for (size_t i = 0; i < rgb.size(); i += 3) {
           out.push_back(env([&] { return PixelRGBToGray(rgb[i], rgb[i + 1], rgb[i + 2]); }));
         }
         return StatusAndBytes(0, out.data(), out.size());
       }});
  struct Pixels {
    const char* name;
    const std::vector<uint8_t>* data;
    int count;
  };
  const Pixels images[] = {{"random", &in.bgr, Inputs::kWidth * Inputs::kHeight},
                           {"one pixel", &in.bgr, 1},
                           {"no pixel", &in.bgr, 0},
                           {"past 2^24", &in.bright, 70001}};
  for (const Pixels& p : images) {
    calls->push_back(
        {std::string("CalcMean, CalcStd, CalcMinMax of ") + p.name, [p](CallerEnvironment& env) {
           const unsigned char* data = p.data->data();
           float r[16];
           env([&] { CalcMean(data, p.count, r[0], r[1], r[2], r[3]); });
           env([&] { CalcStd(data, p.count, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]); });
           env([&] {
             CalcMinMax(data, p.count, r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15]);
           });
           return StatusAndBytes(0, r, 16);
         }});
  }
  // Deviations around centres that do not lie on the samples, subnormal ones
  // among them (a flushed centre gives a zero deviation).
  calls->push_back({"CalcStd around given centres", [&in](CallerEnvironment& env) {
                      const float centres[][4] = {{0.1f, 127.3f, 254.9f, 3e-41f},
                                                  {1e-40f, 2e-39f, 1e-45f, 5e-39f},
                                                  {-1e30f, 1e30f, 3e38f, 0.5f}};
                      std::vector<float> out;
                      for (const auto& c : centres) {
                        for (int count : {1, 7, Inputs::kWidth * Inputs::kHeight}) {
                          const std::vector<uint8_t>& data = count == 1 ? in.dark : in.bgr;
                          float r[4];
                          env([&] {
                            CalcStd(data.data(), count, c[0], c[1], c[2], c[3], r[0], r[1], r[2],
                                    r[3]);
                          });
                          out.insert(out.end(), r, r + 4);
                        }
                      }
                      return StatusAndBytes(0, out.data(), out.size());
                    }});
}

using Extract = int (*)(const ImageBuffer*, float*, const ExtractParams*);

Call ExtractCall(Inputs& in, const std::string& name, Extract extract, int planes,
                 std::vector<uint8_t>* pixels, const ExtractParams& params) {
  return {name, [&in, extract, planes, pixels, params](CallerEnvironment& env) {
            std::vector<float> out(size_t{1} * planes * Inputs::kWidth * Inputs::kHeight);
            const ImageBuffer src = in.Image(*pixels);
            const int status = env([&] { return extract(&src, out.data(), &params); });
            return StatusAndBytes(status, out.data(), out.size());
          }};
}

// Both extractions in every combination of modes (the color one in every
// layout and order), with given statistics off the samples' grid; and with a
// huge given deviation over dark pixels, whose values are subnormal.
void AddExtractionCalls(Inputs& in, std::vector<Call>* calls) {
  for (int mean = StatNone; mean <= StatImagePerChannel; ++mean) {
    for (int dev = StatNone; dev <= StatImagePerChannel; ++dev) {
      for (int range = RangeNone; range <= RangePerChannel; ++range) {
        for (int form = 0; form < 5; ++form) {
          const bool gray = form == 4;
          const ExtractParams params{mean,
                                     {101.3f, 97.7f, 120.1f},
                                     dev,
                                     {51.1f, 60.3f, 49.9f},
                                     range,
                                     static_cast<uint8_t>(form % 2),
                                     gray ? 0 : form / 2};
          const std::string name =
              std::string(gray ? "ExtractRGB24AsGray" : "ExtractRGB24AsColor") + " modes " +
              std::to_string(mean) + std::to_string(dev) + std::to_string(range) +
              (gray ? "" : ", form " + std::to_string(form));
          calls->push_back(ExtractCall(in, name, gray ? ExtractRGB24AsGray : ExtractRGB24AsColor,
                                       gray ? 1 : 3, &in.bgr, params));
        }
      }
    }
  }
  for (int range = RangeNone; range <= RangeGlobal; ++range) {
    const ExtractParams params{StatNone, {0, 0, 0}, StatGiven,        {3e38f, 3e38f, 3e38f},
                               range,    1,         LayoutInterleaved};
    const std::string suffix = " with subnormal values, range " + std::to_string(range);
    calls->push_back(
        ExtractCall(in, "ExtractRGB24AsGray" + suffix, ExtractRGB24AsGray, 1, &in.dark, params));
    calls->push_back(
        ExtractCall(in, "ExtractRGB24AsColor" + suffix, ExtractRGB24AsColor, 3, &in.dark, params));
  }
  // NaN results: a mean's NaN carried with its payload, and 0 / 0 where a
  // byte equals its mean and the deviation is 0 (the default-NaN mode would
  // make both one pattern).
  const ExtractParams nan_params{StatGiven,   {pixelprep::test::FromBits(0x7FC12345u), 7.0f, 3.0f},
                                 StatGiven,   {1.0f, 0.0f, 0.0f},
                                 RangeNone,   1,
                                 LayoutPlanar};
  calls->push_back(ExtractCall(in, "ExtractRGB24AsGray with NaN results", ExtractRGB24AsGray, 1,
                               &in.bgr, nan_params));
  calls->push_back(ExtractCall(in, "ExtractRGB24AsColor with NaN results", ExtractRGB24AsColor, 3,
                               &in.bgr, nan_params));
}

std::vector<Call> EveryCall(Inputs& in) {
  std::vector<Call> calls;
  AddRegionCalls(in, &calls);
  AddResizeCalls(&calls);
  AddStatisticsCalls(in, &calls);
  AddExtractionCalls(in, &calls);
  return calls;
}

class FpEnvironment : public pixelprep::test::ForcedIsaTest {};

TEST_P(FpEnvironment, EveryEntryPointGivesTheDefaultEnvironmentsBitsAndItsCallersControls) {
  ASSERT_EQ(ReadControls() & ~kFlagBits, kDefaultControls);
  Inputs inputs;
  const std::vector<Call> calls = EveryCall(inputs);
  CallerEnvironment default_environment(kDefaultControls);
  std::vector<std::vector<uint8_t>> want;
  for (const Call& call : calls) want.push_back(call.run(default_environment));
  ASSERT_EQ(default_environment.changed_controls(), 0);

  for (const Environment& e : kEnvironments) {
    SCOPED_TRACE(e.name);
    CallerEnvironment env(e.controls);
    int differing = 0;
    for (size_t c = 0; c < calls.size(); ++c) {
      if (calls[c].run(env) != want[c]) {
        ++differing;
        ADD_FAILURE() << calls[c].name << " gives other bits";
      }
    }
    EXPECT_EQ(differing, 0) << "of " << calls.size() << " calls";
    EXPECT_EQ(env.changed_controls(), 0) << "calls that changed the caller's control bits";
  }
}

// Every way out of an entry point gives the caller's controls back: each
// check's status, the early returns, and 101 (the first scratch allocation
// made to fail).
TEST(FpEnvironmentPaths, EveryStatusGivesTheCallersControlsBack) {
  std::vector<uint8_t> pixels = RandomBytes(6 * 5 * 3, 7);
  std::vector<uint8_t> out(4 * 3 * 3);
  std::vector<float> floats(3 * 6 * 5);
  const ImageBuffer src{6, 5, 3, pixels.data()};
  const ExtractParams good{StatImagePerChannel, {0, 0, 0}, StatImagePerChannel, {1, 1, 1},
                           RangeGlobal,         1,         LayoutPlanar};
  struct Case {
    const char* what;
    std::function<int()> call;
    int status;
    bool fail_allocation;
  };
  const auto resize_into = [&](auto resize, ImageBuffer source, ImageBuffer dst) {
    return [resize, source, dst]() mutable { return resize(&source, &dst); };
  };
  const auto extract_with = [&](auto extract, ImageBuffer source, ExtractParams params) {
    return [extract, source, params, &floats] { return extract(&source, floats.data(), &params); };
  };
  std::vector<Case> cases;
  for (auto resize : {ResizeBilinear, ResizeBilinearParallel}) {
    cases.push_back({"resize", resize_into(resize, src, {4, 3, 3, out.data()}), 0, false});
    cases.push_back({"resize, 101", resize_into(resize, src, {4, 3, 3, out.data()}), 101, true});
    cases.push_back({"resize, 102", resize_into(resize, src, {4, 3, 1, out.data()}), 102, false});
    cases.push_back({"resize, 103",
                     resize_into(resize, {0, 5, 3, pixels.data()}, {4, 3, 3, out.data()}), 103,
                     false});
    cases.push_back({"resize, no destination pixels",
                     resize_into(resize, src, {0, 3, 3, out.data()}), 0, false});
  }
  for (auto extract : {ExtractRGB24AsGray, ExtractRGB24AsColor}) {
    ExtractParams bad = good;
    cases.push_back({"extraction", extract_with(extract, src, good), 0, false});
    cases.push_back(
        {"extraction, 102", extract_with(extract, {6, 5, 4, pixels.data()}, good), 102, false});
    bad.meanMode = 4;
    cases.push_back({"extraction, 103", extract_with(extract, src, bad), 103, false});
    bad = good;
    bad.layout = 2;
    cases.push_back({"extraction, 106", extract_with(extract, src, bad), 106, false});
    cases.push_back(
        {"extraction, no pixels", extract_with(extract, {0, 5, 3, pixels.data()}, good), 0, false});
  }
  cases.push_back(
      {"color extraction, 101", extract_with(ExtractRGB24AsColor, src, good), 101, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallerEnvironment env(kDefaultControls | kRoundUp | kFlushToZero);
    int status;
    {
      pixelprep::test::FailingAllocatorScope failing(c.fail_allocation ? 0 : -1);
      status = env(std::cref(c.call));
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(env.changed_controls(), 0);
  }
}

// The subnormal cases above are only worth having if the default environment
// really gives subnormals there.
TEST(FpEnvironmentCases, TheHugeDeviationGivesSubnormalValues) {
  std::vector<uint8_t> dark = RandomBytes(29 * 13 * 3, 6, 0, 3);
  const ImageBuffer src{29, 13, 3, dark.data()};
  const ExtractParams params{StatNone,  {0, 0, 0}, StatGiven,        {3e38f, 3e38f, 3e38f},
                             RangeNone, 1,         LayoutInterleaved};
  std::vector<float> out(29 * 13);
  ASSERT_EQ(ExtractRGB24AsGray(&src, out.data(), &params), PIXELPREP_OK);
  int subnormal = 0;
  for (float v : out) subnormal += std::fpclassify(v) == FP_SUBNORMAL;
  EXPECT_GT(subnormal, 100);
}

PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(FpEnvironment);

}  // namespace
