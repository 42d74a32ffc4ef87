// HEIC (and other HEIF images libheif decodes) through libheif: the primary
// image as RGB, 10- and 12-bit samples scaled as 16-bit PNGs are. libheif
// itself turns the image upright (rotation, mirror and the clean aperture
// crop) unless the orientation is to be ignored, when ignore_transformations
// keeps the stored pixels. libheif 1.15's API (heif.h) has no call that reads
// an item's irot or imir property, so the orientation reported, and the
// stored size, come from the file's boxes (isobmff_orientation.h); libheif
// turns as ApplyOrientation does (the tests hold it to that for each of the
// eight). Decoding warnings are damage.
#include <libheif/heif.h>

#include <memory>

#include "buffer_decoders.h"
#include "decoders.h"
#include "isobmff_orientation.h"
#include "sample_rules.h"

namespace pixelprep::io {
namespace {

template <typename T, void (*Release)(T*)>
struct Releaser {
  void operator()(T* object) const { Release(object); }
};
using Context = std::unique_ptr<heif_context, Releaser<heif_context, heif_context_free>>;
using Handle = std::unique_ptr<heif_image_handle,
                               Releaser<const heif_image_handle, heif_image_handle_release>>;
using Image = std::unique_ptr<heif_image, Releaser<const heif_image, heif_image_release>>;
using Options = std::unique_ptr<heif_decoding_options,
                                Releaser<heif_decoding_options, heif_decoding_options_free>>;

// libheif's reason, or false when it is about memory (thrown instead).
std::string Reason(const heif_error& failure) {
  if (failure.code == heif_error_Memory_allocation_error) throw std::bad_alloc();
  const bool unsupported = failure.code == heif_error_Unsupported_filetype ||
                           failure.code == heif_error_Unsupported_feature;
  return std::string(unsupported ? "unsupported HEIC: " : "damaged HEIC: ") + failure.message;
}

// Samples of bits bits (8, or more in 16-bit little-endian words), red first,
// to blue-green-red and alpha.
void ToBgr(const uint8_t* plane, int stride, int bits, int channels, Bgr8Image* out) {
  const uint32_t max = (1u << bits) - 1;
  uint8_t* dst = out->pixels.data();
  for (int y = 0; y < out->height; ++y) {
    const uint8_t* row = plane + static_cast<size_t>(stride) * y;
    for (int x = 0; x < out->width; ++x, dst += channels) {
      for (int c = 0; c < channels; ++c) {
        const int from = c < 3 ? 2 - c : 3;
        const size_t at = static_cast<size_t>(x) * channels + from;
        dst[c] = bits == 8 ? row[at] : ScaleToByte(row[2 * at] | (row[2 * at + 1] << 8), max);
      }
    }
  }
}

}  // namespace

bool ReadHeic(const Encoded& file, const ReadOptions& options, Bgr8Image* out, ReadInfo* info,
              std::string* error) {
  static const heif_error initialised = heif_init(nullptr);
  if (initialised.code != heif_error_Ok) {
    *error = file.path + ": unsupported HEIC: " + initialised.message;
    return false;
  }
  Context context(heif_context_alloc());
  if (!context) throw std::bad_alloc();
  heif_error failure =
      heif_context_read_from_memory_without_copy(context.get(), file.data, file.size, nullptr);
  heif_image_handle* raw_handle = nullptr;
  if (failure.code == heif_error_Ok) {
    failure = heif_context_get_primary_image_handle(context.get(), &raw_handle);
  }
  Handle handle(raw_handle);
  if (failure.code != heif_error_Ok) {
    *error = file.path + ": " + Reason(failure);
    return false;
  }
  // libheif gives the upright size: the stored one is turned back.
  const int orientation = IsoMediaFileOrientation(file.data, file.size);
  const bool turned = orientation >= 5;
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  const int stored_width = turned ? height : width;
  const int stored_height = turned ? width : height;
  if (static_cast<int64_t>(width) * height > options.max_pixels) {
    *error = file.path + ": " + TooManyPixels(stored_width, stored_height, options.max_pixels);
    return false;
  }
  // A grid's tiles, an alpha plane and thumbnails declare pixels of their
  // own, which libheif decodes too: together they may take a few times the
  // image (coded sizes round up), never more.
  if (IsoMediaImagePixels(file.data, file.size) > 4 * options.max_pixels + (1 << 16)) {
    *error = file.path + ": unsupported HEIC: its image items hold more than 4 times the " +
             "limit of " + std::to_string(options.max_pixels) + " pixels";
    return false;
  }
  const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
  const bool pad =
      heif_image_handle_has_alpha_channel(handle.get()) && options.alpha == Alpha::kPad;
  const heif_chroma chroma =
      deep ? (pad ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
           : (pad ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  {
    // libde265's pictures (Y, U, V at most, 2 bytes a sample past 8 bits;
    // the one decoded and one it may hold; as much again for an alpha
    // image), libheif's interleaved RGB and its turned copy, the pixels.
    const int64_t pixels = int64_t{width} * height;
    const int64_t sample = deep ? 2 : 1;
    const int channels = pad ? 4 : 3;
    const int64_t alpha = heif_image_handle_has_alpha_channel(handle.get()) ? 2 : 1;
    BeforePixels(options, stored_width, stored_height,
                 static_cast<int64_t>(file.size) + alpha * 2 * 3 * sample * pixels +
                     2 * channels * sample * pixels + channels * pixels);
  }
  Options decoding(heif_decoding_options_alloc());
  if (!decoding) throw std::bad_alloc();
  decoding->ignore_transformations = options.apply_orientation ? 0 : 1;
  decoding->convert_hdr_to_8bit = 0;
  heif_image* raw_image = nullptr;
  failure =
      heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB, chroma, decoding.get());
  Image image(raw_image);
  if (failure.code != heif_error_Ok) {
    *error = file.path + ": " + Reason(failure);
    return false;
  }
  heif_error warning;
  if (heif_image_get_decoding_warnings(image.get(), 0, &warning, 1) > 0) {
    // The warning's message text is not the image's to keep (libheif 1.15
    // may have freed it): its numbers name it instead.
    info->damaged = true;
    info->damage = "libheif decoding warning " + std::to_string(warning.code) + "." +
                   std::to_string(warning.subcode);
    if (!options.allow_damaged) {
      *error = file.path + ": damaged HEIC: " + info->damage;
      return false;
    }
  }
  int stride = 0;
  const uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
  if (plane == nullptr || bits < 8 || bits > 16) {
    *error = file.path + ": unsupported HEIC: no interleaved RGB from libheif";
    return false;
  }
  const int channels = pad ? 4 : 3;
  out->width = heif_image_get_width(image.get(), heif_channel_interleaved);
  out->height = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (!TryResize(&out->pixels, static_cast<size_t>(out->width) * out->height * channels)) {
    throw std::bad_alloc();
  }
  ToBgr(plane, stride, bits, channels, out);
  FinishAlpha(options, channels, out);
  if (options.apply_orientation) {
    info->orientation = orientation;
    info->upright = true;
    info->stored_width = turned ? out->height : out->width;
    info->stored_height = turned ? out->width : out->height;
  }
  return true;
}

}  // namespace pixelprep::io
