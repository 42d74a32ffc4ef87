// Which decoder a photo needs, told by its first bytes alone (never by its
// name).
#ifndef PIXELPREP_PIPELINE_DECODE_IMAGE_FORMAT_H_
#define PIXELPREP_PIPELINE_DECODE_IMAGE_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace pixelprep::io {

enum class ImageFormat { kUnknown, kPng, kJpeg, kWebp, kTiff, kBmp, kAvif, kHeic };

// Bytes enough to tell every format apart: an ISO media file's ftyp box
// lists its brands within them.
constexpr size_t kFormatProbeBytes = 64;

// The format of a file starting with data (size bytes, at most
// kFormatProbeBytes of them looked at). An ISO media file is AVIF when one of
// its brands is an AVIF one, else HEIC when one is an HEVC or the generic
// image brand.
ImageFormat DetectFormat(const uint8_t* data, size_t size);

// "every format the reader knows", for the reason given for other files.
extern const char kKnownFormats[];

}  // namespace pixelprep::io

#endif  // PIXELPREP_PIPELINE_DECODE_IMAGE_FORMAT_H_
