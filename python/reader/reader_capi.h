/*
 * The letterbox program's photo reader with a C interface, for the Python
 * package (libpixelprep_reader.so, loaded through ctypes). Not part of
 * libpixelprep, which stays free of image formats.
 */
#ifndef PIXELPREP_PYTHON_READER_READER_CAPI_H_
#define PIXELPREP_PYTHON_READER_READER_CAPI_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A decoded photo: width * height * 3 bytes at pixels, packed rows, blue,
 * green, red; owner holds the memory until PixelprepReleaseImage. */
typedef struct PixelprepDecodedImage {
  int32_t width;
  int32_t height;
  const uint8_t* pixels;
  void* owner;
} PixelprepDecodedImage;

/* Decodes the PNG or JPEG file at path as pixelprep-letterbox reads it.
 * Returns 0 and fills image, or 1 with image zeroed and a one-line reason in
 * error (cut to error_size - 1 bytes, always terminated). */
int PixelprepReadImage(const char* path, PixelprepDecodedImage* image,
                       char* error, size_t error_size);

/* Frees what PixelprepReadImage gave image and zeroes it; a zeroed image is
 * left alone. */
void PixelprepReleaseImage(PixelprepDecodedImage* image);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PIXELPREP_PYTHON_READER_READER_CAPI_H_ */
