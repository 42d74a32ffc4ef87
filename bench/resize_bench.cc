// Bilinear resize on the shapes hosts feed to models, against the literal
// model, the toolkits' bilinear scalers (when installed) and a memcpy of the
// output as the floor. Names: BM_Resize/<implementation>/<workload>.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "aligned_bytes.h"
#include "dispatch.h"
#include "pixelprep.h"
#include "reference/resize_model.h"
#include "resize/resize_coeffs.h"
#include "resize/resize_kernels.h"
#include "support/photo.h"

#ifdef PIXELPREP_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef PIXELPREP_HAVE_LIBYUV
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>
#include <libyuv/scale_rgb.h>
#endif

namespace {

using pixelprep::bench::AlignedBytes;
using pixelprep::test::PhotoContent;
using pixelprep::detail::Isa;

// Source width and height, output width and height, and channels. Name() gives, for instance,
// 1920x1080_to_640x640_c3, the last part of a benchmark's name.
struct Workload {
  int sw, sh, dw, dh, ch;
  std::string Name() const {
    return std::to_string(sw) + "x" + std::to_string(sh) + "_to_" +
           std::to_string(dw) + "x" + std::to_string(dh) + "_c" +
           std::to_string(ch);
  }
};

const Workload kWorkloads[] = {
    {1920, 1080, 640, 640, 3}, {1920, 1080, 224, 224, 3},
    {640, 480, 1280, 960, 3},  {512, 512, 512, 512, 3},
    {1920, 1080, 960, 540, 1}, {1280, 720, 640, 360, 4},
    {1920, 1080, 1280, 720, 3}, {640, 480, 1000, 700, 3},
};

// The images of one run, in aligned memory.
struct Images {
  explicit Images(const Workload& w)
      : src_bytes(static_cast<size_t>(w.sw) * w.sh * w.ch),
        dst_bytes(static_cast<size_t>(w.dw) * w.dh * w.ch),
        src_memory(src_bytes),
        dst_memory(dst_bytes),
        copy_memory(dst_bytes) {
    const std::vector<uint8_t> photo = PhotoContent(w.sw, w.sh, w.ch);
    std::memcpy(src_memory.data, photo.data(), src_bytes);
    // Written once, so that the floor copies from pages of its own: memory
    // never written may all map to one shared zero page, which reads from
    // the cache and made the floor up to a third faster than any real copy.
    std::memset(copy_memory.data, 0x5A, dst_bytes);
    src = {w.sw, w.sh, w.ch, src_memory.data};
    dst = {w.dw, w.dh, w.ch, dst_memory.data};
  }
  // The two sizes must stay declared ahead of the buffers: members are initialized in declaration
  // order, and the buffers are allocated from these sizes.
  size_t src_bytes, dst_bytes;
  AlignedBytes src_memory, dst_memory;
  AlignedBytes copy_memory;  // the memcpy floor's source, of the output's size
  ImageBuffer src, dst;
};

using Resizer = std::function<void(Images&)>;

// Allocation and photo generation happen before the loop and are not timed. Items are output
// pixels; bytes are source plus output, so 1920x1080 to 640x640 with three channels counts 6220800
// + 1228800 = 7449600 per iteration. The memcpy row is given the same count although it reads only
// an output-sized buffer, so its byte rate compares times rather than real traffic.
void Measure(benchmark::State& state, const Workload& w, const Resizer& run) {
  Images images(w);
  for (auto _ : state) {
    run(images);
    benchmark::DoNotOptimize(images.dst_memory.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w.dw * w.dh);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(images.src_bytes + images.dst_bytes));
}

// Our entry point with the kernels of one instruction set.
Resizer Ours(int (*entry)(const ImageBuffer*, ImageBuffer*), Isa isa) {
  // Forcing and resetting happen on each call, so their cost is inside the timing. The result of
  // forcing is not checked here; RegisterIsa has already asked CpuSupports.
  return [entry, isa](Images& m) {
    pixelprep::detail::ForceKernelsForTest(isa);
    entry(&m.src, &m.dst);
    pixelprep::detail::ResetKernelsForTest();
  };
}

void Register(const std::string& impl, const Workload& w, Resizer run) {
  // The closure holds copies of w and run, because the benchmark runs after the registering loop
  // and its locals are gone.
  benchmark::RegisterBenchmark(
      ("BM_Resize/" + impl + "/" + w.Name()).c_str(),
      [w, run](benchmark::State& state) { Measure(state, w, run); })
      ->Unit(benchmark::kMicrosecond);
}

void RegisterIsa(const std::string& impl, const Workload& w, Isa isa,
                 int (*entry)(const ImageBuffer*, ImageBuffer*)) {
  // An unsupported set gets no row at all, whereas KernelBench registers its row and reports an
  // error when run.
  if (!pixelprep::detail::CpuSupports(isa)) return;
  Register(impl, w, Ours(entry, isa));
}

#ifdef PIXELPREP_HAVE_OPENCV
Resizer OpenCv(int interpolation) {
  return [interpolation](Images& m) {
    // Single-threaded, whatever a thread pool may have been set to since.
    if (cv::getNumThreads() != 1) cv::setNumThreads(1);
    // Both Mats wrap the buffers of Images. As dst already has the size and type that cv::resize
    // produces, the result is written in place instead of into a new allocation.
    const cv::Mat src(m.src.height, m.src.width, CV_8UC(m.src.channels), m.src.data);
    cv::Mat dst(m.dst.height, m.dst.width, CV_8UC(m.dst.channels), m.dst.data);
    cv::resize(src, dst, cv::Size(m.dst.width, m.dst.height), 0, 0, interpolation);
  };
}
#endif

#ifdef PIXELPREP_HAVE_LIBYUV
// libyuv's bilinear scaler for this channel count, if it has one.
bool LibyuvFor(int channels, std::string* name, Resizer* run) {
  // Strides are in bytes and rows are packed, so each is channels x width: a 1280-pixel row of
  // four channels has a stride of 5120. For other channel counts the function returns false and
  // leaves name and run untouched.
  switch (channels) {
    case 1:
      *name = "libyuv_ScalePlane";
      *run = [](Images& m) {
        libyuv::ScalePlane(m.src.data, m.src.width, m.src.width, m.src.height,
                           m.dst.data, m.dst.width, m.dst.width, m.dst.height,
                           libyuv::kFilterBilinear);
      };
      return true;
    case 3:
      *name = "libyuv_RGBScale";
      *run = [](Images& m) {
        libyuv::RGBScale(m.src.data, 3 * m.src.width, m.src.width, m.src.height,
                         m.dst.data, 3 * m.dst.width, m.dst.width, m.dst.height,
                         libyuv::kFilterBilinear);
      };
      return true;
    case 4:
      *name = "libyuv_ARGBScale";
      *run = [](Images& m) {
        libyuv::ARGBScale(m.src.data, 4 * m.src.width, m.src.width, m.src.height,
                          m.dst.data, 4 * m.dst.width, m.dst.width, m.dst.height,
                          libyuv::kFilterBilinear);
      };
      return true;
  }
  return false;
}
#endif

// As with a macro, registration happens during static initialization; the value itself is not
// used.
const bool kRegistered = [] {
#ifdef PIXELPREP_HAVE_OPENCV
  cv::setNumThreads(1);
#endif
  for (const Workload& w : kWorkloads) {
    // The rows without a suffix use whichever set is active on this machine, so on a machine where
    // that is SSE2 they measure the same kernels as the _SSE2 rows.
    RegisterIsa("ResizeBilinear", w, pixelprep::detail::ActiveIsa(), ResizeBilinear);
    RegisterIsa("ResizeBilinearParallel", w, pixelprep::detail::ActiveIsa(),
                ResizeBilinearParallel);
    RegisterIsa("ResizeBilinear_SSE2", w, Isa::kSse2, ResizeBilinear);
    RegisterIsa("ResizeBilinearParallel_SSE2", w, Isa::kSse2, ResizeBilinearParallel);
    RegisterIsa("ResizeBilinear_Scalar", w, Isa::kScalar, ResizeBilinear);
    Register("Model", w, [](Images& m) {
      pixelprep::reference::ModelResizeBilinear(&m.src, &m.dst);
    });
#ifdef PIXELPREP_HAVE_OPENCV
    Register("OpenCV_INTER_LINEAR", w, OpenCv(cv::INTER_LINEAR));
    Register("OpenCV_INTER_LINEAR_EXACT", w, OpenCv(cv::INTER_LINEAR_EXACT));
#endif
#ifdef PIXELPREP_HAVE_LIBYUV
    std::string name;
    Resizer run;
    if (LibyuvFor(w.ch, &name, &run)) Register(name, w, run);
#endif
    Register("memcpy", w, [](Images& m) {
      std::memcpy(m.dst.data, m.copy_memory.data, m.dst_bytes);
    });
  }
  return true;
}();

}  // namespace

