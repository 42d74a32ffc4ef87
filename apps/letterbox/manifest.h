// The JSON manifest that goes with a stacked tensor: which file each item
// came from, its original size, and the scale and offsets that map boxes on
// the canvas back to it; and the size of the tensor, the digest of each of
// its items and of the preview, so that a reader can tell that the files
// beside it are the ones it describes.
#ifndef PIXELPREP_APPS_LETTERBOX_MANIFEST_H_
#define PIXELPREP_APPS_LETTERBOX_MANIFEST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "digest.h"
#include "image_io.h"
#include "letterbox.h"
#include "presets.h"
#include "tensor_set.h"

namespace pixelprep::letterbox {

// A file written beside the manifest, named relative to it.
struct WrittenFile {
  std::string name;
  int64_t bytes = 0;
  std::string hash;  // lowercase hex
};

struct ManifestEntry {
  std::string file;
  Placement placement;                 // of the upright image
  std::string hash;                    // of the item's bytes as the tensor holds them
  io::ReadInfo read;                   // stored size, orientation applied, damage kept
  int64_t shard = 0;                   // the tensor file it is in (0 without shards)
  int64_t index = 0;                   // its place in that file
  std::optional<WrittenFile> preview;  // its canvas PNG, with --preview
  std::string key;                     // a webdataset's: its sample's name (SampleKey)
};

struct SkippedEntry {
  std::string file;
  std::string reason;
};

struct Manifest {
  digest::Algorithm digest = digest::Algorithm::kXxh3_128;  // of every hash
  bool shrink_on_load = false;                              // each image's "shrink" given
  int64_t shard_size = 0;         // 0: one tensor (one tar shard of a webdataset)
  bool webdataset = false;        // tar shards of samples
  std::vector<ShardFile> shards;  // with a shard size or as a webdataset
  std::string tensor;             // without: the .npy, named relative to the manifest
  int64_t tensor_bytes = 0;
  int64_t tensor_data_offset = 0;      // where the first item starts, in each file
  std::optional<WrittenFile> preview;  // the canvas PNG of a single image
  std::vector<int64_t> shape;
  std::string layout;             // "NCHW" or "NHWC"
  Preset preset = Preset::kNone;  // the preset options and read came from
  Options options;
  io::ReadOptions read;
  std::vector<ManifestEntry> images;  // in tensor order
  std::vector<SkippedEntry> skipped;  // files that could not be letterboxed
};

// "1.0.0": the library's version, which the program shares.
std::string VersionText();

// The manifest as UTF-8 JSON. A file name that is not UTF-8 is given with
// each undecodable byte replaced by U+FFFD and, beside it under the key
// "<key>_hex", as its bytes in hex.
std::string ManifestJson(const Manifest& manifest);

// The entry of one image as manifest lists it, as JSON text of its own: a
// webdataset sample's KEY.json.
std::string SampleJson(const ManifestEntry& entry, const Manifest& manifest);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_MANIFEST_H_
