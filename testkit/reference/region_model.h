// Literal models of the pad fill and the region copy: one sample at a time,
// each address formed on its own, as the oracle for the library's block
// copies.
#ifndef PIXELPREP_TESTKIT_REFERENCE_REGION_MODEL_H_
#define PIXELPREP_TESTKIT_REFERENCE_REGION_MODEL_H_

#include <cstdint>
#include <vector>

#include "pixelprep.h"

namespace pixelprep::reference {

// The bytes of a width x height x channels image after the fill: value[k] at
// byte p * channels + k for every pixel index p in increasing order.
std::vector<uint8_t> ModelFill(int width, int height, int channels, const uint8_t* value);

// The rect.width x rect.height image cropped out of large, whose rectangle
// the caller has validated.
std::vector<uint8_t> ModelCrop(const ImageBuffer& large, const ImageRect& rect);

// The bytes of large after small is pasted into its rect (validated by the
// caller); every byte outside the rectangle keeps its value.
std::vector<uint8_t> ModelPaste(const ImageBuffer& large, const ImageRect& rect,
                                const ImageBuffer& small);

}  // namespace pixelprep::reference

#endif  // PIXELPREP_TESTKIT_REFERENCE_REGION_MODEL_H_
