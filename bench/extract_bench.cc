// Float extraction of a 640x640 photo: the library on each kernel set, the
// OpenCV calls a host would otherwise make, and the memory floors.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <cstring>
#include <vector>

#include "aligned_bytes.h"
#include "dispatch.h"
#include "pixelprep.h"
#include "support/photo.h"

#ifdef PIXELPREP_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using pixelprep::bench::AlignedBytes;
using pixelprep::detail::ForceKernelsForTest;
using pixelprep::detail::Isa;
using pixelprep::detail::ResetKernelsForTest;
using pixelprep::test::PhotoContent;

constexpr int kSide = 640;
constexpr int kPixels = kSide * kSide;

// The usual ImageNet statistics, red, green, blue.
constexpr float kMean[3] = {123.675f, 116.28f, 103.53f};
constexpr float kStd[3] = {58.395f, 57.12f, 57.375f};

struct Buffers {
  explicit Buffers(int values_per_pixel)
      : src(3 * kPixels), out(sizeof(float) * values_per_pixel * kPixels) {
    const std::vector<uint8_t> photo = PhotoContent(kSide, kSide, 3);
    std::memcpy(src.data, photo.data(), photo.size());
  }
  float* floats() { return reinterpret_cast<float*>(out.data); }
  AlignedBytes src;
  AlignedBytes out;
};

void SetThroughput(benchmark::State& state, int values_per_pixel) {
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.SetBytesProcessed(state.iterations() * kPixels * (3 + sizeof(float) * values_per_pixel));
}

ExtractParams ColorParams(bool from_image) {
  ExtractParams p;
  std::memset(&p, 0, sizeof p);
  p.meanMode = from_image ? StatImagePerChannel : StatGiven;
  p.stdMode = from_image ? StatImagePerChannel : StatGiven;
  p.rangeMode = from_image ? RangePerChannel : RangeNone;
  std::memcpy(p.mean, kMean, sizeof p.mean);
  std::memcpy(p.stdDev, kStd, sizeof p.stdDev);
  p.keepChannelOrder = 0;  // red, green, blue planes, as models take them
  p.layout = LayoutPlanar;
  return p;
}

// Runs extract with the kernels of isa forced, so that the sets can be
// compared in one run.
void RunExtraction(benchmark::State& state, Isa isa, int values_per_pixel,
                   int (*extract)(const ImageBuffer*, float*, const ExtractParams*),
                   const ExtractParams& params) {
  if (!ForceKernelsForTest(isa)) {
    state.SkipWithError("instruction set not supported");
    return;
  }
  Buffers b(values_per_pixel);
  const ImageBuffer image{kSide, kSide, 3, b.src.data};
  for (auto _ : state) {
    benchmark::DoNotOptimize(extract(&image, b.floats(), &params));
    benchmark::ClobberMemory();
  }
  ResetKernelsForTest();
  SetThroughput(state, values_per_pixel);
}

void BM_ExtractColor_PlanarGivenStats(benchmark::State& state, Isa isa) {
  RunExtraction(state, isa, 3, ExtractRGB24AsColor, ColorParams(false));
}

// Division by 255 alone, as models that want values in [0, 1] ask.
void BM_ExtractColor_PlanarDivide255(benchmark::State& state, Isa isa) {
  ExtractParams p = ColorParams(false);
  p.meanMode = StatNone;
  for (float& d : p.stdDev) d = 255.0f;
  RunExtraction(state, isa, 3, ExtractRGB24AsColor, p);
}

// Each channel scaled onto [0, 1] by its own extremes: two subtractions and
// a division per value, after the extremes pass.
void BM_ExtractColor_PlanarChannelRange(benchmark::State& state, Isa isa) {
  ExtractParams p = ColorParams(false);
  p.meanMode = StatNone;
  p.stdMode = StatNone;
  p.rangeMode = RangePerChannel;
  RunExtraction(state, isa, 3, ExtractRGB24AsColor, p);
}

void BM_ExtractColor_InterleavedGivenStats(benchmark::State& state, Isa isa) {
  ExtractParams p = ColorParams(false);
  p.layout = LayoutInterleaved;
  p.keepChannelOrder = 1;
  RunExtraction(state, isa, 3, ExtractRGB24AsColor, p);
}

