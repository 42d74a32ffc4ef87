// WebP (lossy, lossless, with or without alpha; a still image) through
// libwebp, its EXIF orientation through libwebpdemux.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>

#include "buffer_decoders.h"
#include "decoders.h"
#include "exif_orientation.h"
#include "sample_rules.h"

namespace pixelprep::io {
namespace {

// Meant for statuses other than OK: the default also takes in VP8_STATUS_OK and would call it
// damage.
std::string Reason(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "unsupported WebP: a feature libwebp lacks";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "damaged WebP: the file ends early";
    default:
      return "damaged WebP: invalid data";
  }
}

// The orientation in an EXIF chunk, which writers store with or without
// the "Exif\0\0" of a JPEG segment before its TIFF header.
int Orientation(const Encoded& file) {
  const WebPData data = {file.data, file.size};
  WebPDemuxer* demux = WebPDemux(&data);
  // Orientation 1 is EXIF's upright, so a container the demuxer cannot parse counts as unrotated
  // and does not fail the read.
  if (demux == nullptr) return 1;
  int orientation = 1;
  WebPChunkIterator chunk;
  // The iterator is filled only when the lookup succeeds, so its release stays inside this branch.
  // Chunk numbers start at 1.
  if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) &&
      WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
    const uint8_t* bytes = chunk.chunk.bytes;
    const size_t size = chunk.chunk.size;
    // The size test must come first, or memcmp could read past a chunk shorter than 6 bytes.
    orientation = size >= 6 && std::memcmp(bytes, "Exif\0\0", 6) == 0
                      ? ExifOrientation(bytes, size)
                      : TiffExifOrientation(bytes, size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  WebPDemuxDelete(demux);
  return orientation;
}

}  // namespace

bool ReadWebp(const Encoded& file, const ReadOptions& options, Bgr8Image* out, ReadInfo* info,
              std::string* error) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) {
    *error = file.path + ": libwebp is not the version built against";
    return false;
  }
  // Reads only the header into config.input, so animation and the pixel limit are checked before
  // any pixel memory is allocated.
  VP8StatusCode status = WebPGetFeatures(file.data, file.size, &config.input);
  if (status == VP8_STATUS_OK && config.input.has_animation) {
    *error = file.path + ": unsupported WebP: animated";
    return false;
  }
  if (status != VP8_STATUS_OK) {
    *error = file.path + ": " + Reason(status);
    return false;
  }
  const WebPBitstreamFeatures& header = config.input;
  // Widening one factor first keeps the product from overflowing int.
  if (static_cast<int64_t>(header.width) * header.height > options.max_pixels) {
    *error = file.path + ": " + TooManyPixels(header.width, header.height, options.max_pixels);
    return false;
  }
  // Alpha is decoded only when it will be padded; otherwise libwebp writes three channels and
  // drops it.
  const int channels = options.alpha == Alpha::kPad && header.has_alpha ? 4 : 3;
  const size_t stride = static_cast<size_t>(header.width) * channels;
  // Rows are packed without padding: 5 pixels of 4 channels give a stride of 20 bytes.
  if (!TryResize(&out->pixels, stride * header.height)) {
    *error = file.path + ": out of memory";
    return false;
  }
  out->width = header.width;
  out->height = header.height;
  config.output.colorspace = channels == 4 ? MODE_BGRA : MODE_BGR;
  // libwebp writes straight into out->pixels, so the vector must have its final size before its
  // pointer is taken and must not be resized until WebPDecode returns.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out->pixels.data();
  config.output.u.RGBA.stride = static_cast<int>(stride);
  config.output.u.RGBA.size = out->pixels.size();
  status = WebPDecode(file.data, file.size, &config);
  // Runs before the status test so that both outcomes pass through it; external memory stays with
  // out.
  WebPFreeDecBuffer(&config.output);
  // On this failure out already has its new size and may hold some decoded rows, so only the
  // return value tells whether it is usable.
  if (status != VP8_STATUS_OK) {
    *error = file.path + ": " + Reason(status);
    return false;
  }
  if (options.apply_orientation) info->orientation = Orientation(file);
  FinishAlpha(options, channels, out);
  return true;
}

}  // namespace pixelprep::io
