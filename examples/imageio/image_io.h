// Reading and writing 8-bit photographs for the example programs, the
// benchmarks and the golden tests: PNG through libpng, JPEG through libjpeg.
// Not part of the library.
#ifndef PIXELPREP_EXAMPLES_IMAGEIO_IMAGE_IO_H_
#define PIXELPREP_EXAMPLES_IMAGEIO_IMAGE_IO_H_

#include <cstdint>
#include <string>
#include <vector>

namespace pixelprep::io {

// A decoded image: packed rows, three channels in blue, green, red order
// (the library's byte order).
struct Bgr8Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3 bytes
};

// Decodes a PNG or JPEG file (told apart by its first bytes) into out.
// Returns false with a one-line reason in error when the file is missing or
// unreadable, is neither format, is damaged, or is not 8 bits per sample.
// Gray and palette images become three equal channels; alpha is dropped.
bool ReadImage(const std::string& path, Bgr8Image* out, std::string* error);

// Encodes a blue-green-red image as an RGB PNG into png. Returns false with
// a reason in error on failure.
bool EncodePng(const Bgr8Image& image, std::vector<uint8_t>* png,
               std::string* error);

}  // namespace pixelprep::io

#endif  // PIXELPREP_EXAMPLES_IMAGEIO_IMAGE_IO_H_