void BM_ExtractColor_InterleavedReversedGivenStats(benchmark::State& state, Isa isa) {
  ExtractParams p = ColorParams(false);
  p.layout = LayoutInterleaved;
  p.keepChannelOrder = 0;
  RunExtraction(state, isa, 3, ExtractRGB24AsColor, p);
}

void BM_ExtractColor_PlanarImageStats(benchmark::State& state, Isa isa) {
  RunExtraction(state, isa, 3, ExtractRGB24AsColor, ColorParams(true));
}

// The gray value shifted and divided by the gray values of the given triples.
void BM_ExtractGray_GivenStats(benchmark::State& state, Isa isa) {
  RunExtraction(state, isa, 1, ExtractRGB24AsGray, ColorParams(false));
}

// The plain gray value: no division, which shows what the division costs.
void BM_ExtractGray_NoNormalisation(benchmark::State& state, Isa isa) {
  ExtractParams p = ColorParams(false);
  p.meanMode = StatNone;
  p.stdMode = StatNone;
  RunExtraction(state, isa, 1, ExtractRGB24AsGray, p);
}

#define PIXELPREP_BENCH_EVERY_ISA(fn)                                         \
  BENCHMARK_CAPTURE(fn, Scalar, Isa::kScalar)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(fn, SSE2, Isa::kSse2)->Unit(benchmark::kMicrosecond);     \
  BENCHMARK_CAPTURE(fn, AVX2, Isa::kAvx2)->Unit(benchmark::kMicrosecond)

PIXELPREP_BENCH_EVERY_ISA(BM_ExtractColor_PlanarGivenStats);
PIXELPREP_BENCH_EVERY_ISA(BM_ExtractColor_PlanarDivide255);
PIXELPREP_BENCH_EVERY_ISA(BM_ExtractColor_PlanarChannelRange);
PIXELPREP_BENCH_EVERY_ISA(BM_ExtractColor_InterleavedGivenStats);
PIXELPREP_BENCH_EVERY_ISA(BM_ExtractColor_InterleavedReversedGivenStats);
PIXELPREP_BENCH_EVERY_ISA(BM_ExtractColor_PlanarImageStats);
PIXELPREP_BENCH_EVERY_ISA(BM_ExtractGray_GivenStats);
PIXELPREP_BENCH_EVERY_ISA(BM_ExtractGray_NoNormalisation);

// Floors: writing the 3N floats alone, reading the 3N bytes alone, and the
// cheapest pass that does both (each byte widened to a float).
void BM_ExtractFloor_Write3NFloats(benchmark::State& state) {
  Buffers b(3);
  for (auto _ : state) {
    std::memset(b.out.data, 0, b.out.size);
    benchmark::ClobberMemory();
  }
  SetThroughput(state, 3);
}
BENCHMARK(BM_ExtractFloor_Write3NFloats)->Unit(benchmark::kMicrosecond);

void BM_ExtractFloor_Read3NBytes(benchmark::State& state) {
  Buffers b(3);
  for (auto _ : state) {
    __m128i sum = _mm_setzero_si128();
    for (size_t i = 0; i + 16 <= b.src.size; i += 16) {
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(b.src.data + i));
      sum = _mm_add_epi64(sum, _mm_sad_epu8(v, _mm_setzero_si128()));
    }
    benchmark::DoNotOptimize(sum);
  }
  SetThroughput(state, 3);
}
BENCHMARK(BM_ExtractFloor_Read3NBytes)->Unit(benchmark::kMicrosecond);

void BM_ExtractFloor_Widen3NBytesTo3NFloats(benchmark::State& state) {
  Buffers b(3);
  float* out = b.floats();
  for (auto _ : state) {
    const __m128i zero = _mm_setzero_si128();
    for (size_t i = 0; i + 16 <= b.src.size; i += 16) {
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(b.src.data + i));
      const __m128i lo = _mm_unpacklo_epi8(v, zero);
      const __m128i hi = _mm_unpackhi_epi8(v, zero);
      _mm_store_ps(out + i, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)));
      _mm_store_ps(out + i + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)));
      _mm_store_ps(out + i + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)));
      _mm_store_ps(out + i + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)));
    }
    benchmark::ClobberMemory();
  }
  SetThroughput(state, 3);
}
BENCHMARK(BM_ExtractFloor_Widen3NBytesTo3NFloats)->Unit(benchmark::kMicrosecond);

