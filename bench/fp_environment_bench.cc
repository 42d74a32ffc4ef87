// The smallest calls of the entry points that compute in floating point,
// where the cost of setting up the default floating-point environment shows
// most: from a caller at the default environment (the register is only read)
// and from one with flush-to-zero and denormals-are-zero (the register is
// written at entry and again at exit).
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cstdint>

#include "pixelprep.h"

namespace {

constexpr uint32_t kDefaultMxcsr = 0x1F80;
constexpr uint32_t kFlushToZeroDenormalsAreZero = kDefaultMxcsr | 0x8040;

// Runs body under the caller environment mxcsr, restoring the default after.
template <typename Body>
void UnderMxcsr(benchmark::State& state, uint32_t mxcsr, Body body) {
  _mm_setcsr(mxcsr);
  for (auto _ : state) body();
  _mm_setcsr(kDefaultMxcsr);
  state.SetItemsProcessed(state.iterations());
}

void Gray(benchmark::State& state, uint32_t mxcsr) {
  float r = 255, g = 128, b = 7;
  UnderMxcsr(state, mxcsr, [&] {
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(PixelRGBToGray(r, g, b));
  });
}

void ResizeOnePixel(benchmark::State& state, uint32_t mxcsr) {
  uint8_t in[3] = {10, 20, 30}, out[3];
  const ImageBuffer src{1, 1, 3, in};
  ImageBuffer dst{1, 1, 3, out};
  UnderMxcsr(state, mxcsr, [&] {
    benchmark::DoNotOptimize(ResizeBilinear(&src, &dst));
    benchmark::ClobberMemory();
  });
}

void MeanOfOnePixel(benchmark::State& state, uint32_t mxcsr) {
  const unsigned char pixel[3] = {10, 20, 30};
  float r, g, b, gray;
  UnderMxcsr(state, mxcsr, [&] {
    CalcMean(pixel, 1, r, g, b, gray);
    benchmark::DoNotOptimize(gray);
  });
}

// A gray extraction of 7 pixels, every statistic computed from the image:
// the entry point's own guard and those of the statistics it calls.
void GrayExtractionOfSevenPixels(benchmark::State& state, uint32_t mxcsr) {
  uint8_t pixels[7 * 3];
  for (int i = 0; i < 7 * 3; ++i) pixels[i] = static_cast<uint8_t>(37 * i);
  float out[7];
  const ImageBuffer src{7, 1, 3, pixels};
  const ExtractParams params{StatImagePerChannel, {0, 0, 0}, StatImagePerChannel, {1, 1, 1},
                             RangeGlobal,         1,         LayoutPlanar};
  UnderMxcsr(state, mxcsr, [&] {
    benchmark::DoNotOptimize(ExtractRGB24AsGray(&src, out, &params));
    benchmark::ClobberMemory();
  });
}

BENCHMARK_CAPTURE(Gray, default, kDefaultMxcsr);
BENCHMARK_CAPTURE(Gray, ftz_daz, kFlushToZeroDenormalsAreZero);
BENCHMARK_CAPTURE(ResizeOnePixel, default, kDefaultMxcsr);
BENCHMARK_CAPTURE(ResizeOnePixel, ftz_daz, kFlushToZeroDenormalsAreZero);
BENCHMARK_CAPTURE(MeanOfOnePixel, default, kDefaultMxcsr);
BENCHMARK_CAPTURE(MeanOfOnePixel, ftz_daz, kFlushToZeroDenormalsAreZero);
BENCHMARK_CAPTURE(GrayExtractionOfSevenPixels, default, kDefaultMxcsr);
BENCHMARK_CAPTURE(GrayExtractionOfSevenPixels, ftz_daz, kFlushToZeroDenormalsAreZero);

}  // namespace
