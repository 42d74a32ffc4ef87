// The rules of PixelprepSourceImage, shared by PixelprepSourceToBgr and the
// batch.
#ifndef PIXELPREP_PIPELINE_CAPI_SOURCE_H_
#define PIXELPREP_PIPELINE_CAPI_SOURCE_H_

#include <cstdint>
#include <string>

#include "pixelprep/pipeline.h"

namespace pixelprep::capi {

// Why source cannot be read, or "" when it can.
std::string SourceRefusal(const PixelprepSourceImage& source);

// A source that is already three channels, blue first: used as it is.
bool IsBgr(const PixelprepSourceImage& source);

// A sound source's width * height * 3 blue-green-red bytes into bgr.
void ToBgr(const PixelprepSourceImage& source, uint8_t* bgr);

}  // namespace pixelprep::capi

#endif  // PIXELPREP_PIPELINE_CAPI_SOURCE_H_