// The same with AVX2 (eight bytes widened per 32-byte store), the floor the
// AVX2 rows are held to.
[[gnu::target("avx2")]] void Widen3NBytesTo3NFloatsAvx2(const uint8_t* src, size_t size,
                                                        float* out) {
  for (size_t i = 0; i + 8 <= size; i += 8) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
    _mm256_store_ps(out + i, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(v)));
  }
}

void BM_ExtractFloor_Widen3NBytesTo3NFloatsAvx2(benchmark::State& state) {
  if (!pixelprep::detail::CpuSupports(Isa::kAvx2)) {
    state.SkipWithError("instruction set not supported");
    return;
  }
  Buffers b(3);
  for (auto _ : state) {
    Widen3NBytesTo3NFloatsAvx2(b.src.data, b.src.size, b.floats());
    benchmark::ClobberMemory();
  }
  SetThroughput(state, 3);
}
BENCHMARK(BM_ExtractFloor_Widen3NBytesTo3NFloatsAvx2)->Unit(benchmark::kMicrosecond);

// The gray floor: 3N bytes read, N floats written (the first byte of each
// pixel widened, so that every byte is loaded and every float stored).
void BM_ExtractFloor_Read3NBytesWriteNFloats(benchmark::State& state) {
  Buffers b(1);
  float* out = b.floats();
  for (auto _ : state) {
    const __m128i zero = _mm_setzero_si128();
    for (size_t i = 0; i + 48 <= b.src.size; i += 48) {
      const uint8_t* s = b.src.data + i;
      const __m128i v =
          _mm_or_si128(_mm_or_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(s)),
                                    _mm_load_si128(reinterpret_cast<const __m128i*>(s + 16))),
                       _mm_load_si128(reinterpret_cast<const __m128i*>(s + 32)));
      const __m128i lo = _mm_unpacklo_epi8(v, zero);
      const __m128i hi = _mm_unpackhi_epi8(v, zero);
      float* d = out + i / 3;
      _mm_store_ps(d, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)));
      _mm_store_ps(d + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)));
      _mm_store_ps(d + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)));
      _mm_store_ps(d + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)));
    }
    benchmark::ClobberMemory();
  }
  SetThroughput(state, 1);
}
BENCHMARK(BM_ExtractFloor_Read3NBytesWriteNFloats)->Unit(benchmark::kMicrosecond);

#ifdef PIXELPREP_HAVE_OPENCV

// Peer: blobFromImage with the mean per channel and one scale for all
// (OpenCV 4.6 has no per-channel scale), red-green-blue planes.
void BM_ExtractColorPeer_OpenCvBlobFromImage(benchmark::State& state) {
  cv::setNumThreads(1);
  Buffers b(3);
  const cv::Mat image(kSide, kSide, CV_8UC3, b.src.data);
  cv::Mat blob;
  for (auto _ : state) {
    cv::dnn::blobFromImage(image, blob, 1.0 / 57.5, cv::Size(),
                           cv::Scalar(kMean[0], kMean[1], kMean[2]), true, false, CV_32F);
    benchmark::DoNotOptimize(blob.data);
  }
  SetThroughput(state, 3);
}
BENCHMARK(BM_ExtractColorPeer_OpenCvBlobFromImage)->Unit(benchmark::kMicrosecond);

// Peer: split into planes, then one convertTo per plane with that channel's
// scale and offset, written straight into the red, green, blue planes.
void SplitAndConvert(const cv::Mat& image, float* out, const double mean[3],
                     const double std_dev[3], std::vector<cv::Mat>& planes) {
  cv::split(image, planes);
  for (int c = 0; c < 3; ++c) {  // c: red, green, blue
    cv::Mat plane(kSide, kSide, CV_32F, out + c * kPixels);
    planes[2 - c].convertTo(plane, CV_32F, 1.0 / std_dev[c], -mean[c] / std_dev[c]);
  }
}

