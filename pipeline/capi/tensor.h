// PixelprepTensor's body with the size the image is placed by given apart
// from its own, for the batch's sources decoded smaller than their photo.
#ifndef PIXELPREP_PIPELINE_CAPI_TENSOR_H_
#define PIXELPREP_PIPELINE_CAPI_TENSOR_H_

#include <cstddef>
#include <cstdint>

#include "pixelprep/pipeline.h"

namespace pixelprep::capi {

// PixelprepTensor of image placed as a placed_width x placed_height one
// (each at least 1) would be.
int TensorPlacedBy(const ImageBuffer* image, int32_t placed_width, int32_t placed_height,
                   const PixelprepTensorOptions* options, PixelprepPlacement* placement,
                   void* tensor, size_t tensor_bytes, char* error, size_t error_size);

}  // namespace pixelprep::capi

#endif  // PIXELPREP_PIPELINE_CAPI_TENSOR_H_
