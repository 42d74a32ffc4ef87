/*
 * Turns a preset into concrete settings for Place and the extraction, and names the options a
 * caller must then leave alone. ApplyPreset overwrites its fields unconditionally, so a caller's
 * own filter, mean or deviation has to be written after it, and PresetRefusal checks the finished
 * options.
 */
#include "presets.h"

namespace pixelprep::letterbox {

// The header's extern declaration gives this const array external linkage; without that include it
// would be local to this file.
const char kPresetChoices[] = "none,torchvision,ultralytics";

const char* PresetName(Preset preset) {
  switch (preset) {
    case Preset::kTorchvision:
      return "torchvision";
    case Preset::kUltralytics:
      return "ultralytics";
    case Preset::kNone:
      break;
  }
  return "none";
}

// What both pipelines fix: the geometry, the arithmetic, the layout and
// the reading.
#define PIXELPREP_PRESET_COMMON                                                   \
  "fit,align,no-upscale,minimal,stride,pad,normalize,gray,bgr,interleaved,dtype," \
  "ignore-orientation,alpha,sixteen-bit"

// Keep in step with ApplyPreset: the torchvision list omits filter, mean and std because that
// branch sets them only as defaults, and resize because it leaves it untouched.
const char* PresetFixes(Preset preset) {
  switch (preset) {
    case Preset::kTorchvision:
      return PIXELPREP_PRESET_COMMON;
    case Preset::kUltralytics:
      return PIXELPREP_PRESET_COMMON ",filter,mean,std,resize";
    case Preset::kNone:
      break;
  }
  return "";
}

void ApplyPreset(Preset preset, Options* options, io::ReadOptions* read) {
  if (preset == Preset::kNone) return;
  const Options plain;
  options->align = Align::kCenter;
  options->no_upscale = false;
  options->minimal = false;
  options->stride = plain.stride;
  options->gray = false;
  options->bgr = false;
  options->interleaved = false;
  options->dtype = Dtype::kFloat32;
  options->normalize = Normalize::kTorch;
  read->alpha = io::Alpha::kDrop;
  if (preset == Preset::kTorchvision) {
    // Resize + CenterCrop + ToTensor + Normalize on PIL's
    // Image.open(path).convert("RGB"); CenterCrop pads with zeros.
    static constexpr float kImagenetMean[3] = {0.485f, 0.456f, 0.406f};
    static constexpr float kImagenetStd[3] = {0.229f, 0.224f, 0.225f};
    options->fit = Fit::kCrop;
    options->half_even = false;
    options->filter = filters::Filter::kPilBilinear;
    for (int c = 0; c < 3; ++c) {
      options->pad_rgb[c] = 0;
      options->mean_rgb[c] = kImagenetMean[c];
      options->std_rgb[c] = kImagenetStd[c];
    }
    options->subtract_mean = true;
    read->apply_orientation = false;
    read->sixteen_bit = io::SixteenBit::kPil;
    return;
  }
  // cv2.imread, then the letterbox with auto=False, scaleup=True, centred:
  // cv2.resize INTER_LINEAR to round(w r) x round(h r) (Python's round),
  // padded with 114, RGB, CHW, float32 / 255.
  options->fit = Fit::kLetterbox;
  // Matters on ties: 1280x721 on a 640x640 canvas scales by 0.5, and 360.5 rows become 360, not
  // 361.
  options->half_even = true;
  options->resize = 0;
  options->filter = filters::Filter::kCvLinear;
  for (int c = 0; c < 3; ++c) {
    options->pad_rgb[c] = 114;
    options->mean_rgb[c] = 0.0f;
    options->std_rgb[c] = 1.0f;
  }
  options->subtract_mean = false;
  read->apply_orientation = true;
  read->sixteen_bit = io::SixteenBit::kHighByte;
}

std::string PresetRefusal(Preset preset, const Options& options) {
  // With resize 0, Place would skip ResizeAndCrop and scale straight to the canvas. With 256, a
  // 500x375 image becomes 341x256 before the cut.
  if (preset == Preset::kTorchvision && options.resize < 1) {
    return "the torchvision preset needs a resize (the shorter side, 256, 232, ...)";
  }
  return "";
}

}  // namespace pixelprep::letterbox
