// Letterboxing, the step detection and classification models take before
// inference: the image is scaled to fit a square canvas with its aspect
// ratio kept, centred on a pad colour, and turned into normalised floats.
#ifndef PIXELPREP_EXAMPLES_LETTERBOX_LETTERBOX_H_
#define PIXELPREP_EXAMPLES_LETTERBOX_LETTERBOX_H_

#include <cstddef>
#include <string>

#include "image_io.h"

namespace pixelprep::letterbox {

struct Options {
  int size = 640;                        // canvas side in pixels
  int pad_rgb[3] = {114, 114, 114};      // canvas colour, red, green, blue
  bool subtract_mean = false;            // apply mean_rgb
  float mean_rgb[3] = {0.0f, 0.0f, 0.0f};  // on the [0, 1] scale
  float std_rgb[3] = {1.0f, 1.0f, 1.0f};   // on the [0, 1] scale
  bool gray = false;         // one gray channel instead of red, green, blue
  bool interleaved = false;  // height x width x channels instead of planes
};

// Where an image lands on the canvas. A box (x0, y0, x1, y1) on the canvas
// maps back to the original as ((x0 - offset_x) / scale, (y0 - offset_y) /
// scale, ...).
struct Placement {
  int width = 0;   // original size
  int height = 0;
  double scale = 0.0;  // canvas pixels per original pixel
  int resized_width = 0;
  int resized_height = 0;
  int offset_x = 0;  // left column of the resized image on the canvas
  int offset_y = 0;  // top row
};

// The largest scale that fits width x height into size x size, the resized
// extent rounded to whole pixels (at least 1), centred (odd slack leaves the
// extra pixel on the right or bottom).
Placement PlaceInSquare(int width, int height, int size);

// Channels of the tensor: 1 for gray, 3 otherwise.
int TensorChannels(const Options& options);

// Floats in one image's tensor: channels * size * size.
size_t TensorFloats(const Options& options);

// Letterboxes image: canvas becomes the size x size padded picture and
// tensor receives TensorFloats(options) floats, red, green, blue (or gray),
// divided by 255 * std after subtracting 255 * mean. Returns false with a
// one-line reason when the image is too large or a library call fails.
bool Letterbox(const io::Bgr8Image& image, const Options& options,
               io::Bgr8Image* canvas, float* tensor, Placement* placement,
               std::string* error);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_EXAMPLES_LETTERBOX_LETTERBOX_H_
