// Letterboxing, the step detection and classification models take before
// inference: the image is scaled to the canvas (its aspect ratio kept and
// the rest padded, or the canvas filled and the overhang cut off, or
// stretched), placed on a pad colour, and turned into samples.
#ifndef PIXELPREP_PIPELINE_LETTERBOX_LETTERBOX_H_
#define PIXELPREP_PIPELINE_LETTERBOX_LETTERBOX_H_

#include <cstddef>
#include <string>

#include "dtype.h"
#include "filter.h"
#include "image_io.h"
#include "pixelprep.h"

namespace pixelprep::letterbox {

enum class Fit {
  kLetterbox,  // the whole image, aspect ratio kept, padded
  kCrop,       // the shorter side fitted, the centre (or top-left) cut out
  kStretch,    // resized to the canvas, aspect ratio not kept
};

enum class Align { kCenter, kTopLeft };

// How samples are normalised: the library's (v - 255 mean) / (255 std), or
// torchvision's ToTensor + Normalize, (v / 255 - mean) / std, each step
// rounded to single precision.
enum class Normalize { kPixelprep, kTorch };

struct Options {
  int width = 640;  // canvas in pixels; with minimal, the largest one
  int height = 640;
  Fit fit = Fit::kLetterbox;
  Align align = Align::kCenter;
  bool no_upscale = false;  // scale at most 1
  bool minimal = false;     // the smallest canvas of stride multiples
  int stride = 32;
  int pad_rgb[3] = {114, 114, 114};        // canvas colour, red, green, blue
  bool subtract_mean = false;              // apply mean_rgb
  float mean_rgb[3] = {0.0f, 0.0f, 0.0f};  // on the [0, 1] scale
  float std_rgb[3] = {1.0f, 1.0f, 1.0f};   // on the [0, 1] scale
  bool gray = false;                       // one gray channel instead of red, green, blue
  bool interleaved = false;                // height x width x channels instead of planes
  bool bgr = false;                        // blue, green, red: the stored order
  Dtype dtype = Dtype::kFloat32;
  filters::Filter filter = filters::Filter::kPixelprep;  // how the image is resized
  Normalize normalize = Normalize::kPixelprep;
  // With the crop fit: 0 resizes straight to the canvas; N resizes the
  // shorter side to N and the longer one to N * longer / shorter truncated,
  // then cuts the centre out with offsets rounded half to even (padding
  // with pad_rgb where the canvas is the larger), as torchvision's
  // Resize(N) + CenterCrop.
  int resize = 0;
  bool half_even = false;  // resized extents rounded half to even, not away
  bool rgb_image = false;  // the image's channels are red, green, blue
  // The core's resize has no window: an image fitted beyond the canvas (a
  // long strip cropped) is refused when the fitted image alone has more
  // pixels than this.
  int64_t max_pixels = io::kDefaultMaxPixels;
};

const char* FitName(Fit fit);                    // "letterbox", "crop", "stretch"
const char* AlignName(Align align);              // "center", "top-left"
const char* NormalizeName(Normalize normalize);  // "pixelprep", "torch"

// Where an image lands on the canvas: it is resized to resized_width x
// resized_height, the part crop_* of that (all of it unless cut) goes to
// the canvas at offset_*. A canvas point (x, y) maps back to the original
// as ((x - offset_x + crop_x) / scale_x, (y - offset_y + crop_y) / scale_y).
struct Placement {
  int width = 0;  // original size
  int height = 0;
  int canvas_width = 0;
  int canvas_height = 0;
  double scale_x = 0.0;  // canvas pixels per original pixel
  double scale_y = 0.0;  // the same as scale_x unless stretched
  int resized_width = 0;
  int resized_height = 0;
  int crop_x = 0;  // the part of the resized image on the canvas
  int crop_y = 0;
  int crop_width = 0;
  int crop_height = 0;
  int offset_x = 0;  // left column of that part on the canvas
  int offset_y = 0;  // top row
};

// The placement of a width x height image under options: the scale of the
// fit (at most 1 with no_upscale), resized extents rounded to whole pixels
// (at least 1), the canvas (width x height, or the smallest stride
// multiples holding the resized image), and the slack split by the
// alignment (centred odd slack leaves the extra pixel right or bottom).
// With a crop's resize, the extents are those of options.resize and the
// scales their ratios to the original's, resized / original on each axis.
Placement Place(int width, int height, const Options& options);

// Why placement is refused under options.max_pixels (an image fitted
// beyond the canvas to more pixels than that), or "" when it is not.
std::string FittedTooLarge(const Placement& placement, const Options& options);

// Channels of the tensor: 1 for gray, 3 otherwise.
int TensorChannels(const Options& options);

// Samples of one image's canvas: channels * canvas width * canvas height.
size_t CanvasSamples(const Placement& placement, const Options& options);

// The library's record of image's pixels. The library takes a mutable
// record for sources too; it only reads them.
inline ImageBuffer View(const io::Bgr8Image& image) {
  return ImageBuffer{image.width, image.height, 3, const_cast<uint8_t*>(image.pixels.data())};
}

// What the extraction subtracts and divides by: for the library's rule, on
// the byte scale (255 times the [0, 1] values, in single precision) with
// the gray values the library derives from them; for torch's, the [0, 1]
// values themselves, subtracted from v / 255. subtract and divide are false
// where nothing is applied (no mean; uint8 samples).
struct Normalisation {
  Normalize rule = Normalize::kPixelprep;
  bool subtract = false;
  bool divide = false;
  float mean[3] = {0.0f, 0.0f, 0.0f};
  float std[3] = {1.0f, 1.0f, 1.0f};
  float gray_mean = 0.0f;
  float gray_std = 1.0f;
};
Normalisation AppliedNormalisation(const Options& options);

// For io::ReadOptions::shrink_target, with context the Options: the size the
// fit resizes a width x height image to, which a JPEG decoded smaller must
// still cover.
void FitTarget(void* options, int width, int height, int* target_width, int* target_height);

// Letterboxes image (three channels) at placement (from Place): canvas
// becomes the padded picture and values receives CanvasSamples floats, red,
// green, blue (blue, green, red with bgr; or gray), divided by 255 * std
// after subtracting 255 * mean; with dtype uint8 the canvas bytes
// themselves. Returns false with a one-line reason when the image is unfit
// or too large or a library call fails.
bool Letterbox(const ImageBuffer& image, const Options& options, const Placement& placement,
               io::Bgr8Image* canvas, float* values, std::string* error);
inline bool Letterbox(const io::Bgr8Image& image, const Options& options,
                      const Placement& placement, io::Bgr8Image* canvas, float* values,
                      std::string* error) {
  return Letterbox(View(image), options, placement, canvas, values, error);
}

// Letterbox, with the samples stored as options.dtype into tensor
// (CanvasSamples * SampleBytes bytes). Throws std::bad_alloc when memory
// runs out.
bool LetterboxTensor(const ImageBuffer& image, const Options& options, const Placement& placement,
                     io::Bgr8Image* canvas, void* tensor, std::string* error);

// "" when every byte value gives a finite sample of options.dtype, else the
// reason: a mean or deviation whose 255 multiple overflows, or a deviation
// so small that the quotient does (in float16, 1e-6 is).
std::string NonFiniteSamples(const Options& options);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_PIPELINE_LETTERBOX_LETTERBOX_H_
