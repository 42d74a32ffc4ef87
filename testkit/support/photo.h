// The bundled photographs (testdata/photos) as test and benchmark content.
#ifndef PIXELPREP_TESTKIT_SUPPORT_PHOTO_H_
#define PIXELPREP_TESTKIT_SUPPORT_PHOTO_H_

#include <cstdint>
#include <string>
#include <vector>

namespace pixelprep::test {

// A decoded photograph: packed rows of blue, green, red (the library's byte
// order).
struct Photo {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3 bytes
};

// Decodes the PNG or JPEG file at path. Returns false with a one-line reason
// in error when it cannot.
bool ReadPhoto(const std::string& path, Photo* photo, std::string* error);

// A width x height image with the given channel count, its pixels taken from
// the bundled photograph of the coffee cup by nearest-neighbour sampling
// (channels beyond the photo's three repeat them). Decoded once per process.
std::vector<uint8_t> PhotoContent(int width, int height, int channels);

}  // namespace pixelprep::test

#endif  // PIXELPREP_TESTKIT_SUPPORT_PHOTO_H_
