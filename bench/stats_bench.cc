// The statistics per kernel set against the literal loops, OpenCV's
// statistics (not bit-exact; when installed) and a vectorised read of the
// same bytes.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "aligned_bytes.h"
#include "dispatch.h"
#include "pixelprep.h"
#include "reference/stats_model.h"
#include "support/photo.h"

#if defined(PIXELPREP_HAVE_OPENCV)
#include <opencv2/core.hpp>
#endif

namespace {

using pixelprep::bench::AlignedBytes;
using pixelprep::detail::Isa;

enum class Content { kRandom, kPhoto };

// An aligned image of the given content, three channels.
struct Image {
  // The size_t factor comes early so that the whole byte count is computed in size_t, not int.
  Image(int width, int height, Content content)
      : width(width), height(height), bytes(3 * size_t{1} * width * height) {
    std::vector<uint8_t> pixels;
    if (content == Content::kPhoto) {
      pixels = pixelprep::test::PhotoContent(width, height, 3);
    } else {
      // The fixed seed gives the same bytes in every run, so timings stay comparable; each byte is
      // the low eight bits of one draw.
      std::mt19937 rng(42);
      pixels.resize(bytes.size);
      for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng());
    }
    // Both sources fill an ordinary vector, copied here into aligned memory. The copy takes
    // bytes.size bytes, so pixels must hold at least three per pixel.
    std::memcpy(bytes.data, pixels.data(), bytes.size);
  }
  int pixels() const { return width * height; }
  int width, height;
  AlignedBytes bytes;
};

// Items are pixels and bytes are three times as many: a 640 x 640 image counts 409600 items and
// 1228800 bytes per iteration.
void SetCounters(benchmark::State& state, const Image& image) {
  state.SetItemsProcessed(state.iterations() * image.pixels());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.bytes.size));
}

// Runs body under the given kernel set; skips when the processor lacks it.
template <typename Body>
void WithIsa(benchmark::State& state, Isa isa, Body body) {
  // When this fails the body, and with it the timing loop, never runs, though the caller still
  // goes on to SetCounters.
  if (!pixelprep::detail::ForceKernelsForTest(isa)) {
    state.SkipWithError("CPU lacks this instruction set");
    return;
  }
  // The body holds the whole timing loop, so forcing and resetting happen once each and stay out
  // of the measured time.
  body();
  pixelprep::detail::ResetKernelsForTest();
}

void Mean(benchmark::State& state, Isa isa, const Image* image) {
  WithIsa(state, isa, [&] {
    float r, g, b, gray;
    for (auto _ : state) {
      CalcMean(image->bytes.data, image->pixels(), r, g, b, gray);
      benchmark::DoNotOptimize(gray);
    }
  });
  SetCounters(state, *image);
}

void Std(benchmark::State& state, Isa isa, const Image* image) {
  WithIsa(state, isa, [&] {
    float mr, mg, mb, mgray, r, g, b, gray;
    // The means are an input of CalcStd. They are computed once before the loop, under the same
    // kernel set, so that only the deviations are timed.
    CalcMean(image->bytes.data, image->pixels(), mr, mg, mb, mgray);
    for (auto _ : state) {
      CalcStd(image->bytes.data, image->pixels(), mr, mg, mb, mgray, r, g, b, gray);
      benchmark::DoNotOptimize(gray);
    }
  });
  SetCounters(state, *image);
}

// What a caller normalising by the image's own statistics computes, and what
// cv::meanStdDev answers in one call: the means, then the deviations.
void MeanStd(benchmark::State& state, Isa isa, const Image* image) {
  WithIsa(state, isa, [&] {
    float mr, mg, mb, mgray, r, g, b, gray;
    for (auto _ : state) {
      // Both calls sit inside the loop, and the second needs the results of the first, so the time
      // is that of the full sequence.
      CalcMean(image->bytes.data, image->pixels(), mr, mg, mb, mgray);
      CalcStd(image->bytes.data, image->pixels(), mr, mg, mb, mgray, r, g, b, gray);
      benchmark::DoNotOptimize(gray);
    }
  });
  SetCounters(state, *image);
}

