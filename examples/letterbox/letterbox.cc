#include "letterbox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pixelprep.h"

namespace pixelprep::letterbox {
namespace {

// "ResizeBilinear returned 101 (PIXELPREP_ERR_NO_MEMORY: scratch memory
// could not be obtained)": the code as the call's family names it.
std::string StatusText(const char* call, int family, int status) {
  const PixelprepStatusText text = PixelprepDescribeStatus(family, status);
  return std::string(call) + " returned " + std::to_string(status) + " (" +
         text.name + ": " + text.meaning + ")";
}

ImageBuffer View(const io::Bgr8Image& image) {
  // The library takes a mutable record for sources too; it only reads them.
  return ImageBuffer{image.width, image.height, 3,
                     const_cast<uint8_t*>(image.pixels.data())};
}

}  // namespace

Placement PlaceInSquare(int width, int height, int size) {
  Placement p;
  p.width = width;
  p.height = height;
  p.scale = std::min(static_cast<double>(size) / width,
                     static_cast<double>(size) / height);
  const auto fit = [&](int extent) {
    const long rounded = std::lround(extent * p.scale);
    return static_cast<int>(std::clamp<long>(rounded, 1, size));
  };
  p.resized_width = fit(width);
  p.resized_height = fit(height);
  p.offset_x = (size - p.resized_width) / 2;
  p.offset_y = (size - p.resized_height) / 2;
  return p;
}

int TensorChannels(const Options& options) { return options.gray ? 1 : 3; }

size_t TensorFloats(const Options& options) {
  return static_cast<size_t>(TensorChannels(options)) * options.size *
         options.size;
}

bool Letterbox(const io::Bgr8Image& image, const Options& options,
               io::Bgr8Image* canvas, float* tensor, Placement* placement,
               std::string* error) {
  // Every image record must hold fewer than 2^31 bytes.
  if (static_cast<int64_t>(image.width) * image.height * 3 >= INT32_MAX) {
    *error = "image too large (" + std::to_string(image.width) + "x" +
             std::to_string(image.height) + ")";
    return false;
  }
  const Placement p = PlaceInSquare(image.width, image.height, options.size);
  *placement = p;

  canvas->width = options.size;
  canvas->height = options.size;
  canvas->pixels.resize(static_cast<size_t>(options.size) * options.size * 3);
  ImageBuffer canvas_buffer = View(*canvas);
  const uint8_t pad_bgr[3] = {static_cast<uint8_t>(options.pad_rgb[2]),
                              static_cast<uint8_t>(options.pad_rgb[1]),
                              static_cast<uint8_t>(options.pad_rgb[0])};
  FillWithPadValue(&canvas_buffer, pad_bgr);

  // At scale 1 the bilinear filter would repeat the next-to-last row and
  // column in place of the last ones, so an image that already fits is
  // pasted as it is.
  io::Bgr8Image resized;
  const io::Bgr8Image* placed = &image;
  if (p.resized_width != image.width || p.resized_height != image.height) {
    resized.width = p.resized_width;
    resized.height = p.resized_height;
    resized.pixels.resize(static_cast<size_t>(p.resized_width) *
                          p.resized_height * 3);
    const ImageBuffer src = View(image);
    ImageBuffer dst = View(resized);
    const int status = ResizeBilinear(&src, &dst);
    if (status != PIXELPREP_OK) {
      *error = StatusText("ResizeBilinear", PIXELPREP_FAMILY_RESIZE, status);
      return false;
    }
    placed = &resized;
  }
  const ImageBuffer piece = View(*placed);
  const ImageRect rect = {p.offset_x, p.offset_y, p.resized_width,
                          p.resized_height};
  int status = PasteRect(&piece, &rect, &canvas_buffer);
  if (status != PIXELPREP_OK) {
    *error = StatusText("PasteRect", PIXELPREP_FAMILY_REGION, status);
    return false;
  }

  // Means and deviations are given on the [0, 1] scale; the library works
  // on bytes, so it computes (v - 255 mean) / (255 std) in single precision,
  // which differs from (v / 255 - mean) / std in the last bits.
  ExtractParams params = {};
  params.meanMode = options.subtract_mean ? StatGiven : StatNone;
  params.stdMode = StatGiven;
  for (int c = 0; c < 3; ++c) {
    params.mean[c] = 255.0f * options.mean_rgb[c];
    params.stdDev[c] = 255.0f * options.std_rgb[c];
  }
  params.rangeMode = RangeNone;
  params.keepChannelOrder = 0;  // red, green, blue
  params.layout = options.interleaved ? LayoutInterleaved : LayoutPlanar;
  const auto extract = options.gray ? ExtractRGB24AsGray : ExtractRGB24AsColor;
  status = extract(&canvas_buffer, tensor, &params);
  if (status != PIXELPREP_OK) {
    *error = StatusText(options.gray ? "ExtractRGB24AsGray" : "ExtractRGB24AsColor",
                        PIXELPREP_FAMILY_EXTRACT, status);
    return false;
  }
  return true;
}

}  // namespace pixelprep::letterbox
