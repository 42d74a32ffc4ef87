#include "image_io.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "buffer_decoders.h"
#include "decoders.h"
#include "image_format.h"
#include "pixel_rules.h"

namespace pixelprep::io {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A whole file, for the decoders that take it from memory.
bool ReadWhole(FILE* file, const std::string& path, std::vector<uint8_t>* bytes,
               std::string* error) {
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!TryResize(bytes, static_cast<size_t>(size))) throw std::bad_alloc();
  if (std::fread(bytes->data(), 1, bytes->size(), file) != bytes->size()) {
    *error = path + ": " + (std::ferror(file) ? std::strerror(errno) : "changed while read");
    return false;
  }
  return true;
}

bool Unknown(const std::string& path, std::string* error) {
  *error = path + ": not a " + kKnownFormats + " file";
  return false;
}

// The decoders that take the whole file from memory.
bool DecodeEncoded(ImageFormat format, const Encoded& file, const ReadOptions& options,
                   Bgr8Image* out, ReadInfo* info, std::string* error) {
  switch (format) {
    case ImageFormat::kWebp:
      return ReadWebp(file, options, out, info, error);
    case ImageFormat::kTiff:
      return ReadTiff(file, options, out, info, error);
    case ImageFormat::kBmp:
      return ReadBmp(file, options, out, info, error);
    case ImageFormat::kAvif:
      return ReadAvif(file, options, out, info, error);
    case ImageFormat::kHeic:
      return ReadHeic(file, options, out, info, error);
    default:
      return Unknown(file.path, error);
  }
}

// PNG and JPEG are read from a stream, the others from memory.
bool DecodeStream(FILE* file, const std::string& path, const ReadOptions& options, Bgr8Image* out,
                  ReadInfo* info, std::string* error) {
  uint8_t probe[kFormatProbeBytes] = {};
  const size_t got = fread(probe, 1, sizeof probe, file);
  rewind(file);
  const ImageFormat format = DetectFormat(probe, got);
  if (format == ImageFormat::kPng) return ReadPng(file, path, options, out, info, error);
  if (format == ImageFormat::kJpeg) return ReadJpeg(file, path, options, out, info, error);
  if (format == ImageFormat::kUnknown) return Unknown(path, error);
  std::vector<uint8_t> bytes;
  if (!ReadWhole(file, path, &bytes, error)) return false;
  return DecodeEncoded(format, Encoded{bytes.data(), bytes.size(), path}, options, out, info,
                       error);
}

// The file at path for reading, or null with the reason in error. It is
// opened without waiting, as a FIFO would wait for a writer forever, and
// refused unless it is a regular file: a FIFO or a device may never end.
File OpenRegularFile(const std::string& path, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    *error = path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = path + ": not a regular file";
    close(fd);
    return nullptr;
  }
  File file(fdopen(fd, "rb"));
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    close(fd);
  }
  return file;
}

bool Decode(const std::string& path, const ReadOptions& options, Bgr8Image* out, ReadInfo* info,
            std::string* error) {
  File file = OpenRegularFile(path, error);
  if (!file) return false;
  return DecodeStream(file.get(), path, options, out, info, error);
}

// The streaming decoders read memory through a stream over it.
bool DecodeMemory(const uint8_t* data, size_t size, const std::string& name,
                  const ReadOptions& options, Bgr8Image* out, ReadInfo* info, std::string* error) {
  const ImageFormat format = DetectFormat(data, size);
  if (format != ImageFormat::kPng && format != ImageFormat::kJpeg) {
    return DecodeEncoded(format, Encoded{data, size, name}, options, out, info, error);
  }
  File stream(fmemopen(const_cast<uint8_t*>(data), size, "rb"));
  if (!stream) throw std::bad_alloc();
  return format == ImageFormat::kPng ? ReadPng(stream.get(), name, options, out, info, error)
                                     : ReadJpeg(stream.get(), name, options, out, info, error);
}

// Libraries' messages may end in or hold a line break.
void OneLine(std::string* message) {
  std::replace(message->begin(), message->end(), '\n', ' ');
  message->erase(message->find_last_not_of(' ') + 1);
}

// Decodes with decode, then turns the image upright, as both entry points do.
template <typename DecodeCall>
bool Finish(const std::string& name, int64_t max_pixels, DecodeCall decode, Bgr8Image* out,
            ReadInfo* info, std::string* error) {
  ReadInfo scratch;
  if (info == nullptr) info = &scratch;
  *info = ReadInfo();
  try {
    const bool decoded = decode(info);
    OneLine(decoded ? &info->damage : error);
    if (!decoded) return false;
    // A file whose decoder gave no pixels (libheif does, for some broken
    // grids) is no photo: refused, whatever its format.
    if (out->width < 1 || out->height < 1) {
      *error = name + ": damaged: the decoder gave an image of no pixels";
      *out = Bgr8Image();
      return false;
    }
    // Nor may it give more pixels than its header promised (libheif's
    // grids can): the limit holds for what is decoded too.
    if (int64_t{out->width} * out->height > max_pixels) {
      *error = name + ": " + TooManyPixels(out->width, out->height, max_pixels);
      *out = Bgr8Image();
      return false;
    }
    if (info->stored_width == 0) {  // a reader that shrank or turned gave it itself
      info->stored_width = out->width;
      info->stored_height = out->height;
    }
    if (!info->upright) ApplyOrientation(info->orientation, out);
  } catch (const std::bad_alloc&) {
    *error = name + ": out of memory";
    return false;
  }
  return true;
}

}  // namespace

std::string TooManyPixels(uint32_t width, uint32_t height, int64_t limit) {
  return std::to_string(width) + "x" + std::to_string(height) +
         " is more pixels than the limit of " + std::to_string(limit);
}

void BeforePixels(const ReadOptions& options, int width, int height, int64_t bytes) {
  if (options.before_pixels != nullptr) {
    options.before_pixels(options.before_pixels_context, width, height, bytes);
  }
}

bool ReadImage(const std::string& path, const ReadOptions& options, Bgr8Image* out, ReadInfo* info,
               std::string* error) {
  return Finish(
      path, options.max_pixels,
      [&](ReadInfo* found) { return Decode(path, options, out, found, error); }, out, info, error);
}

bool DecodeImage(const uint8_t* data, size_t size, const std::string& name,
                 const ReadOptions& options, Bgr8Image* out, ReadInfo* info, std::string* error) {
  return Finish(
      name, options.max_pixels,
      [&](ReadInfo* found) { return DecodeMemory(data, size, name, options, out, found, error); },
      out, info, error);
}

bool ReadImage(const std::string& path, Bgr8Image* out, std::string* error) {
  return ReadImage(path, ReadOptions(), out, nullptr, error);
}

bool EncodePng(const Bgr8Image& image, std::vector<uint8_t>* png, std::string* error) {
  png_image info;
  std::memset(&info, 0, sizeof info);
  info.version = PNG_IMAGE_VERSION;
  info.width = static_cast<png_uint_32>(image.width);
  info.height = static_cast<png_uint_32>(image.height);
  info.format = PNG_FORMAT_BGR;
  // The first call measures, the second writes.
  png_alloc_size_t bytes = 0;
  if (png_image_write_get_memory_size(info, bytes, 0, image.pixels.data(), 0, nullptr)) {
    png->resize(bytes);
    if (png_image_write_to_memory(&info, png->data(), &bytes, 0, image.pixels.data(), 0, nullptr)) {
      png->resize(bytes);
      return true;
    }
  }
  *error = std::string("cannot encode PNG: ") + info.message;
  png_image_free(&info);
  return false;
}

}  // namespace pixelprep::io
