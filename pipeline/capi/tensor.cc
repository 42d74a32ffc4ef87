// The fit, placement and tensor C entry points over letterbox.h: the C
// records are converted field by field, and no exception crosses into the
// caller.
#include "tensor.h"

#include <cmath>
#include <exception>
#include <new>
#include <string>

#include "filter.h"
#include "letterbox.h"
#include "pixelprep/pipeline.h"
#include "report.h"
#include "tensor_records.h"

namespace {

using pixelprep::capi::Report;
using pixelprep::capi::ToOptions;
namespace lb = pixelprep::letterbox;

bool Flag(int32_t value) { return value == 0 || value == 1; }

// The reason options are refused, or "" when they are sound.
std::string Refusal(const PixelprepTensorOptions& o) {
  // The tests stop at the first failure. The enum and switch tests come before the rules that
  // combine fields, so those rules can rely on known values.
  const auto side = [](int32_t v) { return v >= 1 && v <= PIXELPREP_MAX_CANVAS_SIDE; };
  if (!side(o.width) || !side(o.height)) {
    return "the canvas must be 1 to " + std::to_string(PIXELPREP_MAX_CANVAS_SIDE) +
           " pixels a side, got " + std::to_string(o.width) + "x" + std::to_string(o.height);
  }
  // A range test, like the one for dtype below: both rely on the enum values being consecutive
  // between the two named ends.
  if (o.fit < PixelprepFitLetterbox || o.fit > PixelprepFitStretch) return "unknown fit";
  if (o.align != PixelprepAlignCenter && o.align != PixelprepAlignTopLeft) {
    return "unknown alignment";
  }
  if (o.dtype < PixelprepFloat32 || o.dtype > PixelprepUint8) return "unknown dtype";
  if (o.normalize != PixelprepNormalizePixelprep && o.normalize != PixelprepNormalizeTorch) {
    return "unknown normalisation";
  }
  if (pixelprep::filters::FilterName(o.filter) == nullptr) return "unknown filter";
  if (!Flag(o.no_upscale) || !Flag(o.minimal) || !Flag(o.subtract_mean) || !Flag(o.gray) ||
      !Flag(o.interleaved) || !Flag(o.bgr) || !Flag(o.half_even) || !Flag(o.rgb_image)) {
    return "a switch is neither 0 nor 1";
  }
  if (o.stride < 1 || o.stride > PIXELPREP_MAX_STRIDE) {
    return "the stride must be 1 to " + std::to_string(PIXELPREP_MAX_STRIDE);
  }
  // The other fits are refused here, so a minimal canvas reaches the placement only together with
  // the letterbox fit.
  if (o.minimal && o.fit != PixelprepFitLetterbox)
    return "a minimal canvas is for the letterbox fit";
  // Zero means no resize was asked for; the two tests after this one apply only to a nonzero
  // value.
  if (o.resize < 0 || o.resize > PIXELPREP_MAX_CANVAS_SIDE) {
    return "the resize must be 0 or 1 to " + std::to_string(PIXELPREP_MAX_CANVAS_SIDE) + ", got " +
           std::to_string(o.resize);
  }
  if (o.resize != 0 && o.fit != PixelprepFitCrop) return "a resize is for the crop fit";
  // The resize already fixes the scale, so no_upscale would contradict it, and the crop it gives
  // is centred. Resize 256 with the crop fit, centre alignment and no_upscale 0 passes; setting
  // no_upscale to 1 refuses it.
  if (o.resize != 0 && (o.no_upscale || o.align != PixelprepAlignCenter)) {
    return "a resize sets the scale and centres the crop (no no_upscale, no top-left)";
  }
  if (o.max_pixels < 1 || o.max_pixels > PIXELPREP_LARGEST_MAX_PIXELS) {
    return "the pixel limit must be 1 to " + std::to_string(PIXELPREP_LARGEST_MAX_PIXELS) +
           ", got " + std::to_string(o.max_pixels);
  }
  if (o.normalize == PixelprepNormalizeTorch && o.gray) {
    return "torch normalisation is of red, green, blue (no gray)";
  }
  // Means and deviations are tested even when subtract_mean is 0, so an unused mean must still be
  // finite.
  for (int c = 0; c < 3; ++c) {
    if (!std::isfinite(o.mean_rgb[c]) || !std::isfinite(o.std_rgb[c])) {
      return "means and deviations must be finite";
    }
    if (!(o.std_rgb[c] > 0)) return "deviations must be positive";
  }
  if (o.dtype == PixelprepUint8 && o.gray)
    return "uint8 gives the canvas bytes, which have no gray channel";
  // A deviation of 1 is the neutral value, so uint8 demands exactly 1 in the three channels. A
  // nonzero mean is accepted as long as subtract_mean is 0.
  if (o.dtype == PixelprepUint8 &&
      (o.subtract_mean || o.std_rgb[0] != 1 || o.std_rgb[1] != 1 || o.std_rgb[2] != 1)) {
    return "uint8 gives the canvas bytes, without a mean or deviation";
  }
  // Left to the end because the conversion should see only enum values and sides that passed the
  // tests above. Its text becomes the refusal, and "" means the options are sound.
  return lb::NonFiniteSamples(ToOptions(o));
}

// The values are positional, so their order has to match the field order of PixelprepPlacement; a
// field added or moved there must be added or moved here too.
PixelprepPlacement ToRecord(const lb::Placement& p) {
  return PixelprepPlacement{p.width,    p.height,  p.canvas_width,  p.canvas_height,
                            p.scale_x,  p.scale_y, p.resized_width, p.resized_height,
                            p.crop_x,   p.crop_y,  p.crop_width,    p.crop_height,
                            p.offset_x, p.offset_y};
}

}  // namespace

