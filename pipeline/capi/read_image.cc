// The photo reader's C entry points over io::ReadImage and io::DecodeImage:
// no exception crosses into the caller.
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "image_io.h"
#include "letterbox.h"
#include "pixelprep/pipeline.h"
#include "report.h"
#include "tensor_records.h"

namespace {

using pixelprep::capi::Report;

// The reader's options from the C record, the fit a shrunk JPEG must cover
// kept in fit; false when a field is out of its range.
bool ToReadOptions(const PixelprepReadOptions& in, pixelprep::io::ReadOptions* out,
                   pixelprep::letterbox::Options* fit) {
  // The read options keep a raw pointer to fit, not a copy, so fit has to outlive the decoding.
  // Decode declares both in one scope for that reason.
  if (in.shrink_fit != nullptr) {
    // Checked before the conversion, with no error buffer: the detailed reason is dropped and the
    // caller sees the general "out of range" text.
    if (PixelprepCheckTensorOptions(in.shrink_fit, nullptr, 0) != 0) return false;
    *fit = pixelprep::capi::ToOptions(*in.shrink_fit);
    out->shrink_target = pixelprep::letterbox::FitTarget;
    out->shrink_target_context = fit;
  }
  // The sixteen_bit test takes the rules from Scale to Pil as consecutive numbers, which makes the
  // cast below land on a value in that range. alpha_pad must be exactly 0 or 1, whereas
  // apply_orientation and allow_damaged take any nonzero value as true.
  if (in.max_pixels < 1 || in.max_pixels > pixelprep::io::kLargestMaxPixels ||
      (in.alpha_pad != 0 && in.alpha_pad != 1) || in.sixteen_bit < PixelprepSixteenScale ||
      in.sixteen_bit > PixelprepSixteenPil) {
    return false;
  }
  out->apply_orientation = in.apply_orientation != 0;
  out->alpha = in.alpha_pad != 0 ? pixelprep::io::Alpha::kPad : pixelprep::io::Alpha::kDrop;
  std::copy(in.pad_rgb, in.pad_rgb + 3, out->pad_rgb);
  out->allow_damaged = in.allow_damaged != 0;
  out->max_pixels = in.max_pixels;
  out->sixteen_bit = static_cast<pixelprep::io::SixteenBit>(in.sixteen_bit);
  return true;
}

// The body of both entry points: decode(read options, image, info, reason)
// does the reading; name starts the reasons given here.
template <typename DecodeCall>
int Decode(const char* name, const PixelprepReadOptions* options, DecodeCall decode,
           PixelprepDecodedImage* image, PixelprepReadInfo* info, char* damage, size_t damage_size,
           char* error, size_t error_size) {
  // The try block covers the conversion, the reading and the copying of results; each handler
  // turns an exception into a reason and falls through to the final return 1.
  try {
    pixelprep::io::ReadOptions read;
    pixelprep::letterbox::Options fit;
    // Null options are valid and mean the defaults of ReadOptions and no shrinking target set
    // here.
    if (options != nullptr && !ToReadOptions(*options, &read, &fit)) {
      Report(std::string(name) + ": read options out of range", error, error_size);
      return 1;
    }
    // On the heap because the pixels must outlive this call. On success the C record points into
    // this object's pixel storage and keeps the object as owner, so the pixel pointer is good
    // until PixelprepReleaseImage deletes it.
    auto* decoded = new pixelprep::io::Bgr8Image;
    pixelprep::io::ReadInfo found;
    std::string reason;
    if (!decode(read, decoded, &found, &reason)) {
      // On a refused image nothing has been handed over yet, so the object is deleted here and the
      // caller's record stays zeroed.
      delete decoded;
      Report(reason, error, error_size);
      return 1;
    }
    *image =
        PixelprepDecodedImage{decoded->width, decoded->height, decoded->pixels.data(), decoded};
    if (info != nullptr) {
      *info = PixelprepReadInfo{found.stored_width, found.stored_height, found.orientation,
                                found.damaged ? 1 : 0, found.shrink};
    }
    // Damage is reported next to a successful status: an image can be returned and still carry a
    // damage text. After a failure the buffer keeps the empty string that Clear wrote.
    Report(found.damage, damage, damage_size);
    return 0;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so this handler has to come before the next one
    // to give its own text.
    Report(std::string(name) + ": out of memory", error, error_size);
  } catch (const std::exception& e) {
    Report(std::string(name) + ": " + e.what(), error, error_size);
  } catch (...) {
    Report(std::string(name) + ": unreadable", error, error_size);
  }
  return 1;
}

// Zeroes what the caller gets back; false when there is nowhere to put it.
bool Clear(PixelprepDecodedImage* image, PixelprepReadInfo* info, char* damage,
           size_t damage_size) {
  // Zeroing drops the owner pointer without deleting the image, so a record that still holds one
  // has to go through PixelprepReleaseImage before it is reused for another read.
  if (image == nullptr) return false;
  *image = PixelprepDecodedImage{};
  if (info != nullptr) *info = PixelprepReadInfo{};
  Report("", damage, damage_size);
  return true;
}

}  // namespace

extern "C" int PixelprepReadImage(const char* path, const PixelprepReadOptions* options,
                                  PixelprepDecodedImage* image, PixelprepReadInfo* info,
                                  char* damage, size_t damage_size, char* error,
                                  size_t error_size) {
  // Runs before the other checks, so later failures leave a zeroed record that can be passed to
  // PixelprepReleaseImage without harm. A null image returns 1 with no reason written.
  if (!Clear(image, info, damage, damage_size)) return 1;
  if (path == nullptr) {
    Report("no path given", error, error_size);
    return 1;
  }
  // Captures path by reference, which works because Decode calls it before returning and does not
  // keep it.
  const auto read = [&](const pixelprep::io::ReadOptions& read_options,
                        pixelprep::io::Bgr8Image* out, pixelprep::io::ReadInfo* found,
                        std::string* reason) {
    return pixelprep::io::ReadImage(path, read_options, out, found, reason);
  };
  return Decode(path, options, read, image, info, damage, damage_size, error, error_size);
}

extern "C" int PixelprepDecodeImage(const void* data, size_t size, const char* name,
                                    const PixelprepReadOptions* options,
                                    PixelprepDecodedImage* image, PixelprepReadInfo* info,
                                    char* damage, size_t damage_size, char* error,
                                    size_t error_size) {
  if (!Clear(image, info, damage, damage_size)) return 1;
  const char* label = name != nullptr ? name : PIXELPREP_DEFAULT_IMAGE_NAME;
  // Null data with size 0 passes this test and goes on to DecodeImage as an empty input.
  if (data == nullptr && size > 0) {
    Report(std::string(label) + ": no data given", error, error_size);
    return 1;
  }
  const auto decode = [&](const pixelprep::io::ReadOptions& read_options,
                          pixelprep::io::Bgr8Image* out, pixelprep::io::ReadInfo* found,
                          std::string* reason) {
    return pixelprep::io::DecodeImage(static_cast<const uint8_t*>(data), size, label, read_options,
                                      out, found, reason);
  };
  return Decode(label, options, decode, image, info, damage, damage_size, error, error_size);
}

// Deletes through owner, as the type Decode allocated, then zeroes the record. A second call on
// the same record deletes a null pointer, which does nothing; a copy of the record would still
// hold the old pointers, so release through one record.
extern "C" void PixelprepReleaseImage(PixelprepDecodedImage* image) {
  if (image == nullptr) return;
  delete static_cast<pixelprep::io::Bgr8Image*>(image->owner);
  *image = PixelprepDecodedImage{};
}
