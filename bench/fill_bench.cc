/*
 * Times filling a 1920 x 1080 image with one padding colour: by the library's default kernels, by
 * each forced kernel set for three and four channels, and by memset and, when built in, OpenCV's
 * setTo. The benchmarks register before main, through the BENCHMARK macros or the lambda behind
 * kFillRegistered. FillWithPadValue takes no kernel argument, so a forced set outlives the call
 * that chose it and has to be reset before another benchmark runs.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "aligned_bytes.h"
#include "dispatch.h"
#include "pixelprep.h"

#ifdef PIXELPREP_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using pixelprep::bench::AlignedBytes;

void BM_Fill_1920x1080_c3(benchmark::State& state) {
  AlignedBytes canvas(1920 * 1080 * 3);
  ImageBuffer image{1920, 1080, 3, canvas.data};
  const uint8_t value[3] = {114, 114, 114};
  for (auto _ : state) {
    FillWithPadValue(&image, value);
    benchmark::DoNotOptimize(canvas.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
  state.SetBytesProcessed(state.iterations() * canvas.size);
}
BENCHMARK(BM_Fill_1920x1080_c3);

// The same fill under each kernel set; the scalar set's row is the block
// copy that every set used before the vector rows.
void FillWithIsa(benchmark::State& state, pixelprep::detail::Isa isa, int channels) {
  // Leaving here keeps other kernels from being timed under this set's name.
  if (!pixelprep::detail::ForceKernelsForTest(isa)) {
    state.SkipWithError("CPU lacks this instruction set");
    return;
  }
  AlignedBytes canvas(size_t{1920} * 1080 * channels);
  ImageBuffer image{1920, 1080, channels, canvas.data};
  // The fill receives a bare pointer without a length, so four values serve both channel counts;
  // the last is spare for three channels.
  const uint8_t value[4] = {114, 114, 114, 255};
  for (auto _ : state) {
    FillWithPadValue(&image, value);
    benchmark::DoNotOptimize(canvas.data);
    benchmark::ClobberMemory();
  }
  pixelprep::detail::ResetKernelsForTest();
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
  state.SetBytesProcessed(state.iterations() * canvas.size);
}

// The constant exists for its initialiser's side effect: six registrations, such as
// BM_Fill/SSE2/1920x1080_c3.
const int kFillRegistered = [] {
  using pixelprep::detail::Isa;
  const struct {
    Isa isa;
    const char* name;
  } sets[] = {{Isa::kScalar, "Scalar"}, {Isa::kSse2, "SSE2"}, {Isa::kAvx2, "AVX2"}};
  for (const auto& set : sets) {
    for (const int channels : {3, 4}) {
      const std::string name =
          std::string("BM_Fill/") + set.name + "/1920x1080_c" + std::to_string(channels);
      benchmark::RegisterBenchmark(name.c_str(), FillWithIsa, set.isa, channels);
    }
  }
  return 0;
}();

void BM_Fill_Memset_1920x1080_c3(benchmark::State& state) {
  AlignedBytes canvas(1920 * 1080 * 3);
  for (auto _ : state) {
    // One memset can match the fill only because all three pad values are 114.
    std::memset(canvas.data, 114, canvas.size);
    benchmark::DoNotOptimize(canvas.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
  state.SetBytesProcessed(state.iterations() * canvas.size);
}
BENCHMARK(BM_Fill_Memset_1920x1080_c3);

#ifdef PIXELPREP_HAVE_OPENCV
void BM_Fill_OpenCV_SetTo_1920x1080_c3(benchmark::State& state) {
  AlignedBytes canvas(1920 * 1080 * 3);
  // The Mat borrows the canvas, rows before columns, so setTo writes in place.
  cv::Mat image(1080, 1920, CV_8UC3, canvas.data);
  const cv::Scalar value(114, 114, 114);
  for (auto _ : state) {
    image.setTo(value);
    benchmark::DoNotOptimize(canvas.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
  state.SetBytesProcessed(state.iterations() * canvas.size);
}
BENCHMARK(BM_Fill_OpenCV_SetTo_1920x1080_c3);
#endif  // PIXELPREP_HAVE_OPENCV

}  // namespace
