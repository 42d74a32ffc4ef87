// A core library status as the pipeline's one-line reasons name it.
#ifndef PIXELPREP_PIPELINE_LETTERBOX_STATUS_TEXT_H_
#define PIXELPREP_PIPELINE_LETTERBOX_STATUS_TEXT_H_

#include <string>

#include "pixelprep.h"

namespace pixelprep {

// "ResizeBilinear returned 101 (PIXELPREP_ERR_NO_MEMORY: scratch memory
// could not be obtained)": the code as the call's family names it.
inline std::string StatusText(const char* call, int family, int status) {
  const PixelprepStatusText text = PixelprepDescribeStatus(family, status);
  return std::string(call) + " returned " + std::to_string(status) + " (" + text.name + ": " +
         text.meaning + ")";
}

}  // namespace pixelprep

#endif  // PIXELPREP_PIPELINE_LETTERBOX_STATUS_TEXT_H_
