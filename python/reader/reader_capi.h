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

/* How to decode, as pixelprep-letterbox's options say. */
typedef struct PixelprepReadOptions {
  int32_t apply_orientation; /* 1: turn upright by the EXIF tag */
  int32_t alpha_pad;         /* 1: composite alpha onto pad_rgb; 0: drop it */
  uint8_t pad_rgb[3];        /* red, green, blue */
  int32_t allow_damaged;     /* 1: keep images the decoder recovered from */
  int64_t max_pixels;        /* refuse larger images; 1 to (2^31) / 3 - 1 */
} PixelprepReadOptions;

/* What the reader found besides the pixels. */
typedef struct PixelprepReadInfo {
  int32_t stored_width; /* before the orientation is applied */
  int32_t stored_height;
  int32_t orientation;  /* the EXIF orientation applied, 1 (none) to 8 */
  int32_t damaged;      /* 1: kept although the decoder reported damage */
} PixelprepReadInfo;

/* Decodes the PNG or JPEG file at path as pixelprep-letterbox reads it with
 * options. Returns 0 and fills image, info and, for a damaged image kept,
 * the decoder's message in damage; or 1 with image zeroed and a one-line
 * reason starting with the path in error. Messages are cut to size - 1
 * bytes and always terminated. */
int PixelprepReadImage(const char* path, const PixelprepReadOptions* options,
                       PixelprepDecodedImage* image, PixelprepReadInfo* info,
                       char* damage, size_t damage_size, char* error,
                       size_t error_size);

/* Frees what PixelprepReadImage gave image and zeroes it; a zeroed image is
 * left alone. */
void PixelprepReleaseImage(PixelprepDecodedImage* image);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PIXELPREP_PYTHON_READER_READER_CAPI_H_ */
