// The resize survey: a grid of camera and photo sources, the destinations
// hosts ask of them and channel counts 1, 3 and 4, each shape timed for
// ResizeBilinear, ResizeBilinearParallel and the peers' bilinear scalers.
// Names: BM_Survey/<implementation>/<workload>. The grid has some 270
// shapes; bench/resize_survey.py runs a sample of them interleaved and
// prints each shape's ratio to the fastest peer.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dispatch.h"
#include "pixelprep.h"
#include "resize_peers.h"

namespace {

using pixelprep::bench::Workload;

struct Size {
  int w, h;
};

// The largest size of the source's aspect inside a square of `side`.
Size Letterbox(Size s, int side) {
  if (s.w >= s.h) return {side, std::max(1, s.h * side / s.w)};
  return {std::max(1, s.w * side / s.h), side};
}

// Square model inputs, letterbox fits, exact ratios (2:1, 3:1, 4:1, 3:2),
// 2:1 with two more rows (no longer exact on that axis) and the 2x upscale;
// the upscale only up to full HD, since a host scales 4K down.
std::vector<Size> Destinations(Size s) {
  std::vector<Size> d = {{224, 224},
                         {320, 320},
                         {416, 416},
                         {512, 512},
                         {640, 640},
                         Letterbox(s, 224),
                         Letterbox(s, 640),
                         {s.w / 2, s.h / 2},
                         {s.w / 3, s.h / 3},
                         {s.w / 4, s.h / 4},
                         {2 * s.w / 3, 2 * s.h / 3},
                         {s.w / 2, s.h / 2 + 2}};
  if (static_cast<int64_t>(s.w) * s.h <= 1920 * 1080) d.push_back({2 * s.w, 2 * s.h});
  // A fit can be an exact ratio too (1280 x 720 into 640 is 2:1).
  std::vector<Size> unique;
  for (const Size& size : d) {
    if (std::none_of(unique.begin(), unique.end(),
                     [&](const Size& u) { return u.w == size.w && u.h == size.h; })) {
      unique.push_back(size);
    }
  }
  return unique;
}

const bool kRegistered = [] {
  using pixelprep::bench::Register;
#ifdef PIXELPREP_HAVE_OPENCV
  cv::setNumThreads(1);
#endif
  const Size sources[] = {{4032, 3024}, {3840, 2160}, {1920, 1080}, {1080, 1920},
                          {1280, 720},  {640, 480},   {500, 375}};
  const pixelprep::detail::Isa isa = pixelprep::detail::ActiveIsa();
  for (const Size s : sources) {
    for (const Size d : Destinations(s)) {
      for (const int ch : {1, 3, 4}) {
        const Workload w{s.w, s.h, d.w, d.h, ch};
        Register("BM_Survey", "ResizeBilinear", w, pixelprep::bench::Ours(ResizeBilinear, isa));
        Register("BM_Survey", "ResizeBilinearParallel", w,
                 pixelprep::bench::Ours(ResizeBilinearParallel, isa));
#ifdef PIXELPREP_HAVE_OPENCV
        Register("BM_Survey", "OpenCV_INTER_LINEAR", w, pixelprep::bench::OpenCv(cv::INTER_LINEAR));
#endif
#ifdef PIXELPREP_HAVE_LIBYUV
        std::string name;
        pixelprep::bench::Resizer run;
        if (pixelprep::bench::LibyuvFor(ch, &name, &run)) Register("BM_Survey", name, w, run);
#endif
      }
    }
  }
  return true;
}();

}  // namespace
