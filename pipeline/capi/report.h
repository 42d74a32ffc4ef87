// How the C entry points hand a reason to their caller.
#ifndef PIXELPREP_PIPELINE_CAPI_REPORT_H_
#define PIXELPREP_PIPELINE_CAPI_REPORT_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace pixelprep::capi {

// reason into text, cut to size - 1 bytes and terminated; nothing for a
// null or empty buffer.
inline void Report(const std::string& reason, char* text, size_t size) {
  if (text == nullptr || size == 0) return;
  const size_t length = std::min(reason.size(), size - 1);
  std::memcpy(text, reason.data(), length);
  text[length] = '\0';
}

}  // namespace pixelprep::capi

#endif  // PIXELPREP_PIPELINE_CAPI_REPORT_H_
