// PixelprepSourceToBgr: an image as a caller holds it (gray, alpha, red
// first) to the blue-green-red image the reader gives.
#include "source.h"

#include <cstdint>
#include <string>

#include "pixel_rules.h"
#include "pixelprep/pipeline.h"
#include "report.h"

namespace pixelprep::capi {

// Checks run in order and the first failure is the one reported. The null and size tests come
// first, so the later arithmetic works on sides of at least 1.
std::string SourceRefusal(const PixelprepSourceImage& source) {
  const ImageBuffer& image = source.image;
  if (image.data == nullptr || image.width < 1 || image.height < 1) {
    return "the image has no pixels";
  }
  if (image.channels < 1 || image.channels > 4) {
    return "the image must have 1 to 4 channels, got " + std::to_string(image.channels);
  }
  // Counts four bytes a pixel whatever the channels: 23170 x 23170 gives 2147395600 and passes,
  // 23171 x 23171 gives 2147580964 and is refused.
  if (static_cast<int64_t>(image.width) * image.height * 4 >= INT32_MAX) {
    return "the image is too large (" + std::to_string(image.width) + "x" +
           std::to_string(image.height) + ")";
  }
  if ((source.rgb != 0 && source.rgb != 1) || (source.alpha_pad != 0 && source.alpha_pad != 1)) {
    return "a switch is neither 0 nor 1";
  }
  // Both sides are zero or neither is: 0 x 0 passes, 640 x 0 is refused.
  if ((source.placed_width == 0) != (source.placed_height == 0) || source.placed_width < 0 ||
      source.placed_height < 0) {
    return "the placed size must be 0 x 0 or positive, got " + std::to_string(source.placed_width) +
           "x" + std::to_string(source.placed_height);
  }
  return "";
}

bool IsBgr(const PixelprepSourceImage& source) {
  return source.image.channels == 3 && source.rgb == 0;
}

// Needs a source that SourceRefusal accepts. The padding colour arrives red first and is reversed
// to match the output, and the pixels are read as one run of width * height, so rows must follow
// each other without gaps.
void ToBgr(const PixelprepSourceImage& source, uint8_t* bgr) {
  const uint8_t pad_bgr[3] = {source.pad_rgb[2], source.pad_rgb[1], source.pad_rgb[0]};
  io::ToBgr(source.image.data, source.image.channels, source.rgb != 0, source.alpha_pad != 0,
            pad_bgr, bgr, static_cast<size_t>(source.image.width) * source.image.height);
}

}  // namespace pixelprep::capi

extern "C" int PixelprepSourceToBgr(const PixelprepSourceImage* source, uint8_t* bgr,
                                    size_t bgr_bytes, char* error, size_t error_size) {
  using pixelprep::capi::Report;
  Report("", error, error_size);
  try {
    if (source == nullptr || bgr == nullptr) {
      Report("no image or output given", error, error_size);
      return 1;
    }
    const std::string refusal = pixelprep::capi::SourceRefusal(*source);
    if (!refusal.empty()) {
      Report(refusal, error, error_size);
      return 1;
    }
    // Divides the buffer size rather than multiplying the pixel count by 3. Rounding down stays
    // correct: 10 x 10 needs 300 bytes, and 299 / 3 gives 99, less than 100, so it is refused.
    if (bgr_bytes / 3 < static_cast<size_t>(source->image.width) * source->image.height) {
      Report("the output is smaller than the image", error, error_size);
      return 1;
    }
    pixelprep::capi::ToBgr(*source, bgr);
    return 0;
  } catch (...) {  // no memory for the reason's text
    return 1;
  }
}
