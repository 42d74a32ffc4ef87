// Bilinear resize on the shapes hosts feed to models, against the literal
// model, the toolkits' bilinear scalers (when installed) and a memcpy of the
// output as the floor. Names: BM_Resize/<implementation>/<workload>.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "dispatch.h"
#include "pixelprep.h"
#include "reference/resize_model.h"
#include "resize/resize_coeffs.h"
#include "resize/resize_kernels.h"
#include "resize_peers.h"
#include "support/photo.h"

namespace {

using pixelprep::bench::Images;
using pixelprep::bench::Ours;
using pixelprep::bench::Resizer;
using pixelprep::bench::Workload;
using pixelprep::detail::Isa;
using pixelprep::test::PhotoContent;

// Source width and height, destination width and height, channels. The shapes cover exact 2:1 and
// 3:2 reductions, a 2x upscale, an unchanged size, and ratios that differ by axis: 640 to 1000 is
// 1.5625, 480 to 700 about 1.458.
const Workload kWorkloads[] = {
    {1920, 1080, 640, 640, 3},  {1920, 1080, 224, 224, 3}, {640, 480, 1280, 960, 3},
    {512, 512, 512, 512, 3},    {1920, 1080, 960, 540, 1}, {1280, 720, 640, 360, 4},
    {1920, 1080, 1280, 720, 3}, {640, 480, 1000, 700, 3},
};

void Register(const std::string& impl, const Workload& w, Resizer run) {
  pixelprep::bench::Register("BM_Resize", impl, w, std::move(run));
}

void RegisterIsa(const std::string& impl, const Workload& w, Isa isa,
                 int (*entry)(const ImageBuffer*, ImageBuffer*)) {
  // Ours ignores whether forcing the kernels succeeded, so an unsupported set must be dropped
  // here; its row is then absent from the output rather than reported as skipped.
  if (!pixelprep::detail::CpuSupports(isa)) return;
  Register(impl, w, Ours(entry, isa));
}

// Runs during static initialisation, before any benchmark forces a kernel set, so ActiveIsa gives
// the default choice, which the rows without a suffix then pin.
const bool kRegistered = [] {
#ifdef PIXELPREP_HAVE_OPENCV
  cv::setNumThreads(1);
#endif
  for (const Workload& w : kWorkloads) {
    RegisterIsa("ResizeBilinear", w, pixelprep::detail::ActiveIsa(), ResizeBilinear);
    RegisterIsa("ResizeBilinearParallel", w, pixelprep::detail::ActiveIsa(),
                ResizeBilinearParallel);
    RegisterIsa("ResizeBilinear_SSE2", w, Isa::kSse2, ResizeBilinear);
    RegisterIsa("ResizeBilinearParallel_SSE2", w, Isa::kSse2, ResizeBilinearParallel);
    RegisterIsa("ResizeBilinear_Scalar", w, Isa::kScalar, ResizeBilinear);
    Register("Model", w,
             [](Images& m) { pixelprep::reference::ModelResizeBilinear(&m.src, &m.dst); });
#ifdef PIXELPREP_HAVE_OPENCV
    Register("OpenCV_INTER_LINEAR", w, pixelprep::bench::OpenCv(cv::INTER_LINEAR));
    Register("OpenCV_INTER_LINEAR_EXACT", w, pixelprep::bench::OpenCv(cv::INTER_LINEAR_EXACT));
#endif
#ifdef PIXELPREP_HAVE_LIBYUV
    // Both are filled only when LibyuvFor returns true, which it does for 1, 3 and 4 channels.
    std::string name;
    Resizer run;
    if (pixelprep::bench::LibyuvFor(w.ch, &name, &run)) Register(name, w, run);
#endif
    Register("memcpy", w,
             [](Images& m) { std::memcpy(m.dst.data, m.copy_memory.data, m.dst_bytes); });
  }
  return true;
}();

}  // namespace

// The row kernels alone, one 1920-pixel three-channel row, per instruction
// set.
namespace {

// Calls the kernels straight from the set's table, so nothing is forced and nothing needs
// resetting.
void KernelBench(benchmark::State& state, Isa isa, bool vertical) {
  using namespace pixelprep::detail;
  if (!CpuSupports(isa)) {
    state.SkipWithError("processor lacks this instruction set");
    return;
  }
  const ResizeKernels& k = ResizeKernelsFor(isa);
  const int sw = 1920, dw = 1280, ch = 3;
  const std::vector<uint8_t> src = PhotoContent(sw, 1, ch);
  // The vertical kernel reads h0 and h1 as two finished rows of 3840 values; the horizontal run
  // overwrites h0 as its output.
  std::vector<int32_t> offsets(dw), h0(dw * ch, 1000), h1(dw * ch, 2000);
  std::vector<int16_t> weights(2 * dw);
  std::vector<uint8_t> out(dw * ch);
  // Offsets and a pair of weights per destination column are computed once, outside the timing;
  // only the horizontal run uses them.
  k.columns(ResizeScale(sw, dw), sw, ch, 0, dw, offsets.data(), weights.data());
  for (auto _ : state) {
    if (vertical) {
      // The two row weights sum to 2048.
      k.v(h0.data(), h1.data(), 700, 1348, dw * ch, out.data());
    } else {
      k.wide.h3(src.data(), sw * ch, offsets.data(), weights.data(), dw, ch, h0.data());
    }
    benchmark::ClobberMemory();
  }
  // Items are destination pixels, 1280 per iteration, in both directions.
  state.SetItemsProcessed(state.iterations() * dw);
}

void BM_ResizeRowV_SSE2(benchmark::State& s) { KernelBench(s, Isa::kSse2, true); }
void BM_ResizeRowV_AVX2(benchmark::State& s) { KernelBench(s, Isa::kAvx2, true); }
void BM_ResizeRowH3_SSE2(benchmark::State& s) { KernelBench(s, Isa::kSse2, false); }
BENCHMARK(BM_ResizeRowV_SSE2);
BENCHMARK(BM_ResizeRowV_AVX2);
BENCHMARK(BM_ResizeRowH3_SSE2);

}  // namespace
