#include <cstring>

#include <benchmark/benchmark.h>

#include "aligned_bytes.h"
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

void BM_Fill_Memset_1920x1080_c3(benchmark::State& state) {
  AlignedBytes canvas(1920 * 1080 * 3);
  for (auto _ : state) {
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
