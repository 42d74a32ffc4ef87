#include "filter.h"

#include <cstdint>

#include "cv_resize.h"
#include "pil_resample.h"
#include "status_text.h"

namespace pixelprep::filters {
namespace {

constexpr const char* kNames[kFilterCount] = {
    "pixelprep",   "pil-nearest", "pil-box",   "pil-bilinear",    "pil-hamming", "pil-bicubic",
    "pil-lanczos", "cv-nearest",  "cv-linear", "cv-linear-exact", "cv-area",     "cv-cubic"};

bool Fits(const ImageBuffer& image) {
  return image.data != nullptr && image.width >= 1 && image.height >= 1 &&
         image.channels >= 1 &&
         static_cast<int64_t>(image.width) * image.height * image.channels < INT32_MAX;
}

void Pil(const ImageBuffer& src, const ImageBuffer& dst, PilKernel kernel, bool alpha) {
  if (alpha && (src.channels == 2 || src.channels == 4)) {
    PilResamplePremultiplied(src, dst, kernel);
  } else {
    PilResample(src, dst, kernel);
  }
}

}  // namespace

const char* FilterName(int filter) {
  return filter >= 0 && filter < kFilterCount ? kNames[filter] : nullptr;
}

bool FilterByName(const std::string& name, Filter* filter) {
  for (int i = 0; i < kFilterCount; ++i) {
    if (name == kNames[i]) {
      *filter = static_cast<Filter>(i);
      return true;
    }
  }
  return false;
}

std::string FilterNames() {
  std::string names;
  for (const char* name : kNames) names += (names.empty() ? "" : ", ") + std::string(name);
  return names;
}

std::string Resize(const ImageBuffer& src, const ImageBuffer& dst, Filter filter, bool alpha) {
  if (!Fits(src) || !Fits(dst)) {
    return "the images must have at least one pixel and channel and fewer than 2^31 bytes";
  }
  if (src.channels != dst.channels) return "the images have different channel counts";
  switch (filter) {
    case Filter::kPixelprep: {
      ImageBuffer from = src, to = dst;
      const int status = ResizeBilinear(&from, &to);
      return status == PIXELPREP_OK ? ""
                                    : StatusText("ResizeBilinear", PIXELPREP_FAMILY_RESIZE, status);
    }
    case Filter::kPilNearest:
      PilNearest(src, dst);
      break;
    case Filter::kPilBox:
      Pil(src, dst, PilKernel::kBox, alpha);
      break;
    case Filter::kPilBilinear:
      Pil(src, dst, PilKernel::kBilinear, alpha);
      break;
    case Filter::kPilHamming:
      Pil(src, dst, PilKernel::kHamming, alpha);
      break;
    case Filter::kPilBicubic:
      Pil(src, dst, PilKernel::kBicubic, alpha);
      break;
    case Filter::kPilLanczos:
      Pil(src, dst, PilKernel::kLanczos, alpha);
      break;
    case Filter::kCvNearest:
      CvResize(src, dst, CvInterpolation::kNearest);
      break;
    case Filter::kCvLinear:
      CvResize(src, dst, CvInterpolation::kLinear);
      break;
    case Filter::kCvLinearExact:
      CvResize(src, dst, CvInterpolation::kLinearExact);
      break;
    case Filter::kCvArea:
      CvResize(src, dst, CvInterpolation::kArea);
      break;
    case Filter::kCvCubic:
      CvResize(src, dst, CvInterpolation::kCubic);
      break;
  }
  return "";
}

}  // namespace pixelprep::filters
