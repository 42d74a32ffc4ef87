/*
 * Turns PNG and JPEG files into packed blue-green-red bytes, and such bytes back into PNG.
 * ReadImage opens the file, picks a decoder by the leading bytes, and hands ReadPng the path but
 * ReadJpeg the open stream. Both fill the caller's Bgr8Image and report failure as false plus a
 * text that starts with the path; out may be partly written by then.
 */
#include "image_io.h"

#include <png.h>
#include <stdio.h>
// jpeglib.h wants stdio.h first.
#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>

namespace pixelprep::io {
namespace {

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool ReadPng(const std::string& path, Bgr8Image* out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": cannot read PNG: " + image.message;
    return false;
  }
  // A 16-bit file is reported as linear; it is not an 8-bit image.
  if ((image.format & PNG_FORMAT_FLAG_LINEAR) != 0) {
    png_image_free(&image);
    *error = path + ": not an 8-bit image";
    return false;
  }
  // The format has to be set before PNG_IMAGE_SIZE, which derives the buffer size from it: a 4 x 2
  // image needs 4 * 2 * 3 = 24 bytes. The row stride of 0 passed below asks for rows without
  // padding.
  image.format = PNG_FORMAT_BGR;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0,
                             nullptr)) {
    *error = path + ": damaged PNG: " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

// base has to stay the first member: libjpeg hands back only a pointer to it, which JpegErrorExit
// casts to the whole struct.
struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// Between setjmp and the last libjpeg call no local object may need a destructor, because longjmp
// would skip it.
bool ReadJpeg(FILE* file, const std::string& path, Bgr8Image* out,
              std::string* error) {
  jpeg_decompress_struct info;
  JpegErrorManager manager;
  info.err = jpeg_std_error(&manager.base);
  manager.base.error_exit = JpegErrorExit;
  // libjpeg reports errors by calling error_exit, which must not return.
  if (setjmp(manager.jump)) {
    *error = path + ": damaged JPEG: " + manager.message;
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  if (info.data_precision != 8) {
    jpeg_destroy_decompress(&info);
    *error = path + ": not an 8-bit image";
    return false;
  }
  // Set after jpeg_read_header, which puts a default here, and before jpeg_start_decompress, which
  // fixes the conversion.
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  out->width = static_cast<int>(info.output_width);
  out->height = static_cast<int>(info.output_height);
  const size_t row_bytes = static_cast<size_t>(out->width) * 3;
  out->pixels.resize(row_bytes * out->height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out->pixels.data() + row_bytes * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool ReadImage(const std::string& path, Bgr8Image* out, std::string* error) {
  File file(fopen(path.c_str(), "rb"));
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  unsigned char magic[8] = {};
  const size_t got = fread(magic, 1, sizeof magic, file.get());
  if (got == sizeof magic && png_sig_cmp(magic, 0, sizeof magic) == 0) {
    // libpng opens the path itself, so this handle is closed first.
    file.reset();
    return ReadPng(path, out, error);
  }
  if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
    // The signature check consumed up to eight bytes, and libjpeg must start at the first one.
    rewind(file.get());
    return ReadJpeg(file.get(), path, out, error);
  }
  *error = path + ": not a PNG or JPEG file";
  return false;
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
      // The second call sets bytes to the count it wrote, so the vector is cut to the real length.
      png->resize(bytes);
      return true;
    }
  }
  *error = std::string("cannot encode PNG: ") + info.message;
  png_image_free(&info);
  return false;
}

}  // namespace pixelprep::io
