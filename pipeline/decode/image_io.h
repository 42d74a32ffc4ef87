// Reading and writing 8-bit photographs for the pipeline library, the
// program, the benchmarks and the golden tests: PNG through libpng, JPEG
// through libjpeg, WebP through libwebp, TIFF through libtiff, AVIF through
// libavif, HEIC through libheif, BMP here, EXIF through libexif.
//
// The reader gives the samples as stored: no gamma, colour-profile or
// colour-space conversion beyond what the formats themselves define (JPEG's
// YCbCr and YCCK to RGB). Options and results are plain records so that a C
// or Python caller can fill and read them field by field.
#ifndef PIXELPREP_PIPELINE_DECODE_IMAGE_IO_H_
#define PIXELPREP_PIPELINE_DECODE_IMAGE_IO_H_

#include <cstdint>
#include <string>
#include <vector>

#include "pixelprep/pipeline.h"

namespace pixelprep::io {

// A decoded image: packed rows, three channels in blue, green, red order
// (the library's byte order).
struct Bgr8Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3 bytes
};

// Images with more pixels than this are refused from their header, before
// any pixel memory is obtained; a caller may set at most the largest limit.
constexpr int64_t kDefaultMaxPixels = PIXELPREP_DEFAULT_MAX_PIXELS;
constexpr int64_t kLargestMaxPixels = PIXELPREP_LARGEST_MAX_PIXELS;

enum class Alpha : int {
  kDrop = 0,  // keep the stored colour samples, ignore alpha and tRNS
  kPad = 1,   // composite straight alpha onto pad_rgb
};

// How 16-bit PNG samples v become bytes, in the header's order
// (PixelprepSixteenBit).
enum class SixteenBit : int {
  kScale = 0,     // round(v * 255 / 65535)
  kHighByte = 1,  // v >> 8, as cv2.imread reads them
  // As PIL's Image.open(...).convert("RGB"): gray without an alpha channel
  // min(v, 255), every other sample v >> 8.
  kPil = 2,
};

struct ReadOptions {
  bool apply_orientation = true;  // turn the image upright per its EXIF tag
  Alpha alpha = Alpha::kDrop;
  uint8_t pad_rgb[3] = {114, 114, 114};    // red, green, blue, for Alpha::kPad
  bool allow_damaged = false;              // keep images the decoder recovered from
  int64_t max_pixels = kDefaultMaxPixels;  // 1 to kLargestMaxPixels
  SixteenBit sixteen_bit = SixteenBit::kScale;
  // When set, every reader calls it once the header is read and
  // before any pixel memory is obtained, with the stored size and the bytes
  // the reading will hold at most (decoder buffers, the pixels, the upright
  // copy); it may wait. context is passed through.
  void (*before_pixels)(void* context, int width, int height, int64_t bytes) = nullptr;
  void* before_pixels_context = nullptr;
  // When set, a JPEG is decoded at the smallest of 1/8, 1/4, 1/2 and full
  // scale (in the DCT domain) whose upright result still has at least the
  // width and height this gives for the upright full size. context is
  // passed through.
  void (*shrink_target)(void* context, int width, int height, int* target_width,
                        int* target_height) = nullptr;
  void* shrink_target_context = nullptr;
};

// Calls options.before_pixels, when set.
void BeforePixels(const ReadOptions& options, int width, int height, int64_t bytes);

// What the reader found besides the pixels.
struct ReadInfo {
  int stored_width = 0;  // as stored, before the orientation is applied
  int stored_height = 0;
  int orientation = 1;   // the EXIF orientation applied, 1 (none) to 8
  int shrink = 1;        // decoded at 1 / shrink of the stored size (1, 2, 4 or 8)
  bool upright = false;  // the decoder itself turned the pixels by orientation
  bool damaged = false;  // the decoder reported corrupt data
  std::string damage;    // the decoder's first message about it
};

// Decodes a PNG, JPEG, WebP, TIFF (its first page), BMP, AVIF or HEIC file
// (told apart by its first bytes, never by its name) into out.
// Gray and palette images become three equal channels; samples of more than
// 8 bits (16-bit PNG and TIFF, 10- and 12-bit AVIF and HEIC) v become
// round(v * 255 / (2^bits - 1)) (AVIF's converted to RGB at 16 bits first;
// 16-bit PNG samples by options.sixteen_bit);
// CMYK and YCCK JPEGs are converted to RGB (see CmykToBgr in pixel_rules.h).
// Returns false with a one-line reason in error, starting with path, when
// the file is missing or unreadable, is in none of these formats, is
// unsupported, has more than options.max_pixels pixels, or is damaged. A
// damaged file whose decoder recovered (a JPEG with corrupt or missing
// entropy data, an HEIC libheif warned about) sets info->damaged; it is
// refused unless options.allow_damaged is set. Memory that cannot be obtained
// is reported the same way ("out of memory"). info may be null.
bool ReadImage(const std::string& path, const ReadOptions& options, Bgr8Image* out, ReadInfo* info,
               std::string* error);

// ReadImage on an encoded photo in memory (size bytes at data, which may be
// null when size is 0), its reasons starting with name. The same bytes give
// the same pixels, facts and reasons (but for the name) as the file would.
bool DecodeImage(const uint8_t* data, size_t size, const std::string& name,
                 const ReadOptions& options, Bgr8Image* out, ReadInfo* info, std::string* error);

// ReadImage with the default options.
bool ReadImage(const std::string& path, Bgr8Image* out, std::string* error);

// Encodes a blue-green-red image as an RGB PNG into png. Returns false with
// a reason in error on failure.
bool EncodePng(const Bgr8Image& image, std::vector<uint8_t>* png, std::string* error);

}  // namespace pixelprep::io

#endif  // PIXELPREP_PIPELINE_DECODE_IMAGE_IO_H_