extern "C" PixelprepTensorOptions PixelprepDefaultTensorOptions(void) {
  return pixelprep::capi::ToRecord(lb::Options());
}

extern "C" int PixelprepCheckTensorOptions(const PixelprepTensorOptions* options, char* error,
                                           size_t error_size) {
  // Clears the caller's text first, so sound options leave it empty and a lack of memory below
  // does not leave an old reason. The error buffer may be null, as PixelprepReadOptions'
  // shrink_fit check relies on.
  Report("", error, error_size);
  if (options == nullptr) {
    Report("no options given", error, error_size);
    return 1;
  }
  try {
    const std::string refusal = Refusal(*options);
    Report(refusal, error, error_size);
    return refusal.empty() ? 0 : 1;
  } catch (...) {  // no memory for the reason's text
    return 1;
  }
}

// Tests pointers and the image size but not the option ranges, so the options should have passed
// PixelprepCheckTensorOptions before.
extern "C" int PixelprepPlace(int32_t width, int32_t height, const PixelprepTensorOptions* options,
                              PixelprepPlacement* placement) {
  if (options == nullptr || placement == nullptr || width < 1 || height < 1) return 1;
  *placement = ToRecord(lb::Place(width, height, ToOptions(*options)));
  return 0;
}

extern "C" int PixelprepAppliedNormalisation(const PixelprepTensorOptions* options,
                                             PixelprepNormalisation* normalisation) {
  if (options == nullptr || normalisation == nullptr) return 1;
  // The mean and std arrays start as zeros in the record below and are filled by the loop, because
  // C arrays cannot be initialised from other arrays inside the braces.
  const lb::Normalisation n = lb::AppliedNormalisation(ToOptions(*options));
  *normalisation = PixelprepNormalisation{
      n.subtract, n.divide, {}, {}, n.gray_mean, n.gray_std, static_cast<int32_t>(n.rule)};
  for (int c = 0; c < 3; ++c) {
    normalisation->mean[c] = n.mean[c];
    normalisation->std[c] = n.std[c];
  }
  return 0;
}

