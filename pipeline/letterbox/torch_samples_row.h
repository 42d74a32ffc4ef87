// The vector row of TorchSamples, for processors with AVX2.
#ifndef PIXELPREP_PIPELINE_LETTERBOX_TORCH_SAMPLES_ROW_H_
#define PIXELPREP_PIPELINE_LETTERBOX_TORCH_SAMPLES_ROW_H_

#include <cstddef>
#include <cstdint>

namespace pixelprep::letterbox {

// Each output channel c of the pixels of three bytes: byte source[c] of the
// pixel, v / 255, minus mean[c], over std[c], each a single-precision
// operation, into plane c of values (planes of `pixels` floats) or, with
// interleaved, sample c of each pixel's three. Does the first pixels, a
// whole number of steps, and returns how many.
size_t TorchSamplesAvx2(const uint8_t* bytes, size_t pixels, const int source[3],
                        const float mean[3], const float std[3], bool interleaved, float* values);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_PIPELINE_LETTERBOX_TORCH_SAMPLES_ROW_H_
