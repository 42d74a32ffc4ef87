// Samples as torchvision computes them from a PIL image: ToTensor's v / 255
// and Normalize's (x - mean) / std, each a single-precision operation
// rounded to nearest, in that order.
#ifndef PIXELPREP_PIPELINE_LETTERBOX_TORCH_SAMPLES_H_
#define PIXELPREP_PIPELINE_LETTERBOX_TORCH_SAMPLES_H_

#include "pixelprep.h"

namespace pixelprep::letterbox {

// The samples of canvas (three channels, blue, green, red) into values:
// red, green, blue (blue, green, red with bgr), planes or, with
// interleaved, pixels of three; mean and std are red, green, blue on the
// [0, 1] scale.
void TorchSamples(const ImageBuffer& canvas, const float mean_rgb[3], const float std_rgb[3],
                  bool bgr, bool interleaved, float* values);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_PIPELINE_LETTERBOX_TORCH_SAMPLES_H_
