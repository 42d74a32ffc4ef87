// The libraries behind the reader and their versions, for the manifests:
// a new decoder version may change pixels.
#ifndef PIXELPREP_PIPELINE_DECODE_DECODER_VERSIONS_H_
#define PIXELPREP_PIPELINE_DECODE_DECODER_VERSIONS_H_

#include <string>
#include <utility>
#include <vector>

namespace pixelprep::io {

// (name, version) of each decoding library in the order the reader tries the
// formats, the codecs libavif and libheif decode with after them: the
// versions running (libjpeg-turbo's and libexif's as built against, which
// tell no other). Found once, then constant.
const std::vector<std::pair<std::string, std::string>>& DecoderVersions();

}  // namespace pixelprep::io

#endif  // PIXELPREP_PIPELINE_DECODE_DECODER_VERSIONS_H_
