// The decoders that read a whole encoded photo from memory: WebP, TIFF,
// BMP, AVIF and HEIC. Like ReadPng and ReadJpeg (decoders.h) each leaves out
// in the stored orientation with info->orientation set to the one the file
// asks for (1 when options.apply_orientation is off; ReadHeic, whose libheif
// turns the pixels, leaves them upright and says so in info->upright, with
// the stored size), checks the pixel limit from the header before obtaining
// pixel memory, and fails as ReadImage does, its reason starting with path.
#ifndef PIXELPREP_PIPELINE_DECODE_BUFFER_DECODERS_H_
#define PIXELPREP_PIPELINE_DECODE_BUFFER_DECODERS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "image_io.h"

namespace pixelprep::io {

// An encoded photo in memory, and the name its reasons start with.
struct Encoded {
  const uint8_t* data;
  size_t size;
  const std::string& path;
};

// Each reader calls BeforePixels (image_io.h) once the header is read and
// before its pixel memory, counting the file held whole, the library's
// buffers, the pixels and the upright copy.

bool ReadWebp(const Encoded& file, const ReadOptions& options, Bgr8Image* out, ReadInfo* info,
              std::string* error);
bool ReadTiff(const Encoded& file, const ReadOptions& options, Bgr8Image* out, ReadInfo* info,
              std::string* error);
bool ReadBmp(const Encoded& file, const ReadOptions& options, Bgr8Image* out, ReadInfo* info,
             std::string* error);
bool ReadAvif(const Encoded& file, const ReadOptions& options, Bgr8Image* out, ReadInfo* info,
              std::string* error);
bool ReadHeic(const Encoded& file, const ReadOptions& options, Bgr8Image* out, ReadInfo* info,
              std::string* error);

}  // namespace pixelprep::io

#endif  // PIXELPREP_PIPELINE_DECODE_BUFFER_DECODERS_H_
