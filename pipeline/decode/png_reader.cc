// PNG through libpng's row interface, which applies only the transforms
// asked for: no gamma (gAMA, sRGB) or profile (iCCP) conversion.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "decoders.h"
#include "exif_orientation.h"
#include "pixel_rules.h"

namespace pixelprep::io {
namespace {

// Where the decoder stands when libpng reports.
enum class Stage { kHeader, kPixels, kEnd };

struct PngErrors {
  std::jmp_buf jump;
  Stage stage = Stage::kHeader;
  std::string message;  // of the error that jumped
  std::string warning;  // the first one while reading the image data or later
  std::vector<png_bytep> rows;
  bool no_memory = false;     // the error is ours: the pixels did not fit
  bool sixteen_bits = false;  // the rows hold 16-bit samples (KeepsSixteenBits)
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  errors->message = message;
  std::longjmp(errors->jump, 1);
}

// Warnings about metadata (an odd colour profile, a bad or repeated
// ancillary chunk) leave the pixels whole; those about the image data
// ("Too much image data", a stream that goes on) mean damaged data.
void OnWarning(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  const bool about_pixels = errors->stage == Stage::kPixels ||
                            (errors->stage == Stage::kEnd && std::strncmp(message, "IDAT", 4) == 0);
  if (about_pixels && errors->warning.empty()) errors->warning = message;
}

// Whether the rows keep their 16-bit samples for ReduceToBytes: PIL's rule
// for gray, which no libpng transform gives.
bool KeepsSixteenBits(png_structp png, png_infop info, const ReadOptions& options) {
  return options.sixteen_bit == SixteenBit::kPil && png_get_bit_depth(png, info) == 16 &&
         png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY;
}

// PIL's bytes of the big-endian 16-bit samples of count pixels of channels
// each, in place: gray clipped at 255, alpha (a fourth channel, from tRNS)
// by its high byte.
void ReduceToBytes(uint8_t* samples, size_t count, int channels) {
  for (size_t i = 0; i < count * channels; ++i) {
    const int value = samples[2 * i] << 8 | samples[2 * i + 1];
    samples[i] = static_cast<uint8_t>(i % channels == 3 ? value >> 8 : std::min(value, 255));
  }
}

// Sets the transforms from the header: 8-bit samples (16-bit ones by
// options.sixteen_bit, or kept for ReduceToBytes), three colour channels in
// blue, green, red order, and a fourth for alpha only when it is to be
// composited. Returns the channels of the rows libpng will deliver.
int SetTransforms(png_structp png, png_infop info, const ReadOptions& options) {
  const int color = png_get_color_type(png, info);
  if (options.sixteen_bit == SixteenBit::kScale) {
    png_set_scale_16(png);
  } else if (!KeepsSixteenBits(png, info, options)) {
    png_set_strip_16(png);
  }
  if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
  }
  if (options.alpha == Alpha::kPad) {
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  } else {
    png_set_strip_alpha(png);
  }
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_channels(png, info);
}

// The EXIF orientation of a file read to its end (eXIf may follow the image
// data), or 1.
int Orientation(png_structp png, png_infop info, const ReadOptions& options) {
  png_uint_32 size = 0;
  png_bytep exif = nullptr;
  if (!options.apply_orientation || png_get_eXIf_1(png, info, &size, &exif) == 0) {
    return 1;
  }
  return TiffExifOrientation(exif, size);
}

// Decodes into out (three or four bytes a pixel, returned in *channels).
// No object with a destructor is alive in this frame when the error handler
// jumps back into it.
bool Decode(FILE* file, const std::string& path, const ReadOptions& options, PngErrors* errors,
            Bgr8Image* out, int* channels, ReadInfo* info, std::string* error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, errors, OnError, OnWarning);
  png_infop png_info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png_info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *error = path + ": out of memory";
    return false;
  }
  if (setjmp(errors->jump)) {
    const std::string message =
        std::feof(file) ? "the file ends early (" + errors->message + ")" : errors->message;
    if (errors->stage == Stage::kEnd) {
      // Every row arrived; what follows the image data is damaged.
      info->orientation = Orientation(png, png_info, options);
      png_destroy_read_struct(&png, &png_info, nullptr);
      info->damaged = true;
      info->damage = message;
      return true;
    }
    png_destroy_read_struct(&png, &png_info, nullptr);
    *error = path + (errors->no_memory ? ": out of memory" : ": damaged PNG: " + message);
    return false;
  }
  png_init_io(png, file);
  // The pixel limit below is ours; libpng's own would refuse first.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(png, png_info);
  const png_uint_32 width = png_get_image_width(png, png_info);
  const png_uint_32 height = png_get_image_height(png, png_info);
  if (static_cast<int64_t>(width) * height > options.max_pixels) {
    *error = path + ": " + TooManyPixels(width, height, options.max_pixels);
    png_destroy_read_struct(&png, &png_info, nullptr);
    return false;
  }
  // libpng holds two rows as stored (up to 8 bytes a pixel at 16 bits).
  const int64_t stored_row = png_get_rowbytes(png, png_info) + 1;
  errors->sixteen_bits = KeepsSixteenBits(png, png_info, options);
  *channels = SetTransforms(png, png_info, options);
  const size_t row_bytes = static_cast<size_t>(width) * *channels * (errors->sixteen_bits ? 2 : 1);
  const int64_t pixels = static_cast<int64_t>(width) * height;
  BeforePixels(options, static_cast<int>(width), static_cast<int>(height),
               2 * stored_row + int64_t{8} * height + (*channels + 3) * pixels +
                   (errors->sixteen_bits ? static_cast<int64_t>(row_bytes) * height : 0));
  if (png_get_rowbytes(png, png_info) != row_bytes) {
    png_error(png, "unexpected row size");
  }
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  if (!TryResize(&out->pixels, row_bytes * height) || !TryResize(&errors->rows, height)) {
    errors->no_memory = true;
    png_error(png, "out of memory");
  }
  for (png_uint_32 y = 0; y < height; ++y) {
    errors->rows[y] = out->pixels.data() + row_bytes * y;
  }
  errors->stage = Stage::kPixels;
  png_read_image(png, errors->rows.data());
  errors->stage = Stage::kEnd;
  png_read_end(png, png_info);
  info->orientation = Orientation(png, png_info, options);
  png_destroy_read_struct(&png, &png_info, nullptr);
  if (!errors->warning.empty()) {
    info->damaged = true;
    info->damage = errors->warning;
  }
  return true;
}

}  // namespace

bool ReadPng(FILE* file, const std::string& path, const ReadOptions& options, Bgr8Image* out,
             ReadInfo* info, std::string* error) {
  PngErrors errors;
  int channels = 3;
  if (!Decode(file, path, options, &errors, out, &channels, info, error)) {
    return false;
  }
  if (info->damaged && !options.allow_damaged) {
    *error = path + ": damaged PNG: " + info->damage;
    return false;
  }
  const size_t pixels = static_cast<size_t>(out->width) * out->height;
  if (errors.sixteen_bits) {
    ReduceToBytes(out->pixels.data(), pixels, channels);
    out->pixels.resize(pixels * channels);
  }
  if (channels == 4) {
    const uint8_t pad_bgr[3] = {options.pad_rgb[2], options.pad_rgb[1], options.pad_rgb[0]};
    CompositeOntoPad(out->pixels.data(), out->pixels.data(), pixels, pad_bgr);
    out->pixels.resize(pixels * 3);
  }
  return true;
}

}  // namespace pixelprep::io
