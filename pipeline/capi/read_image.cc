// The photo reader's C entry points over io::ReadImage: no exception
// crosses into the caller.
#include "pixelprep/pipeline.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "image_io.h"
#include "report.h"

namespace {

using pixelprep::capi::Report;

// The reader's options from the C record; false when a field is out of
// its range.
bool ToReadOptions(const PixelprepReadOptions& in, pixelprep::io::ReadOptions* out) {
  if (in.max_pixels < 1 || in.max_pixels > pixelprep::io::kLargestMaxPixels ||
      (in.alpha_pad != 0 && in.alpha_pad != 1) || in.sixteen_bit < PixelprepSixteenScale ||
      in.sixteen_bit > PixelprepSixteenPil) {
    return false;
  }
  out->apply_orientation = in.apply_orientation != 0;
  out->alpha = in.alpha_pad != 0 ? pixelprep::io::Alpha::kPad
                                 : pixelprep::io::Alpha::kDrop;
  std::copy(in.pad_rgb, in.pad_rgb + 3, out->pad_rgb);
  out->allow_damaged = in.allow_damaged != 0;
  out->max_pixels = in.max_pixels;
  out->sixteen_bit = static_cast<pixelprep::io::SixteenBit>(in.sixteen_bit);
  return true;
}

}  // namespace

extern "C" int PixelprepReadImage(const char* path,
                                  const PixelprepReadOptions* options,
                                  PixelprepDecodedImage* image,
                                  PixelprepReadInfo* info, char* damage,
                                  size_t damage_size, char* error,
                                  size_t error_size) {
  if (image == nullptr) return 1;
  *image = PixelprepDecodedImage{};
  if (info != nullptr) *info = PixelprepReadInfo{};
  Report("", damage, damage_size);
  if (path == nullptr) {
    Report("no path given", error, error_size);
    return 1;
  }
  try {
    pixelprep::io::ReadOptions read;
    if (options != nullptr && !ToReadOptions(*options, &read)) {
      Report(std::string(path) + ": read options out of range", error, error_size);
      return 1;
    }
    auto* decoded = new pixelprep::io::Bgr8Image;
    pixelprep::io::ReadInfo found;
    std::string reason;
    if (!pixelprep::io::ReadImage(path, read, decoded, &found, &reason)) {
      delete decoded;
      Report(reason, error, error_size);
      return 1;
    }
    *image = PixelprepDecodedImage{decoded->width, decoded->height,
                                   decoded->pixels.data(), decoded};
    if (info != nullptr) {
      *info = PixelprepReadInfo{found.stored_width, found.stored_height,
                                found.orientation, found.damaged ? 1 : 0};
    }
    Report(found.damage, damage, damage_size);
    return 0;
  } catch (const std::bad_alloc&) {
    Report(std::string(path) + ": out of memory", error, error_size);
  } catch (const std::exception& e) {
    Report(std::string(path) + ": " + e.what(), error, error_size);
  } catch (...) {
    Report(std::string(path) + ": unreadable", error, error_size);
  }
  return 1;
}

extern "C" void PixelprepReleaseImage(PixelprepDecodedImage* image) {
  if (image == nullptr) return;
  delete static_cast<pixelprep::io::Bgr8Image*>(image->owner);
  *image = PixelprepDecodedImage{};
}