void MinMax(benchmark::State& state, Isa isa, const Image* image) {
  WithIsa(state, isa, [&] {
    float e[8];
    for (auto _ : state) {
      CalcMinMax(image->bytes.data, image->pixels(), e[0], e[1], e[2], e[3], e[4], e[5], e[6],
                 e[7]);
      benchmark::DoNotOptimize(e);
    }
  });
  SetCounters(state, *image);
}

void LiteralMean(benchmark::State& state, const Image* image) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(pixelprep::reference::ModelMean(image->bytes.data, image->pixels()));
  }
  SetCounters(state, *image);
}

void LiteralStd(benchmark::State& state, const Image* image) {
  // The model gets its own means, computed outside the timing as in Std.
  const auto m = pixelprep::reference::ModelMean(image->bytes.data, image->pixels());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        pixelprep::reference::ModelStd(image->bytes.data, image->pixels(), m.r, m.g, m.b, m.gray));
  }
  SetCounters(state, *image);
}

void LiteralMinMax(benchmark::State& state, const Image* image) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(pixelprep::reference::ModelMinMax(image->bytes.data, image->pixels()));
  }
  SetCounters(state, *image);
}

// The floor: every byte read once with AVX2 and summed.
__attribute__((target("avx2"))) uint64_t ReadAll(const uint8_t* p, size_t n) {
  // The target attribute lets this one function use AVX2 whatever flags the file is built with, so
  // a caller must check the processor first, as ReadFloor does.
  __m256i acc = _mm256_setzero_si256();
  size_t i = 0;
  // Two 32-byte loads per step. The registered images are whole multiples of 64 bytes (640 x 640 x
  // 3 is 19200 steps), so the byte loop below finds nothing left for them.
  for (; i + 64 <= n; i += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    // The sum of absolute differences from zero adds up each group of eight bytes into a 64-bit
    // lane, at most 8 * 255 = 2040 per step, so the lanes have ample room.
    acc = _mm256_add_epi64(acc, _mm256_sad_epu8(a, _mm256_setzero_si256()));
    acc = _mm256_add_epi64(acc, _mm256_sad_epu8(b, _mm256_setzero_si256()));
  }
  uint64_t lanes[4];
  std::memcpy(lanes, &acc, sizeof lanes);
  uint64_t sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  for (; i < n; ++i) sum += p[i];
  return sum;
}

void ReadFloor(benchmark::State& state, const Image* image) {
  // Only support is checked, since ReadAll does not go through the library's kernel sets.
  if (!pixelprep::detail::CpuSupports(Isa::kAvx2)) {
    state.SkipWithError("CPU lacks AVX2");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadAll(image->bytes.data, image->bytes.size));
  }
  SetCounters(state, *image);
}

#if defined(PIXELPREP_HAVE_OPENCV)
// The image as OpenCV sees it; OpenCV limited to the calling thread, as the
// library runs.
cv::Mat AsMat(const Image* image) {
  // The thread limit is global to OpenCV, so it is set before each benchmark's loop starts. The
  // Mat borrows the image's bytes, which must outlive it.
  cv::setNumThreads(1);
  return cv::Mat(image->height, image->width, CV_8UC3, image->bytes.data);
}

void CvMean(benchmark::State& state, const Image* image) {
  const cv::Mat mat = AsMat(image);
  for (auto _ : state) benchmark::DoNotOptimize(cv::mean(mat));
  SetCounters(state, *image);
}

void CvMeanStdDev(benchmark::State& state, const Image* image) {
  const cv::Mat mat = AsMat(image);
  cv::Scalar mean, dev;
  for (auto _ : state) {
    cv::meanStdDev(mat, mean, dev);
    benchmark::DoNotOptimize(dev);
  }
  SetCounters(state, *image);
}