// The row kernels alone, one 1920-pixel three-channel row, per instruction
// set.
namespace {

// Times one kernel on one row: the vertical one blends two intermediate rows into bytes, the
// horizontal one turns source pixels into an intermediate row. The kernels are fetched directly
// for isa, so nothing is forced or reset.
void KernelBench(benchmark::State& state, Isa isa, bool vertical) {
  using namespace pixelprep::detail;
  if (!CpuSupports(isa)) {
    state.SkipWithError("processor lacks this instruction set");
    return;
  }
  const ResizeKernels& k = ResizeKernelsFor(isa);
  const int sw = 1920, dw = 1280, ch = 3;
  const std::vector<uint8_t> src = PhotoContent(sw, 1, ch);
  // Buffers hold 1280 x 3 = 3840 values per row, with one offset and two weights per output
  // column. The constant fills are input for the vertical kernel; the horizontal one overwrites
  // h0.
  std::vector<int32_t> offsets(dw), h0(dw * ch, 1000), h1(dw * ch, 2000);
  std::vector<int16_t> weights(2 * dw);
  std::vector<uint8_t> out(dw * ch);
  // Fills the offsets and weights for output columns 0 to 1280, at a ratio of 1920/1280 = 1.5. It
  // has to come before h3, which reads both, and stays outside the loop so that it is not timed.
  k.columns(ResizeScale(sw, dw), sw, ch, 0, dw, offsets.data(), weights.data());
  for (auto _ : state) {
    if (vertical) {
      // The two row weights add up to 2048; a changed pair should keep that sum.
      k.v(h0.data(), h1.data(), 700, 1348, dw * ch, out.data());
    } else {
      k.wide.h3(src.data(), sw * ch, offsets.data(), weights.data(), dw, ch, h0.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * dw);
}

void BM_ResizeRowV_SSE2(benchmark::State& s) { KernelBench(s, Isa::kSse2, true); }
void BM_ResizeRowV_AVX2(benchmark::State& s) { KernelBench(s, Isa::kAvx2, true); }
void BM_ResizeRowH3_SSE2(benchmark::State& s) { KernelBench(s, Isa::kSse2, false); }
// These names lack the slash after BM_Resize, so a filter on BM_Resize/ selects the whole-image
// rows without them.
BENCHMARK(BM_ResizeRowV_SSE2);
BENCHMARK(BM_ResizeRowV_AVX2);
BENCHMARK(BM_ResizeRowH3_SSE2);

}  // namespace
