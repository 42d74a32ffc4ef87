// The JSON manifest that goes with a stacked tensor: which file each item
// came from, its original size, and the scale and offsets that map boxes on
// the canvas back to it.
#ifndef PIXELPREP_EXAMPLES_LETTERBOX_MANIFEST_H_
#define PIXELPREP_EXAMPLES_LETTERBOX_MANIFEST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "image_io.h"
#include "letterbox.h"

namespace pixelprep::letterbox {

struct ManifestEntry {
  std::string file;
  Placement placement;  // of the upright image
  io::ReadInfo read;    // stored size, orientation applied, damage kept
};

struct Manifest {
  std::string tensor_file;
  std::vector<int64_t> shape;
  std::string layout;  // "NCHW" or "NHWC"
  Options options;
  std::vector<ManifestEntry> images;  // in tensor order
  std::vector<std::string> skipped;   // files that could not be letterboxed
};

// text as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

std::string ManifestJson(const Manifest& manifest);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_EXAMPLES_LETTERBOX_MANIFEST_H_
