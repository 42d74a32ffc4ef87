#include "image_io.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "decoders.h"
#include "pixel_rules.h"

namespace pixelprep::io {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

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

bool Decode(const std::string& path, const ReadOptions& options, Bgr8Image* out,
            ReadInfo* info, std::string* error) {
  File file = OpenRegularFile(path, error);
  if (!file) return false;
  unsigned char magic[8] = {};
  const size_t got = fread(magic, 1, sizeof magic, file.get());
  rewind(file.get());
  if (got == sizeof magic && png_sig_cmp(magic, 0, sizeof magic) == 0) {
    return ReadPng(file.get(), path, options, out, info, error);
  }
  if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
    return ReadJpeg(file.get(), path, options, out, info, error);
  }
  *error = path + ": not a PNG or JPEG file";
  return false;
}

}  // namespace

std::string TooManyPixels(uint32_t width, uint32_t height, int64_t limit) {
  return std::to_string(width) + "x" + std::to_string(height) +
         " is more pixels than the limit of " + std::to_string(limit);
}

bool ReadImage(const std::string& path, const ReadOptions& options,
               Bgr8Image* out, ReadInfo* info, std::string* error) {
  ReadInfo scratch;
  if (info == nullptr) info = &scratch;
  *info = ReadInfo();
  try {
    if (!Decode(path, options, out, info, error)) return false;
    info->stored_width = out->width;
    info->stored_height = out->height;
    ApplyOrientation(info->orientation, out);
  } catch (const std::bad_alloc&) {
    *error = path + ": out of memory";
    return false;
  }
  return true;
}

bool ReadImage(const std::string& path, Bgr8Image* out, std::string* error) {
  return ReadImage(path, ReadOptions(), out, nullptr, error);
}

bool EncodePng(const Bgr8Image& image, std::vector<uint8_t>* png,
               std::string* error) {
  png_image info;
  std::memset(&info, 0, sizeof info);
  info.version = PNG_IMAGE_VERSION;
  info.width = static_cast<png_uint_32>(image.width);
  info.height = static_cast<png_uint_32>(image.height);
  info.format = PNG_FORMAT_BGR;
  // The first call measures, the second writes.
  png_alloc_size_t bytes = 0;
  if (png_image_write_get_memory_size(info, bytes, 0, image.pixels.data(), 0,
                                      nullptr)) {
    png->resize(bytes);
    if (png_image_write_to_memory(&info, png->data(), &bytes, 0,
                                  image.pixels.data(), 0, nullptr)) {
      png->resize(bytes);
      return true;
    }
  }
  *error = std::string("cannot encode PNG: ") + info.message;
  png_image_free(&info);
  return false;
}

}  // namespace pixelprep::io
