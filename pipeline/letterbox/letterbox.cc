#include "letterbox.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "filter.h"
#include "pixelprep.h"
#include "status_text.h"
#include "torch_samples.h"

namespace pixelprep::letterbox {
namespace {

// Every image record must hold fewer than 2^31 bytes.
bool FitsARecord(int64_t width, int64_t height) { return width * height * 3 < INT32_MAX; }

bool TooLarge(const char* what, int64_t width, int64_t height, std::string* error) {
  *error = std::string(what) + " too large (" + std::to_string(width) + "x" +
           std::to_string(height) + ")";
  return false;
}

// x rounded to a whole number, half away from zero or, with half_even, to
// the even neighbour (Python's round).
long Rounded(double x, bool half_even) {
  const double below = std::floor(x);
  if (!half_even || x - below != 0.5) return std::lround(x);
  const long whole = static_cast<long>(below);
  return whole % 2 == 0 ? whole : whole + 1;
}

// extent * scale rounded, at least 1 and at most limit.
int Scaled(int extent, double scale, long limit, bool half_even) {
  return static_cast<int>(std::clamp<long>(Rounded(extent * scale, half_even), 1, limit));
}

// The start of length within room: centred, or at 0.
int Start(int room, int length, Align align) {
  return align == Align::kCenter ? (room - length) / 2 : 0;
}

// Resizes image to width x height by filter into *resized and sets *placed
// to it, or, when the image already has that size, sets *placed to the
// image: at scale 1 the core's bilinear filter would repeat the
// next-to-last row and column in place of the last ones (the peers' filters
// copy).
bool Resize(const ImageBuffer& image, int width, int height, filters::Filter filter,
            io::Bgr8Image* resized, ImageBuffer* placed, std::string* error) {
  *placed = image;
  if (width == image.width && height == image.height) return true;
  resized->width = width;
  resized->height = height;
  resized->pixels.resize(static_cast<size_t>(width) * height * 3);
  const ImageBuffer dst = View(*resized);
  *error = filters::Resize(image, dst, filter, false);
  if (!error->empty()) return false;
  *placed = dst;
  return true;
}

// Whether the resized image is whole rows of the canvas (a landscape photo
// letterboxed, or stretched): then it is resized straight into them, with
// no copy of its own and no paste.
bool RowsAreCanvasRows(const ImageBuffer& image, const Placement& p) {
  const bool resized = p.resized_width != image.width || p.resized_height != image.height;
  const bool whole = p.crop_width == p.resized_width && p.crop_height == p.resized_height;
  return resized && whole && p.offset_x == 0 && p.resized_width == p.canvas_width;
}

// Rows first to first + count of canvas.
ImageBuffer CanvasRows(const ImageBuffer& canvas, int first, int count) {
  return {canvas.width, count, canvas.channels,
          canvas.data + static_cast<size_t>(first) * canvas.width * canvas.channels};
}

// Resizes image into the rows of the canvas the placement gives it and pads
// the rows above and below.
bool ResizeIntoCanvas(const ImageBuffer& image, const Placement& p, filters::Filter filter,
                      const uint8_t pad[3], ImageBuffer* canvas, std::string* error) {
  const int below = p.offset_y + p.resized_height;
  for (const auto& [first, count] :
       {std::pair{0, p.offset_y}, std::pair{below, canvas->height - below}}) {
    if (count == 0) continue;
    ImageBuffer band = CanvasRows(*canvas, first, count);
    FillWithPadValue(&band, pad);
  }
  *error = filters::Resize(image, CanvasRows(*canvas, p.offset_y, p.resized_height), filter, false);
  return error->empty();
}

// Pads the canvas, resizes image apart, and pastes the crop box of that at
// the placement's offset.
bool PasteOntoCanvas(const ImageBuffer& image, const Placement& p, filters::Filter filter,
                     const uint8_t pad[3], ImageBuffer* canvas, std::string* error) {
  FillWithPadValue(canvas, pad);
  io::Bgr8Image resized;
  ImageBuffer piece;
  if (!Resize(image, p.resized_width, p.resized_height, filter, &resized, &piece, error)) {
    return false;
  }
  io::Bgr8Image cut;
  if (p.crop_width != piece.width || p.crop_height != piece.height) {
    cut.width = p.crop_width;
    cut.height = p.crop_height;
    cut.pixels.resize(static_cast<size_t>(p.crop_width) * p.crop_height * 3);
    ImageBuffer part = View(cut);
    const ImageRect box = {p.crop_x, p.crop_y, p.crop_width, p.crop_height};
    const int status = CropRect(&piece, &box, &part);
    if (status != PIXELPREP_OK) {
      *error = StatusText("CropRect", PIXELPREP_FAMILY_REGION, status);
      return false;
    }
    piece = part;
  }
  const ImageRect rect = {p.offset_x, p.offset_y, p.crop_width, p.crop_height};
  const int status = PasteRect(&piece, &rect, canvas);
  if (status != PIXELPREP_OK) {
    *error = StatusText("PasteRect", PIXELPREP_FAMILY_REGION, status);
    return false;
  }
  return true;
}

// Exchanges the first and third byte of every pixel of image.
void SwapRedAndBlue(ImageBuffer* image) {
  uint8_t* bytes = image->data;
  const size_t pixels = static_cast<size_t>(image->width) * image->height;
  for (size_t i = 0; i < pixels; ++i) std::swap(bytes[3 * i], bytes[3 * i + 2]);
}

}  // namespace

const char* FitName(Fit fit) {
  switch (fit) {
    case Fit::kCrop:
      return "crop";
    case Fit::kStretch:
      return "stretch";
    case Fit::kLetterbox:
      break;
  }
  return "letterbox";
}

const char* AlignName(Align align) { return align == Align::kTopLeft ? "top-left" : "center"; }

const char* NormalizeName(Normalize normalize) {
  return normalize == Normalize::kTorch ? "torch" : "pixelprep";
}

namespace {

// torchvision's Resize(resize) and CenterCrop(canvas) of p.width x
// p.height: the shorter side becomes resize, the longer one resize *
// longer / shorter (a double) truncated; each axis longer than the canvas
// is cut at round(slack / 2) (half to even), each shorter one padded with
// the extra pixel right or bottom.
Placement ResizeAndCrop(Placement p, const Options& options) {
  const int64_t shorter = std::min(p.width, p.height);
  const int64_t longer = std::max(p.width, p.height);
  const double scaled = static_cast<double>(options.resize * longer) / shorter;
  const int scaled_longer = static_cast<int>(std::min<double>(scaled, INT_MAX));
  const bool upright = p.width <= p.height;
  p.resized_width = upright ? options.resize : scaled_longer;
  p.resized_height = upright ? scaled_longer : options.resize;
  p.scale_x = static_cast<double>(p.resized_width) / p.width;
  p.scale_y = static_cast<double>(p.resized_height) / p.height;
  p.canvas_width = options.width;
  p.canvas_height = options.height;
  p.crop_width = std::min(p.resized_width, p.canvas_width);
  p.crop_height = std::min(p.resized_height, p.canvas_height);
  p.crop_x = static_cast<int>(Rounded((p.resized_width - p.crop_width) / 2.0, true));
  p.crop_y = static_cast<int>(Rounded((p.resized_height - p.crop_height) / 2.0, true));
  p.offset_x = (p.canvas_width - p.crop_width) / 2;
  p.offset_y = (p.canvas_height - p.crop_height) / 2;
  return p;
}

}  // namespace

Placement Place(int width, int height, const Options& options) {
  Placement p;
  p.width = width;
  p.height = height;
  if (options.fit == Fit::kCrop && options.resize > 0) return ResizeAndCrop(p, options);
  double sx = static_cast<double>(options.width) / width;
  double sy = static_cast<double>(options.height) / height;
  if (options.fit == Fit::kLetterbox) sx = sy = std::min(sx, sy);
  if (options.fit == Fit::kCrop) sx = sy = std::max(sx, sy);
  if (options.no_upscale) {
    sx = std::min(sx, 1.0);
    sy = std::min(sy, 1.0);
  }
  p.scale_x = sx;
  p.scale_y = sy;
  // Only a crop may overhang the canvas.
  const bool overhang = options.fit == Fit::kCrop;
  p.resized_width = Scaled(width, sx, overhang ? INT_MAX : options.width, options.half_even);
  p.resized_height = Scaled(height, sy, overhang ? INT_MAX : options.height, options.half_even);
  p.canvas_width = options.width;
  p.canvas_height = options.height;
  if (options.minimal) {
    const auto multiple = [&](int extent) {
      return (extent + options.stride - 1) / options.stride * options.stride;
    };
    p.canvas_width = multiple(p.resized_width);
    p.canvas_height = multiple(p.resized_height);
  }
  p.crop_width = std::min(p.resized_width, p.canvas_width);
  p.crop_height = std::min(p.resized_height, p.canvas_height);
  p.crop_x = Start(p.resized_width, p.crop_width, options.align);
  p.crop_y = Start(p.resized_height, p.crop_height, options.align);
  p.offset_x = Start(p.canvas_width, p.crop_width, options.align);
  p.offset_y = Start(p.canvas_height, p.crop_height, options.align);
  return p;
}

Normalisation AppliedNormalisation(const Options& options) {
  Normalisation n;
  n.rule = options.normalize;
  n.divide = options.dtype != Dtype::kUint8;
  n.subtract = n.divide && options.subtract_mean;
  if (n.rule == Normalize::kTorch) {
    for (int c = 0; c < 3; ++c) {
      n.mean[c] = n.subtract ? options.mean_rgb[c] : 0.0f;
      n.std[c] = options.std_rgb[c];
    }
    return n;  // torch's rule has no gray channel
  }
  for (int c = 0; c < 3; ++c) {
    n.mean[c] = 255.0f * options.mean_rgb[c];
    n.std[c] = 255.0f * options.std_rgb[c];
  }
  n.gray_mean = PixelRGBToGray(n.mean[0], n.mean[1], n.mean[2]);
  n.gray_std = PixelRGBToGray(n.std[0], n.std[1], n.std[2]);
  return n;
}

int TensorChannels(const Options& options) { return options.gray ? 1 : 3; }

void FitTarget(void* options, int width, int height, int* target_width, int* target_height) {
  const Placement p = Place(width, height, *static_cast<const Options*>(options));
  *target_width = p.resized_width;
  *target_height = p.resized_height;
}

size_t CanvasSamples(const Placement& placement, const Options& options) {
  return static_cast<size_t>(TensorChannels(options)) * placement.canvas_width *
         placement.canvas_height;
}

namespace {

// The samples of canvas under options. Means and deviations are given on
// the [0, 1] scale; the library works on bytes, so it computes
// (v - 255 mean) / (255 std) in single precision, which differs from
// (v / 255 - mean) / std in the last bits. uint8 takes the bytes as they are.
bool Extract(ImageBuffer canvas, const Options& options, float* values, std::string* error) {
  // Means and deviations are given on the [0, 1] scale; the library works
  // on bytes, so it computes (v - 255 mean) / (255 std) in single precision,
  // which differs from torch's (v / 255 - mean) / std in the last bits.
  // uint8 takes the bytes as they are.
  const Normalisation applied = AppliedNormalisation(options);
  if (applied.divide && applied.rule == Normalize::kTorch) {
    TorchSamples(canvas, applied.mean, applied.std, options.bgr, options.interleaved, values);
    return true;
  }
  ExtractParams params = {};
  params.meanMode = applied.subtract ? StatGiven : StatNone;
  params.stdMode = applied.divide ? StatGiven : StatNone;
  for (int c = 0; c < 3; ++c) {
    params.mean[c] = applied.mean[c];
    params.stdDev[c] = applied.std[c];
  }
  params.rangeMode = RangeNone;
  params.keepChannelOrder = options.bgr ? 1 : 0;
  params.layout = options.interleaved ? LayoutInterleaved : LayoutPlanar;
  const auto extract = options.gray ? ExtractRGB24AsGray : ExtractRGB24AsColor;
  const int status = extract(&canvas, values, &params);
  if (status != PIXELPREP_OK) {
    *error = StatusText(options.gray ? "ExtractRGB24AsGray" : "ExtractRGB24AsColor",
                        PIXELPREP_FAMILY_EXTRACT, status);
    return false;
  }
  return true;
}

}  // namespace

std::string FittedTooLarge(const Placement& p, const Options& options) {
  const int64_t fitted = int64_t{p.resized_width} * p.resized_height;
  if (fitted <= options.max_pixels || fitted <= int64_t{p.canvas_width} * p.canvas_height) {
    return "";
  }
  return "fitted to " + std::to_string(p.resized_width) + "x" + std::to_string(p.resized_height) +
         " before the crop, more pixels than the limit of " + std::to_string(options.max_pixels);
}

bool Letterbox(const ImageBuffer& image, const Options& options, const Placement& p,
               io::Bgr8Image* canvas, float* values, std::string* error) {
  if (!FitsARecord(image.width, image.height)) {
    return TooLarge("image", image.width, image.height, error);
  }
  if (image.channels != 3 || image.width < 1 || image.height < 1) {
    *error = "the image is not three channels of at least one pixel";
    return false;
  }
  if (!FitsARecord(p.resized_width, p.resized_height)) {
    return TooLarge("resized image", p.resized_width, p.resized_height, error);
  }
  if (std::string refused = FittedTooLarge(p, options); !refused.empty()) {
    *error = std::move(refused);
    return false;
  }
  canvas->width = p.canvas_width;
  canvas->height = p.canvas_height;
  canvas->pixels.resize(static_cast<size_t>(p.canvas_width) * p.canvas_height * 3);
  ImageBuffer canvas_buffer = View(*canvas);
  // The canvas is put together in the image's channel order, and turned
  // to blue, green, red after: every step before treats channels alike.
  uint8_t pad[3];
  for (int c = 0; c < 3; ++c) {
    pad[c] = static_cast<uint8_t>(options.pad_rgb[options.rgb_image ? c : 2 - c]);
  }
  const bool composed = RowsAreCanvasRows(image, p)
                            ? ResizeIntoCanvas(image, p, options.filter, pad, &canvas_buffer, error)
                            : PasteOntoCanvas(image, p, options.filter, pad, &canvas_buffer, error);
  if (!composed) return false;
  if (options.rgb_image) SwapRedAndBlue(&canvas_buffer);
  return Extract(canvas_buffer, options, values, error);
}

bool LetterboxTensor(const ImageBuffer& image, const Options& options, const Placement& placement,
                     io::Bgr8Image* canvas, void* tensor, std::string* error) {
  // float32 samples are extracted in place, the others converted from a
  // float buffer.
  const size_t samples = CanvasSamples(placement, options);
  std::unique_ptr<float[]> floats;
  float* values = static_cast<float*>(tensor);
  if (options.dtype != Dtype::kFloat32) {
    floats.reset(new float[samples]);
    values = floats.get();
  }
  if (!Letterbox(image, options, placement, canvas, values, error)) return false;
  if (floats) StoreSamples(values, samples, options.dtype, tensor);
  return true;
}

std::string NonFiniteSamples(const Options& options) {
  if (options.dtype == Dtype::kUint8) return "";
  // An infinite 255 std makes every sample 0, which is finite but no value.
  for (int c = 0; c < 3; ++c) {
    if (!std::isfinite(255.0f * options.mean_rgb[c]) ||
        !std::isfinite(255.0f * options.std_rgb[c])) {
      return "255 times each mean and deviation must be finite in single precision";
    }
  }
  // Every byte value in every channel, through the same extraction.
  io::Bgr8Image probe;
  probe.width = 256;
  probe.height = 1;
  for (int v = 0; v < 256; ++v) probe.pixels.insert(probe.pixels.end(), 3, uint8_t(v));
  std::vector<float> values(256 * 3);
  std::string error;
  if (!Extract(View(probe), options, values.data(), &error)) return error;
  std::vector<uint16_t> halves(values.size());
  if (options.dtype == Dtype::kFloat16) {
    StoreSamples(values.data(), values.size(), options.dtype, halves.data());
  }
  for (size_t i = 0; i < values.size(); ++i) {
    const bool finite = options.dtype == Dtype::kFloat16 ? (halves[i] & 0x7c00) != 0x7c00
                                                         : std::isfinite(values[i]);
    if (!finite) {
      return std::string("the means and deviations give samples that are not finite in ") +
             DtypeName(options.dtype);
    }
  }
  return "";
}

}  // namespace pixelprep::letterbox