// minMaxLoc takes one channel: split, then one call per channel.
void CvMinMaxLoc(benchmark::State& state, const Image* image) {
  const cv::Mat mat = AsMat(image);
  std::vector<cv::Mat> planes;
  double lo[3], hi[3];
  for (auto _ : state) {
    // The split is part of the measured time, because the interleaved image is what a caller
    // starts from. After the first iteration the planes are reused, as their size and type stay
    // the same.
    cv::split(mat, planes);
    for (int c = 0; c < 3; ++c) cv::minMaxLoc(planes[c], &lo[c], &hi[c]);
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
  SetCounters(state, *image);
}
#endif

const Image* ImageOf(int width, int height, Content content) {
  // Kept for the whole run: benchmarks refer to them.
  return new Image(width, height, content);
}

// Builds all four images at program start, about 15 MB together, even when a filter later selects
// few benchmarks. Each image is shared by every benchmark of its shape, and they only read it.
const int kRegistered = [] {
  struct Shape {
    int width, height;
    Content content;
    const char* name;
  };
  const Shape shapes[] = {{640, 640, Content::kRandom, "640x640_random"},
                          {640, 640, Content::kPhoto, "640x640_photo"},
                          {1920, 1080, Content::kRandom, "1920x1080_random"},
                          {1920, 1080, Content::kPhoto, "1920x1080_photo"}};
  const struct {
    Isa isa;
    const char* name;
  } isas[] = {{Isa::kScalar, "Scalar"}, {Isa::kSse2, "SSE2"}, {Isa::kAvx2, "AVX2"}};
  for (const Shape& s : shapes) {
    const Image* image = ImageOf(s.width, s.height, s.content);
    const std::string tail = std::string("/") + s.name;
    for (const auto& i : isas) {
      // The arguments after the function are stored with the benchmark and passed after the state
      // on each run. The name is copied, so the temporary string may go; one example is
      // BM_CalcMean/SSE2/640x640_photo.
      benchmark::RegisterBenchmark(("BM_CalcMean/" + std::string(i.name) + tail).c_str(), Mean,
                                   i.isa, image);
    }
    benchmark::RegisterBenchmark(("BM_CalcMean/Literal" + tail).c_str(), LiteralMean, image);
#if defined(PIXELPREP_HAVE_OPENCV)
    benchmark::RegisterBenchmark(("BM_CalcMean/CvMean" + tail).c_str(), CvMean, image);
#endif
    for (const auto& i : isas) {
      benchmark::RegisterBenchmark(("BM_CalcStd/" + std::string(i.name) + tail).c_str(), Std, i.isa,
                                   image);
    }
    benchmark::RegisterBenchmark(("BM_CalcStd/Literal" + tail).c_str(), LiteralStd, image);
#if defined(PIXELPREP_HAVE_OPENCV)
    // This row's time includes the means, which the other BM_CalcStd rows leave out; the
    // like-for-like comparison is with BM_CalcMeanStd.
    benchmark::RegisterBenchmark(("BM_CalcStd/CvMeanStdDev" + tail).c_str(), CvMeanStdDev, image);
#endif
    for (const auto& i : isas) {
      benchmark::RegisterBenchmark(("BM_CalcMeanStd/" + std::string(i.name) + tail).c_str(),
                                   MeanStd, i.isa, image);
    }
    // The extremes are timed on the two larger images only.
    if (s.width == 1920) {
      for (const auto& i : isas) {
        benchmark::RegisterBenchmark(("BM_CalcMinMax/" + std::string(i.name) + tail).c_str(),
                                     MinMax, i.isa, image);
      }
      benchmark::RegisterBenchmark(("BM_CalcMinMax/Literal" + tail).c_str(), LiteralMinMax, image);
#if defined(PIXELPREP_HAVE_OPENCV)
      benchmark::RegisterBenchmark(("BM_CalcMinMax/CvMinMaxLoc" + tail).c_str(), CvMinMaxLoc,
                                   image);
#endif
    }
    // Registered once per shape, as the floor does not vary with the kernel set.
    benchmark::RegisterBenchmark(("BM_StatsReadFloor" + tail).c_str(), ReadFloor, image);
  }
  return 0;
}();

}  // namespace
