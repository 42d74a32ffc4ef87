#include "torch_samples.h"

#include <cstddef>
#include <cstdint>

#include "dispatch.h"
#include "torch_samples_row.h"

namespace pixelprep::letterbox {

void TorchSamples(const ImageBuffer& canvas, const float mean_rgb[3], const float std_rgb[3],
                  bool bgr, bool interleaved, float* values) {
  // A byte has 256 values: each output channel's samples come from a table.
  float table[3][256];
  // Each output channel's byte within a pixel, mean and deviation.
  int source[3];
  float mean[3], std[3];
  for (int c = 0; c < 3; ++c) {
    const int rgb = bgr ? 2 - c : c;
    source[c] = 2 - rgb;
    mean[c] = mean_rgb[rgb];
    std[c] = std_rgb[rgb];
    for (int v = 0; v < 256; ++v) {
      const float x = static_cast<float>(v) / 255.0f;
      table[c][v] = (x - mean[c]) / std[c];
    }
  }
  const size_t pixels = static_cast<size_t>(canvas.width) * canvas.height;
  const uint8_t* bytes = canvas.data;
  // The vector row computes what the table holds; the table takes the rest.
#if PIXELPREP_HAS_AVX2
  const size_t done = detail::ActiveIsa() == detail::Isa::kAvx2
                          ? TorchSamplesAvx2(bytes, pixels, source, mean, std, interleaved, values)
                          : 0;
#else
  const size_t done = 0;  // no vector row off x86-64
#endif
  if (interleaved) {
    for (size_t i = done; i < pixels; ++i) {
      for (int c = 0; c < 3; ++c) values[3 * i + c] = table[c][bytes[3 * i + source[c]]];
    }
    return;
  }
  for (int c = 0; c < 3; ++c) {
    float* plane = values + c * pixels;
    const float* row = table[c];
    const uint8_t* in = bytes + source[c];
    for (size_t i = done; i < pixels; ++i) plane[i] = row[in[3 * i]];
  }
}

}  // namespace pixelprep::letterbox