// Peer with the given statistics.
void BM_ExtractColorPeer_OpenCvSplitConvertTo(benchmark::State& state, const double* mean,
                                              const double* std_dev) {
  cv::setNumThreads(1);
  Buffers b(3);
  const cv::Mat image(kSide, kSide, CV_8UC3, b.src.data);
  std::vector<cv::Mat> planes;
  for (auto _ : state) {
    SplitAndConvert(image, b.floats(), mean, std_dev, planes);
    benchmark::ClobberMemory();
  }
  SetThroughput(state, 3);
}
constexpr double kPeerMean[3] = {kMean[0], kMean[1], kMean[2]};
constexpr double kPeerStd[3] = {kStd[0], kStd[1], kStd[2]};
constexpr double kNoMean[3] = {0, 0, 0};
constexpr double k255[3] = {255, 255, 255};
BENCHMARK_CAPTURE(BM_ExtractColorPeer_OpenCvSplitConvertTo, GivenStats, kPeerMean, kPeerStd)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExtractColorPeer_OpenCvSplitConvertTo, Divide255, kNoMean, k255)
    ->Unit(benchmark::kMicrosecond);

// Peer of the per-channel range: split, each plane's extremes, then each
// plane scaled onto [0, 1].
void BM_ExtractColorPeer_OpenCvSplitMinMaxConvertTo(benchmark::State& state) {
  cv::setNumThreads(1);
  Buffers b(3);
  const cv::Mat image(kSide, kSide, CV_8UC3, b.src.data);
  std::vector<cv::Mat> planes;
  for (auto _ : state) {
    cv::split(image, planes);
    for (int c = 0; c < 3; ++c) {  // c: red, green, blue
      double lo = 0, hi = 0;
      cv::minMaxLoc(planes[2 - c], &lo, &hi);
      cv::Mat plane(kSide, kSide, CV_32F, b.floats() + c * kPixels);
      planes[2 - c].convertTo(plane, CV_32F, 1.0 / (hi - lo), -lo / (hi - lo));
    }
    benchmark::ClobberMemory();
  }
  SetThroughput(state, 3);
}
BENCHMARK(BM_ExtractColorPeer_OpenCvSplitMinMaxConvertTo)->Unit(benchmark::kMicrosecond);

// Peer with the statistics from the image: meanStdDev, then the same.
void BM_ExtractColorPeer_OpenCvMeanStdDevSplitConvertTo(benchmark::State& state) {
  cv::setNumThreads(1);
  Buffers b(3);
  const cv::Mat image(kSide, kSide, CV_8UC3, b.src.data);
  std::vector<cv::Mat> planes;
  for (auto _ : state) {
    cv::Scalar m, s;
    cv::meanStdDev(image, m, s);
    const double mean[3] = {m[2], m[1], m[0]};
    const double std_dev[3] = {s[2], s[1], s[0]};
    SplitAndConvert(image, b.floats(), mean, std_dev, planes);
    benchmark::ClobberMemory();
  }
  SetThroughput(state, 3);
}
BENCHMARK(BM_ExtractColorPeer_OpenCvMeanStdDevSplitConvertTo)->Unit(benchmark::kMicrosecond);

// Peer of the gray extraction: OpenCV's gray is rounded to a byte first.
void BM_ExtractGrayPeer_OpenCvCvtColorConvertTo(benchmark::State& state, double scale,
                                                double offset) {
  cv::setNumThreads(1);
  Buffers b(1);
  const cv::Mat image(kSide, kSide, CV_8UC3, b.src.data);
  cv::Mat gray;
  cv::Mat out(kSide, kSide, CV_32F, b.floats());
  for (auto _ : state) {
    cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
    gray.convertTo(out, CV_32F, scale, offset);
    benchmark::ClobberMemory();
  }
  SetThroughput(state, 1);
}
BENCHMARK_CAPTURE(BM_ExtractGrayPeer_OpenCvCvtColorConvertTo, GivenStats, 1.0 / 57.5, -117.0 / 57.5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExtractGrayPeer_OpenCvCvtColorConvertTo, Plain, 1.0, 0.0)
    ->Unit(benchmark::kMicrosecond);

#endif  // PIXELPREP_HAVE_OPENCV

}  // namespace
