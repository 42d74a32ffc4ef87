// The torch samples' vector row against the table and against the rule
// written out: the same float bits for every pixel count (the steps and
// the tail), both orders and layouts, and statistics that include a zero
// deviation (infinities and NaNs).
#include "torch_samples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dispatch.h"

namespace pixelprep::letterbox {
namespace {

using detail::Isa;

struct Statistics {
  float mean[3], std[3];
};

const Statistics kStatistics[] = {
    {{0.485f, 0.456f, 0.406f}, {0.229f, 0.224f, 0.225f}},                               // ImageNet
    {{0.48145466f, 0.4578275f, 0.40821073f}, {0.26862954f, 0.26130258f, 0.27577711f}},  // CLIP
    {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
    {{0.5f, -2.0f, 0.0f}, {0.0f, 3.0f, -0.5f}},
};

std::vector<uint32_t> Bits(const std::vector<float>& values) {
  std::vector<uint32_t> bits(values.size());
  if (!values.empty()) std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
  return bits;
}

// (v / 255 - mean) / std, one single-precision step at a time.
std::vector<float> Written(const std::vector<uint8_t>& bytes, size_t pixels, const Statistics& s,
                           bool bgr, bool interleaved) {
  std::vector<float> values(3 * pixels);
  for (size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < 3; ++c) {
      const int rgb = bgr ? 2 - c : c;
      const float x = static_cast<float>(bytes[3 * i + 2 - rgb]) / 255.0f;
      const float centred = x - s.mean[rgb];
      values[interleaved ? 3 * i + c : c * pixels + i] = centred / s.std[rgb];
    }
  }
  return values;
}

TEST(TorchSamples, EverySetGivesTheRuleBitForBit) {
  std::vector<int> widths;
  for (int w = 0; w <= 70; ++w) widths.push_back(w);
  for (int w : {255, 640 * 3}) widths.push_back(w);
  std::mt19937 generator(7);
  for (int width : widths) {
    for (int height : {1, 3}) {
      const size_t pixels = static_cast<size_t>(width) * height;
      std::vector<uint8_t> bytes(3 * pixels);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator());
      const ImageBuffer canvas = {width, height, 3, bytes.data()};
      for (const Statistics& s : kStatistics) {
        for (bool bgr : {false, true}) {
          for (bool interleaved : {false, true}) {
            const std::vector<uint32_t> want = Bits(Written(bytes, pixels, s, bgr, interleaved));
            for (Isa isa : {Isa::kScalar, Isa::kAvx2}) {
              if (!detail::ForceKernelsForTest(isa)) continue;
              std::vector<float> got(3 * pixels, -7.0f);
              TorchSamples(canvas, s.mean, s.std, bgr, interleaved, got.data());
              ASSERT_EQ(Bits(got), want)
                  << width << "x" << height << " set " << static_cast<int>(isa) << " bgr " << bgr
                  << " interleaved " << interleaved << " mean " << s.mean[0];
            }
          }
        }
      }
    }
  }
  detail::ResetKernelsForTest();
}

}  // namespace
}  // namespace pixelprep::letterbox
