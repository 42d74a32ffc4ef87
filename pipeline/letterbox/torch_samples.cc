#include "torch_samples.h"

#include <cstddef>
#include <cstdint>

namespace pixelprep::letterbox {

void TorchSamples(const ImageBuffer& canvas, const float mean_rgb[3], const float std_rgb[3],
                  bool bgr, bool interleaved, float* values) {
  // A byte has 256 values: each output channel's samples come from a table.
  float table[3][256];
  int source[3];  // the byte of each output channel within a pixel
  for (int c = 0; c < 3; ++c) {
    const int rgb = bgr ? 2 - c : c;
    source[c] = 2 - rgb;
    for (int v = 0; v < 256; ++v) {
      const float x = static_cast<float>(v) / 255.0f;
      table[c][v] = (x - mean_rgb[rgb]) / std_rgb[rgb];
    }
  }
  const size_t pixels = static_cast<size_t>(canvas.width) * canvas.height;
  const uint8_t* bytes = canvas.data;
  if (interleaved) {
    for (size_t i = 0; i < pixels; ++i) {
      for (int c = 0; c < 3; ++c) values[3 * i + c] = table[c][bytes[3 * i + source[c]]];
    }
    return;
  }
  for (int c = 0; c < 3; ++c) {
    float* plane = values + c * pixels;
    const float* row = table[c];
    const uint8_t* in = bytes + source[c];
    for (size_t i = 0; i < pixels; ++i) plane[i] = row[in[3 * i]];
  }
}

}  // namespace pixelprep::letterbox
