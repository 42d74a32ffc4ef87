// The reader's decoding libraries and versions through C.
#include "decoder_versions.h"

#include "pixelprep/pipeline.h"

// Gives a C caller the decoder list by position: take the count, then ask for each index from 0 to
// count - 1; any other index returns 1 and leaves both outputs untouched.
extern "C" int32_t PixelprepDecoderCount(void) {
  return static_cast<int32_t>(pixelprep::io::DecoderVersions().size());
}

extern "C" int PixelprepDecoderVersion(int32_t index, const char** name, const char** version) {
  const auto& versions = pixelprep::io::DecoderVersions();
  if (index < 0 || static_cast<size_t>(index) >= versions.size()) return 1;
  if (name != nullptr) *name = versions[index].first.c_str();
  if (version != nullptr) *version = versions[index].second.c_str();
  return 0;
}
