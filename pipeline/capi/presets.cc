// The preset C entry points over presets.h.
#include "presets.h"

#include <string>

#include "image_io.h"
#include "pixelprep/pipeline.h"
#include "report.h"
#include "tensor_records.h"

namespace {

namespace lb = pixelprep::letterbox;

// A range test, which relies on the presets being numbered without gaps from None to Ultralytics;
// a preset added outside that range would be refused by the entry points here.
bool Known(int32_t preset) {
  return preset >= PixelprepPresetNone && preset <= PixelprepPresetUltralytics;
}

}  // namespace

extern "C" const char* PixelprepPresetName(int32_t preset) {
  return Known(preset) ? lb::PresetName(static_cast<lb::Preset>(preset)) : nullptr;
}

extern "C" const char* PixelprepPresetFixes(int32_t preset) {
  return Known(preset) ? lb::PresetFixes(static_cast<lb::Preset>(preset)) : nullptr;
}

// Either record may be null. Without options the preset is applied to default tensor options and
// the result is dropped, so a caller can fetch the reading rules alone.
extern "C" int PixelprepApplyPreset(int32_t preset, PixelprepTensorOptions* options,
                                    PixelprepReadOptions* read) {
  if (!Known(preset)) return 1;
  lb::Options tensor;
  if (options != nullptr) tensor = pixelprep::capi::ToOptions(*options);
  // Only the reading rules a preset sets travel through this record.
  pixelprep::io::ReadOptions reading;
  lb::ApplyPreset(static_cast<lb::Preset>(preset), &tensor, &reading);
  if (options != nullptr) *options = pixelprep::capi::ToRecord(tensor);
  // With no preset, reading still holds plain defaults; copying them would overwrite the caller's
  // own reading rules, so read stays as it was.
  if (read != nullptr && preset != PixelprepPresetNone) {
    read->apply_orientation = reading.apply_orientation;
    read->alpha_pad = reading.alpha == pixelprep::io::Alpha::kPad;
    read->sixteen_bit = static_cast<int32_t>(reading.sixteen_bit);
  }
  return 0;
}

extern "C" int PixelprepCheckPreset(int32_t preset, const PixelprepTensorOptions* options,
                                    char* error, size_t error_size) {
  // Cleared first, so that running out of memory below leaves an empty text with status 1 rather
  // than an old reason.
  pixelprep::capi::Report("", error, error_size);
  if (!Known(preset) || options == nullptr) {
    pixelprep::capi::Report("unknown preset or no options", error, error_size);
    return 1;
  }
  try {
    const std::string refusal =
        lb::PresetRefusal(static_cast<lb::Preset>(preset), pixelprep::capi::ToOptions(*options));
    pixelprep::capi::Report(refusal, error, error_size);
    // An empty refusal is the success signal: the preset accepts these options.
    return refusal.empty() ? 0 : 1;
  } catch (...) {  // no memory for the reason's text
    return 1;
  }
}
