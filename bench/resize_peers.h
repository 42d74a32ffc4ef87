// What the resize benchmarks share: a workload's images in aligned memory,
// our entry points under a forced kernel set, and the peers' bilinear
// scalers (OpenCV limited to one thread; libyuv where it has a scaler for
// the channel count), each as a Resizer of the same images.
#ifndef PIXELPREP_BENCH_RESIZE_PEERS_H_
#define PIXELPREP_BENCH_RESIZE_PEERS_H_

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "aligned_bytes.h"
#include "dispatch.h"
#include "pixelprep.h"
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

namespace pixelprep::bench {

struct Workload {
  int sw, sh, dw, dh, ch;
  std::string Name() const {
    return std::to_string(sw) + "x" + std::to_string(sh) + "_to_" + std::to_string(dw) + "x" +
           std::to_string(dh) + "_c" + std::to_string(ch);
  }
};

// The images of one run, in aligned memory.
struct Images {
  explicit Images(const Workload& w)
      : src_bytes(static_cast<size_t>(w.sw) * w.sh * w.ch),
        dst_bytes(static_cast<size_t>(w.dw) * w.dh * w.ch),
        src_memory(src_bytes),
        dst_memory(dst_bytes),
        copy_memory(dst_bytes) {
    const std::vector<uint8_t> photo = pixelprep::test::PhotoContent(w.sw, w.sh, w.ch);
    std::memcpy(src_memory.data, photo.data(), src_bytes);
    // Written once, so that the floor copies from pages of its own: memory
    // never written may all map to one shared zero page, which reads from
    // the cache and made the floor up to a third faster than any real copy.
    std::memset(copy_memory.data, 0x5A, dst_bytes);
    src = {w.sw, w.sh, w.ch, src_memory.data};
    dst = {w.dw, w.dh, w.ch, dst_memory.data};
  }
  size_t src_bytes, dst_bytes;
  AlignedBytes src_memory, dst_memory;
  AlignedBytes copy_memory;  // the memcpy floor's source, of the output's size
  ImageBuffer src, dst;
};

using Resizer = std::function<void(Images&)>;

inline void Measure(benchmark::State& state, const Workload& w, const Resizer& run) {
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

// Registers <prefix>/<impl>/<workload>, timed in microseconds.
inline void Register(const std::string& prefix, const std::string& impl, const Workload& w,
                     Resizer run) {
  benchmark::RegisterBenchmark((prefix + "/" + impl + "/" + w.Name()).c_str(),
                               [w, run](benchmark::State& state) { Measure(state, w, run); })
      ->Unit(benchmark::kMicrosecond);
}

// Our entry point with the kernels of one instruction set.
inline Resizer Ours(int (*entry)(const ImageBuffer*, ImageBuffer*), detail::Isa isa) {
  return [entry, isa](Images& m) {
    detail::ForceKernelsForTest(isa);
    entry(&m.src, &m.dst);
    detail::ResetKernelsForTest();
  };
}

#ifdef PIXELPREP_HAVE_OPENCV
inline Resizer OpenCv(int interpolation) {
  return [interpolation](Images& m) {
    // Single-threaded, whatever a thread pool may have been set to since.
    if (cv::getNumThreads() != 1) cv::setNumThreads(1);
    const cv::Mat src(m.src.height, m.src.width, CV_8UC(m.src.channels), m.src.data);
    cv::Mat dst(m.dst.height, m.dst.width, CV_8UC(m.dst.channels), m.dst.data);
    cv::resize(src, dst, cv::Size(m.dst.width, m.dst.height), 0, 0, interpolation);
  };
}
#endif

#ifdef PIXELPREP_HAVE_LIBYUV
// libyuv's bilinear scaler for this channel count, if it has one.
inline bool LibyuvFor(int channels, std::string* name, Resizer* run) {
  switch (channels) {
    case 1:
      *name = "libyuv_ScalePlane";
      *run = [](Images& m) {
        libyuv::ScalePlane(m.src.data, m.src.width, m.src.width, m.src.height, m.dst.data,
                           m.dst.width, m.dst.width, m.dst.height, libyuv::kFilterBilinear);
      };
      return true;
    case 3:
      *name = "libyuv_RGBScale";
      *run = [](Images& m) {
        libyuv::RGBScale(m.src.data, 3 * m.src.width, m.src.width, m.src.height, m.dst.data,
                         3 * m.dst.width, m.dst.width, m.dst.height, libyuv::kFilterBilinear);
      };
      return true;
    case 4:
      *name = "libyuv_ARGBScale";
      *run = [](Images& m) {
        libyuv::ARGBScale(m.src.data, 4 * m.src.width, m.src.width, m.src.height, m.dst.data,
                          4 * m.dst.width, m.dst.width, m.dst.height, libyuv::kFilterBilinear);
      };
      return true;
  }
  return false;
}
#endif

}  // namespace pixelprep::bench

#endif  // PIXELPREP_BENCH_RESIZE_PEERS_H_
