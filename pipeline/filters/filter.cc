/*
 * Translates between filter names and numbers and sends a resize to the core bilinear rule,
 * Pillow's filters or OpenCV's. Names are tied to numbers by position alone: the list is cut once,
 * and both lookups index the result. Resize checks the two images before any family runs, then
 * picks the family by comparing enum positions, so the order of Filter matters to the names and
 * the dispatch alike.
 */
#include "filter.h"

#include <cstdint>
#include <string>
#include <vector>

#include "cv_resize.h"
#include "pil_resample.h"
#include "status_text.h"

namespace pixelprep::filters {
namespace {

// kFilterChoices cut at its commas, once.
const std::vector<std::string>& Names() {
  // Built on first use and kept for the life of the program, which keeps the pointers FilterName
  // hands out valid.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> cut;
    std::string rest = kFilterChoices;
    for (size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1)) {
      cut.push_back(rest.substr(0, comma));
    }
    // The last name has no comma after it, so the loop leaves it in rest.
    cut.push_back(rest);
    return cut;
  }();
  return names;
}

// The product is taken in 64 bits, so 50000 x 50000 x 1 compares as 2.5 billion instead of
// wrapping around.
bool Fits(const ImageBuffer& image) {
  return image.data != nullptr && image.width >= 1 && image.height >= 1 && image.channels >= 1 &&
         static_cast<int64_t>(image.width) * image.height * image.channels < INT32_MAX;
}

// Premultiplying an unscaled image would lose colour: a value of 100 under alpha 1 rounds to 0 and
// cannot be recovered. Equal sizes therefore go to PilResample, which copies them.
void Pil(const ImageBuffer& src, const ImageBuffer& dst, PilKernel kernel, bool alpha) {
  // Pillow copies an image of the size asked for, alpha not premultiplied.
  if (alpha && (src.width != dst.width || src.height != dst.height) &&
      (src.channels == 2 || src.channels == 4)) {
    PilResamplePremultiplied(src, dst, kernel);
  } else {
    PilResample(src, dst, kernel);
  }
}

}  // namespace

// constexpr lets the assertion below count the names while compiling; extern keeps the array
// visible to other source files.
extern constexpr char kFilterChoices[] =
    "pixelprep,pil-nearest,pil-box,pil-bilinear,pil-hamming,pil-bicubic,pil-lanczos,"
    "cv-nearest,cv-linear,cv-linear-exact,cv-area,cv-cubic";

constexpr int NameCount(const char* names) {
  int count = 1;
  for (; *names != '\0'; ++names) count += *names == ',';
  return count;
}
// This catches a missing or extra name, but not two names in the wrong order.
static_assert(NameCount(kFilterChoices) == kFilterCount, "a name for every filter");

const char* FilterName(int filter) {
  return filter >= 0 && filter < kFilterCount ? Names()[filter].c_str() : nullptr;
}

// The match is exact, case included; on a miss *filter keeps its old value.
bool FilterByName(const std::string& name, Filter* filter) {
  for (int i = 0; i < kFilterCount; ++i) {
    if (name == Names()[i]) {
      *filter = static_cast<Filter>(i);
      return true;
    }
  }
  return false;
}

std::string Resize(const ImageBuffer& src, const ImageBuffer& dst, Filter filter, bool alpha) {
  if (!Fits(src) || !Fits(dst)) {
    return "the images must have at least one pixel and channel and fewer than 2^31 bytes";
  }
  if (src.channels != dst.channels) return "the images have different channel counts";
  const int number = static_cast<int>(filter);
  if (filter == Filter::kPixelprep) {
    ImageBuffer from = src, to = dst;
    const int status = ResizeBilinear(&from, &to);
    return status == PIXELPREP_OK ? ""
                                  : StatusText("ResizeBilinear", PIXELPREP_FAMILY_RESIZE, status);
  }
  // Pillow's kernels and OpenCV's interpolations follow Filter's order.
  if (filter == Filter::kPilNearest) {
    // Nearest has no PilKernel, so it must be taken out before the subtraction below.
    PilNearest(src, dst);
  } else if (filter <= Filter::kPilLanczos) {
    // Kernel numbers count from kPilBox: kPilBicubic is 5 and kPilBox 2, giving kernel 3.
    Pil(src, dst, static_cast<PilKernel>(number - static_cast<int>(Filter::kPilBox)), alpha);
  } else {
    CvResize(src, dst, static_cast<CvInterpolation>(number - static_cast<int>(Filter::kCvNearest)));
  }
  return "";
}

}  // namespace pixelprep::filters
