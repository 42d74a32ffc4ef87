// The pipelines models are trained with, as sets of options: torchvision's
// classification transform and the detection letterbox. A preset fixes
// every option of its pipeline's geometry, arithmetic and reading and
// leaves open the numbers each set of trained weights names.
#ifndef PIXELPREP_PIPELINE_LETTERBOX_PRESETS_H_
#define PIXELPREP_PIPELINE_LETTERBOX_PRESETS_H_

#include <string>

#include "image_io.h"
#include "letterbox.h"

namespace pixelprep::letterbox {

// In the order, and with the numbers, of the header's PixelprepPreset.
enum class Preset { kNone, kTorchvision, kUltralytics };

extern const char kPresetChoices[];  // "none,torchvision,ultralytics"
const char* PresetName(Preset preset);

// The options preset sets and the caller may not set beside it, as
// pixelprep-letterbox names them, ',' between ("fit,align,...").
const char* PresetFixes(Preset preset);

// Sets into options and read what preset implies: the fixed options and
// the defaults of the open ones (torchvision: filter pil-bilinear,
// ImageNet's mean and deviation). The canvas size and resize are the
// caller's; kNone changes nothing.
void ApplyPreset(Preset preset, Options* options, io::ReadOptions* read);

// The reason options do not make preset's pipeline ("" when they do):
// torchvision needs a resize.
std::string PresetRefusal(Preset preset, const Options& options);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_PIPELINE_LETTERBOX_PRESETS_H_
