// Small calls: each entry point on 7 to 4096 pixels against the literal
// model of the tests compiled -O1, the straightforward loop a host would
// otherwise write. Names: BM_Small/<call>/<pixels>/{pixelprep,literal}.
// Built as a program of its own (pixelprep_small_calls), since it links the
// models built at -O1 in place of the test kit's; bench/small_calls.py
// prints the table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pixelprep.h"
#include "reference/extract_model.h"
#include "reference/resize_model.h"
#include "reference/stats_model.h"
#include "support/random_bytes.h"

namespace {

constexpr float kMean[3] = {123.675f, 116.28f, 103.53f};
constexpr float kStd[3] = {58.395f, 57.12f, 57.375f};

// A random three-channel image of width x height and room for its floats.
struct Patch {
  Patch(int width, int height)
      : bytes(pixelprep::test::RandomBytes(3 * static_cast<size_t>(width) * height, 31)),
        floats(3 * static_cast<size_t>(width) * height),
        image{width, height, 3, bytes.data()} {}
  int pixels() const { return image.width * image.height; }
  std::vector<uint8_t> bytes;
  std::vector<float> floats;
  ImageBuffer image;
};

ExtractParams Params(int mean_mode, int std_mode, int range_mode) {
  ExtractParams p;
  std::memset(&p, 0, sizeof p);
  p.meanMode = mean_mode;
  p.stdMode = std_mode;
  p.rangeMode = range_mode;
  std::memcpy(p.mean, kMean, sizeof p.mean);
  std::memcpy(p.stdDev, kStd, sizeof p.stdDev);
  p.layout = LayoutPlanar;
  return p;
}

using Call = std::function<void(Patch&)>;

void Register(const std::string& call, int width, int height, const Call& ours,
              const Call& literal) {
  const std::string name =
      "BM_Small/" + call + "/" + std::to_string(width) + "x" + std::to_string(height) + "/";
  for (const auto& [impl, run] : {std::pair{"pixelprep", ours}, std::pair{"literal", literal}}) {
    benchmark::RegisterBenchmark((name + impl).c_str(), [=](benchmark::State& state) {
      Patch patch(width, height);
      for (auto _ : state) {
        run(patch);
        benchmark::DoNotOptimize(patch.floats.data());
        benchmark::ClobberMemory();
      }
    });
  }
}

void RegisterExtract(const std::string& call, int width, int height, const ExtractParams& p,
                     int (*ours)(const ImageBuffer*, float*, const ExtractParams*),
                     int (*model)(const ImageBuffer*, float*, const ExtractParams*)) {
  Register(
      call, width, height, [=](Patch& m) { ours(&m.image, m.floats.data(), &p); },
      [=](Patch& m) { model(&m.image, m.floats.data(), &p); });
}

const bool kRegistered = [] {
  using namespace pixelprep::reference;
  // The statistics on a row of pixels.
  for (const int n : {7, 64, 256, 1024, 2048, 4096, 8192, 16384}) {
    Register(
        "CalcMean", n, 1,
        [](Patch& m) {
          float r, g, b, gray;
          CalcMean(m.bytes.data(), m.pixels(), r, g, b, gray);
          benchmark::DoNotOptimize(gray);
        },
        [](Patch& m) { benchmark::DoNotOptimize(ModelMean(m.bytes.data(), m.pixels())); });
    Register(
        "CalcStd", n, 1,
        [](Patch& m) {
          float r, g, b, gray;
          CalcStd(m.bytes.data(), m.pixels(), kMean[0], kMean[1], kMean[2], 117.0f, r, g, b, gray);
          benchmark::DoNotOptimize(gray);
        },
        [](Patch& m) {
          benchmark::DoNotOptimize(
              ModelStd(m.bytes.data(), m.pixels(), kMean[0], kMean[1], kMean[2], 117.0f));
        });
    Register(
        "CalcMinMax", n, 1,
        [](Patch& m) {
          float e[8];
          CalcMinMax(m.bytes.data(), m.pixels(), e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7]);
          benchmark::DoNotOptimize(e);
        },
        [](Patch& m) { benchmark::DoNotOptimize(ModelMinMax(m.bytes.data(), m.pixels())); });
  }
  // Crops of detections and small patches.
  const int sides[][2] = {{7, 1}, {8, 8}, {16, 16}, {32, 32}, {64, 64}};
  for (const auto& s : sides) {
    RegisterExtract("ColorGiven", s[0], s[1], Params(StatGiven, StatGiven, RangeNone),
                    ExtractRGB24AsColor, ModelExtractColor);
    RegisterExtract("ColorPlain", s[0], s[1], Params(StatNone, StatNone, RangeNone),
                    ExtractRGB24AsColor, ModelExtractColor);
    RegisterExtract("ColorImageStats", s[0], s[1],
                    Params(StatImagePerChannel, StatImagePerChannel, RangePerChannel),
                    ExtractRGB24AsColor, ModelExtractColor);
    RegisterExtract("GrayGiven", s[0], s[1], Params(StatGiven, StatGiven, RangeNone),
                    ExtractRGB24AsGray, ModelExtractGray);
    // The patch halved on both axes into the start of the same bytes'
    // copy: a small resize.
    const int dw = std::max(1, s[0] / 2), dh = std::max(1, s[1] / 2);
    auto resize = [dw, dh](int (*entry)(const ImageBuffer*, ImageBuffer*)) {
      return [dw, dh, entry](Patch& m) {
        ImageBuffer dst{dw, dh, 3, reinterpret_cast<uint8_t*>(m.floats.data())};
        entry(&m.image, &dst);
      };
    };
    Register("ResizeBilinear", s[0], s[1], resize(ResizeBilinear), resize(ModelResizeBilinear));
  }
  return true;
}();

}  // namespace
