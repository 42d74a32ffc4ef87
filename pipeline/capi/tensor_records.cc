/*
 * Copies each tensor option between the flat C record and the letterbox options, one function per
 * direction. The two functions mirror each other, so an option added to one belongs in the other
 * as well, or it is lost on that way. Neither checks ranges: enumerations are plain casts.
 */
#include "tensor_records.h"

#include "filter.h"

namespace pixelprep::capi {

namespace lb = letterbox;

lb::Options ToOptions(const PixelprepTensorOptions& in) {
  lb::Options out;
  out.width = in.width;
  out.height = in.height;
  out.fit = static_cast<lb::Fit>(in.fit);
  // Any value other than PixelprepAlignTopLeft becomes centre.
  out.align = in.align == PixelprepAlignTopLeft ? lb::Align::kTopLeft : lb::Align::kCenter;
  // Flags are integers in the record and any nonzero one counts as set, so a 5 comes back from
  // ToRecord as 1.
  out.no_upscale = in.no_upscale != 0;
  out.minimal = in.minimal != 0;
  out.stride = in.stride;
  out.subtract_mean = in.subtract_mean != 0;
  for (int c = 0; c < 3; ++c) {
    out.pad_rgb[c] = in.pad_rgb[c];
    out.mean_rgb[c] = in.mean_rgb[c];
    out.std_rgb[c] = in.std_rgb[c];
  }
  out.gray = in.gray != 0;
  out.interleaved = in.interleaved != 0;
  out.bgr = in.bgr != 0;
  out.dtype = static_cast<lb::Dtype>(in.dtype);
  out.filter = static_cast<filters::Filter>(in.filter);
  out.normalize = static_cast<lb::Normalize>(in.normalize);
  out.resize = in.resize;
  out.half_even = in.half_even != 0;
  out.rgb_image = in.rgb_image != 0;
  out.max_pixels = in.max_pixels;
  return out;
}

PixelprepTensorOptions ToRecord(const lb::Options& in) {
  PixelprepTensorOptions out = {};
  out.width = in.width;
  out.height = in.height;
  out.fit = static_cast<int32_t>(in.fit);
  out.align = in.align == lb::Align::kTopLeft ? PixelprepAlignTopLeft : PixelprepAlignCenter;
  out.no_upscale = in.no_upscale;
  out.minimal = in.minimal;
  out.stride = in.stride;
  out.subtract_mean = in.subtract_mean;
  for (int c = 0; c < 3; ++c) {
    // Narrowed to a byte, so only values from 0 to 255 survive the conversion.
    out.pad_rgb[c] = static_cast<uint8_t>(in.pad_rgb[c]);
    out.mean_rgb[c] = in.mean_rgb[c];
    out.std_rgb[c] = in.std_rgb[c];
  }
  out.gray = in.gray;
  out.interleaved = in.interleaved;
  out.bgr = in.bgr;
  out.dtype = static_cast<int32_t>(in.dtype);
  out.filter = static_cast<int32_t>(in.filter);
  out.normalize = static_cast<int32_t>(in.normalize);
  out.resize = in.resize;
  out.half_even = in.half_even;
  out.rgb_image = in.rgb_image;
  out.max_pixels = in.max_pixels;
  return out;
}

}  // namespace pixelprep::capi