// Uses the canvas size in the placement, not the one in the options, so the placement must come
// from these same options. A null argument gives 0.
extern "C" size_t PixelprepTensorBytes(const PixelprepPlacement* placement,
                                       const PixelprepTensorOptions* options) {
  if (placement == nullptr || options == nullptr) return 0;
  const lb::Options o = ToOptions(*options);
  // The first factor is a size_t, so the product is computed at that width. A 640 x 640 colour
  // canvas with 4-byte samples takes 3 * 640 * 640 * 4 = 4915200 bytes; gray takes a third of
  // that.
  return static_cast<size_t>(o.gray ? 1 : 3) * placement->canvas_width * placement->canvas_height *
         lb::SampleBytes(o.dtype);
}

namespace pixelprep::capi {

// The scale and offsets come from placed_width x placed_height while the pixels come from image,
// so the two sizes may differ. PixelprepTensor passes the image's own size for both.
int TensorPlacedBy(const ImageBuffer* image, int32_t placed_width, int32_t placed_height,
                   const PixelprepTensorOptions* options, PixelprepPlacement* placement,
                   void* tensor, size_t tensor_bytes, char* error, size_t error_size) {
  Report("", error, error_size);
  try {
    if (image == nullptr || options == nullptr || tensor == nullptr) {
      Report("no image, options or tensor given", error, error_size);
      return 1;
    }
    // The options are validated before they are converted, and the placement is computed only
    // after the image has passed too.
    const std::string refusal = Refusal(*options);
    if (!refusal.empty()) {
      Report(refusal, error, error_size);
      return 1;
    }
    if (image->channels != 3 || image->data == nullptr || image->width < 1 || image->height < 1) {
      Report("the image is not three channels of at least one pixel", error, error_size);
      return 1;
    }
    const lb::Options o = ToOptions(*options);
    const lb::Placement p = lb::Place(placed_width, placed_height, o);
    // The leading :: is needed: inside this namespace a plain ToRecord finds the overload for
    // tensor options first, which hides the placement one at file scope.
    const PixelprepPlacement record = ::ToRecord(p);
    // The required size depends on the placed canvas, so this test has to follow Place, and it has
    // to precede LetterboxTensor, which writes to the buffer.
    if (tensor_bytes < PixelprepTensorBytes(&record, options)) {
      Report("the tensor buffer is smaller than the tensor", error, error_size);
      return 1;
    }
    // Working canvas for this one call; it is freed on return, and the caller receives just the
    // tensor.
    pixelprep::io::Bgr8Image canvas;
    std::string reason;
    if (!lb::LetterboxTensor(*image, o, p, &canvas, tensor, &reason)) {
      Report(reason, error, error_size);
      return 1;
    }
    // Written after the tensor has succeeded, so on failure the caller's placement keeps its
    // earlier contents.
    if (placement != nullptr) *placement = record;
    return 0;
  } catch (const std::bad_alloc&) {
    // Comes before the std::exception handler, which would otherwise catch this derived type and
    // report its what() text.
    Report("out of memory", error, error_size);
  } catch (const std::exception& e) {
    Report(e.what(), error, error_size);
  }
  return 1;
}

}  // namespace pixelprep::capi

extern "C" int PixelprepTensor(const ImageBuffer* image, const PixelprepTensorOptions* options,
                               PixelprepPlacement* placement, void* tensor, size_t tensor_bytes,
                               char* error, size_t error_size) {
  // The null tests keep the size arguments from dereferencing a null image; the 0 x 0 passed
  // instead is never placed, because TensorPlacedBy refuses a null image first.
  return pixelprep::capi::TensorPlacedBy(image, image == nullptr ? 0 : image->width,
                                         image == nullptr ? 0 : image->height, options, placement,
                                         tensor, tensor_bytes, error, error_size);
}
