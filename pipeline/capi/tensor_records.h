// The C records of the tensor options converted field by field to and from
// letterbox.h's, for the entry points of tensor.cc and presets.cc.
#ifndef PIXELPREP_PIPELINE_CAPI_TENSOR_RECORDS_H_
#define PIXELPREP_PIPELINE_CAPI_TENSOR_RECORDS_H_

#include "image_io.h"
#include "letterbox.h"
#include "pixelprep/pipeline.h"

namespace pixelprep::capi {

letterbox::Options ToOptions(const PixelprepTensorOptions& in);
PixelprepTensorOptions ToRecord(const letterbox::Options& in);

}  // namespace pixelprep::capi

#endif  // PIXELPREP_PIPELINE_CAPI_TENSOR_RECORDS_H_
