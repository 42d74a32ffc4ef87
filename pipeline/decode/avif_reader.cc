// AVIF through libavif (and the AV1 decoder it picks): the primary image,
// converted to RGB by libavif as avifdec does, 10- and 12-bit images at 16
// bits and then scaled as 16-bit PNGs are; the rotation and mirror
// properties as the orientation.
#include <avif/avif.h>

#include <memory>
#include <vector>

#include "buffer_decoders.h"
#include "decoders.h"
#include "sample_rules.h"

namespace pixelprep::io {
namespace {

struct DecoderDeleter {
  void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};

bool Unsupported(avifResult result) {
  return result == AVIF_RESULT_NO_CODEC_AVAILABLE || result == AVIF_RESULT_UNSUPPORTED_DEPTH ||
         result == AVIF_RESULT_NOT_IMPLEMENTED;
}

int Orientation(const avifImage& image) {
  const int angle = (image.transformFlags & AVIF_TRANSFORM_IROT) ? image.irot.angle : 0;
  const int mirror = (image.transformFlags & AVIF_TRANSFORM_IMIR) ? image.imir.mode : -1;
  return IsoMediaOrientation(angle, mirror);
}

}  // namespace

bool ReadAvif(const Encoded& file, const ReadOptions& options, Bgr8Image* out, ReadInfo* info,
              std::string* error) {
  std::unique_ptr<avifDecoder, DecoderDeleter> decoder(avifDecoderCreate());
  if (!decoder) throw std::bad_alloc();
  decoder->maxThreads = 1;  // the caller runs one image per thread
  // libavif's own pixel limit (2^28, the default max_pixels) stays: it
  // takes no higher one.
  decoder->ignoreExif = AVIF_TRUE;
  decoder->ignoreXMP = AVIF_TRUE;
  const auto failed = [&](avifResult result) {
    if (result == AVIF_RESULT_OUT_OF_MEMORY) throw std::bad_alloc();
    const char* detail =
        decoder->diag.error[0] != '\0' ? decoder->diag.error : avifResultToString(result);
    *error =
        file.path + (Unsupported(result) ? ": unsupported AVIF: " : ": damaged AVIF: ") + detail;
    return false;
  };
  avifResult result = avifDecoderSetIOMemory(decoder.get(), file.data, file.size);
  if (result == AVIF_RESULT_OK) result = avifDecoderParse(decoder.get());
  if (result != AVIF_RESULT_OK) return failed(result);
  const avifImage& header = *decoder->image;
  if (static_cast<int64_t>(header.width) * header.height > options.max_pixels) {
    *error = file.path + ": " + TooManyPixels(header.width, header.height, options.max_pixels);
    return false;
  }
  {
    // The AV1 decoder's picture (Y, U, V and alpha at most, 2 bytes a sample
    // past 8 bits) and one more it may hold, the 16-bit RGB of a deep image,
    // the pixels and the upright copy.
    const int64_t pixels = int64_t{header.width} * header.height;
    const int64_t sample = header.depth > 8 ? 2 : 1;
    BeforePixels(options, static_cast<int>(header.width), static_cast<int>(header.height),
                 static_cast<int64_t>(file.size) + 2 * 4 * sample * pixels +
                     (sample == 2 ? 8 * pixels : 0) + (4 + 3) * pixels);
  }
  result = avifDecoderNextImage(decoder.get());
  if (result != AVIF_RESULT_OK) return failed(result);
  avifImage* image = decoder->image;
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image);
  // Without alpha in its output libavif would composite onto black.
  const int channels = image->alphaPlane != nullptr ? 4 : 3;
  rgb.format = channels == 4 ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_BGR;
  rgb.depth = image->depth > 8 ? 16 : 8;
  const size_t samples = static_cast<size_t>(image->width) * image->height * channels;
  std::vector<uint16_t> deep;
  if (!TryResize(&out->pixels, samples) || (rgb.depth == 16 && !TryResize(&deep, samples))) {
    throw std::bad_alloc();
  }
  rgb.pixels = rgb.depth == 16 ? reinterpret_cast<uint8_t*>(deep.data()) : out->pixels.data();
  rgb.rowBytes = static_cast<uint32_t>(image->width * channels * (rgb.depth / 8));
  result = avifImageYUVToRGB(image, &rgb);
  if (result != AVIF_RESULT_OK) return failed(result);
  for (size_t i = 0; i < deep.size(); ++i) out->pixels[i] = ScaleToByte(deep[i], 65535);
  out->width = static_cast<int>(image->width);
  out->height = static_cast<int>(image->height);
  if (options.apply_orientation) info->orientation = Orientation(*image);
  FinishAlpha(options, channels, out);
  return true;
}

}  // namespace pixelprep::io
