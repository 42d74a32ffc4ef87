// CropRect and PasteRect of a 640 x 640 rectangle of a 1920 x 1080 image,
// against memcpy of the same rows (the floor) and OpenCV's Mat::copyTo.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "aligned_bytes.h"
#include "pixelprep.h"
#include "support/photo.h"

#ifdef PIXELPREP_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using pixelprep::bench::AlignedBytes;
using pixelprep::test::PhotoContent;

constexpr int kLargeWidth = 1920, kLargeHeight = 1080, kChannels = 3;
constexpr ImageRect kRect{640, 220, 640, 640};

// The larger image holds the photo; the smaller one a 640 x 640 crop of it.
class RegionFixture : public benchmark::Fixture {
 public:
  RegionFixture()
      : large_bytes_(size_t{kLargeWidth} * kLargeHeight * kChannels),
        small_bytes_(size_t{kRect.width} * kRect.height * kChannels) {}

  void SetUp(benchmark::State&) override {
    const std::vector<uint8_t> photo = PhotoContent(kLargeWidth, kLargeHeight, kChannels);
    std::memcpy(large_bytes_.data, photo.data(), photo.size());
    large_ = {kLargeWidth, kLargeHeight, kChannels, large_bytes_.data};
    small_ = {kRect.width, kRect.height, kChannels, small_bytes_.data};
    CropRect(&large_, &kRect, &small_);
  }

  // Times copy, reporting one item per rectangle pixel and the bytes read
  // plus the bytes written.
  template <typename Copy>
  void Run(benchmark::State& state, Copy copy) {
    for (auto _ : state) {
      copy();
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRect.width * kRect.height);
    state.SetBytesProcessed(state.iterations() * 2 * small_bytes_.size);
  }

  // The rectangle's rows of the larger image, one memcpy each, from or to
  // the packed smaller image. The sizes come from the records, as in the
  // library: with constant sizes the compiler inlines `rep movsq`, which is
  // no floor for a library call.
  void MemcpyRows(bool into_large) {
    const size_t channels = static_cast<size_t>(large_.channels);
    const size_t stride = static_cast<size_t>(large_.width) * channels;
    const size_t row = static_cast<size_t>(small_.width) * channels;
    uint8_t* large_row = large_.data + kRect.y * stride + kRect.x * channels;
    uint8_t* small_row = small_.data;
    for (int r = 0; r < small_.height; ++r, large_row += stride, small_row += row) {
      if (into_large) {
        std::memcpy(large_row, small_row, row);
      } else {
        std::memcpy(small_row, large_row, row);
      }
    }
  }

 protected:
  AlignedBytes large_bytes_, small_bytes_;
  ImageBuffer large_{}, small_{};
};

BENCHMARK_F(RegionFixture, BM_Crop_1920x1080_to_640x640_c3)(benchmark::State& state) {
  Run(state, [&] { CropRect(&large_, &kRect, &small_); });
}

BENCHMARK_F(RegionFixture, BM_Crop_MemcpyRows_1920x1080_to_640x640_c3)(benchmark::State& state) {
  Run(state, [&] { MemcpyRows(false); });
}

BENCHMARK_F(RegionFixture, BM_Paste_640x640_into_1920x1080_c3)(benchmark::State& state) {
  Run(state, [&] { PasteRect(&small_, &kRect, &large_); });
}

BENCHMARK_F(RegionFixture, BM_Paste_MemcpyRows_640x640_into_1920x1080_c3)(benchmark::State& state) {
  Run(state, [&] { MemcpyRows(true); });
}

#ifdef PIXELPREP_HAVE_OPENCV
BENCHMARK_F(RegionFixture, BM_Crop_OpenCV_CopyTo_1920x1080_to_640x640_c3)(benchmark::State& state) {
  const cv::Mat large(kLargeHeight, kLargeWidth, CV_8UC3, large_bytes_.data);
  cv::Mat small(kRect.height, kRect.width, CV_8UC3, small_bytes_.data);
  const cv::Rect rect(kRect.x, kRect.y, kRect.width, kRect.height);
  Run(state, [&] { large(rect).copyTo(small); });
}

BENCHMARK_F(RegionFixture, BM_Paste_OpenCV_CopyTo_640x640_into_1920x1080_c3)
(benchmark::State& state) {
  cv::Mat large(kLargeHeight, kLargeWidth, CV_8UC3, large_bytes_.data);
  const cv::Mat small(kRect.height, kRect.width, CV_8UC3, small_bytes_.data);
  const cv::Rect rect(kRect.x, kRect.y, kRect.width, kRect.height);
  Run(state, [&] {
    cv::Mat target = large(rect);
    small.copyTo(target);
  });
}
#endif  // PIXELPREP_HAVE_OPENCV

}  // namespace
