/*
 * Builds the JSON record of a run: its settings, its output files, the images placed and the files
 * skipped. ManifestJson writes the settings and calls ImageJson for each image, while SampleJson
 * writes a single image's object by itself, so both describe an image the same way. Keys keep the
 * order of the assignments, so moving a line changes the output. Several keys appear only in some
 * modes, and others are null when they do not apply. Names go through PutName, which relies on the
 * final dump replacing bytes that are not UTF-8.
 */
#include "manifest.h"

#include <nlohmann/json.hpp>

#include "decoder_versions.h"
#include "filter.h"
#include "pixelprep.h"
#include "pixelprep/pipeline.h"

namespace pixelprep::letterbox {
namespace {

// Keys in the order written, not sorted.
using Json = nlohmann::ordered_json;

// Uses the library's own check: dump with its default strict handler throws type_error on invalid
// UTF-8.
bool IsUtf8(const std::string& text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

// object[key] = name; the replacement of bad bytes happens in dump.
void PutName(Json* object, const std::string& key, const std::string& name) {
  (*object)[key] = name;
  // Replacement loses the original bytes, so a name that is not UTF-8 gets a second key, such as
  // "file_hex", made from them.
  if (!IsUtf8(name)) (*object)[key + "_hex"] = digest::Hex(name.data(), name.size());
}

// values must hold three floats. Stored directly, a float would be widened to double and print its
// rounding error: 0.1f as 0.10000000149011612.
Json Triple(const float* values) {
  return Json::array({PixelprepShortestDecimal(values[0]), PixelprepShortestDecimal(values[1]),
                      PixelprepShortestDecimal(values[2])});
}

// What the extraction subtracts and divides by, on the byte scale, with
// the gray ones the library derives from them; null where nothing is.
Json Applied(const Options& o) {
  // Subtracting and dividing are switched separately, so one may be null while the other has
  // values.
  const Normalisation n = AppliedNormalisation(o);
  const auto value = [](bool applied, float v) {
    return applied ? Json(PixelprepShortestDecimal(v)) : Json(nullptr);
  };
  Json applied = Json::object();
  if (o.gray) {
    applied["gray_mean"] = value(n.subtract, n.gray_mean);
    applied["gray_std"] = value(n.divide, n.gray_std);
  } else {
    applied["mean"] = n.subtract ? Triple(n.mean) : Json(nullptr);
    applied["std"] = n.divide ? Triple(n.std) : Json(nullptr);
  }
  return applied;
}

Json Pair(int a, int b) { return Json::array({a, b}); }

// What reading the photo found: its stored size, the EXIF orientation
// applied to it, and whether it was kept although damaged.
void PutPhotoFields(Json* image, const io::ReadInfo& read) {
  (*image)["stored"] = {read.stored_width, read.stored_height};
  (*image)["orientation"] = read.orientation;
  (*image)["damaged"] = read.damaged;
  if (read.damaged) (*image)["damage"] = read.damage;
}

Json ImageJson(const ManifestEntry& e, const Manifest& m) {
  const Placement& p = e.placement;
  const Options& o = m.options;
  Json image = Json::object();
  // A webdataset run has shards even when shard_size is 0, hence the second test; ManifestJson
  // uses the same condition for its list of shards.
  if (m.shard_size > 0 || m.webdataset) image["shard"] = e.shard;
  image["index"] = e.index;
  if (m.webdataset) image["key"] = e.key;
  PutName(&image, "file", e.file);
  image["width"] = p.width;
  image["height"] = p.height;
  PutPhotoFields(&image, e.read);
  image["fit"] = FitName(o.fit);
  // One number when both axes share a scale, else a pair: 0.5 and 0.5 give 0.5, but 0.5 and 0.25
  // give [0.5, 0.25]. A reader has to accept both forms.
  image["scale"] = p.scale_x == p.scale_y ? Json(p.scale_x) : Json::array({p.scale_x, p.scale_y});
  if (m.shrink_on_load) image["shrink"] = e.read.shrink;
  image["resized"] = Pair(p.resized_width, p.resized_height);
  if (o.fit == Fit::kCrop) {
    image["crop"] = {p.crop_x, p.crop_y, p.crop_width, p.crop_height};
  }
  image["offset"] = Pair(p.offset_x, p.offset_y);
  if (o.minimal) image["canvas"] = Pair(p.canvas_width, p.canvas_height);
  image["hash"] = e.hash;
  if (e.preview) {
    PutName(&image, "preview", e.preview->name);
    image["preview_hash"] = e.preview->hash;
  }
  return image;
}

}  // namespace

std::string VersionText() {
  return std::to_string(PIXELPREP_VERSION_MAJOR) + "." + std::to_string(PIXELPREP_VERSION_MINOR) +
         "." + std::to_string(PIXELPREP_VERSION_PATCH);
}

std::string ManifestJson(const Manifest& m) {
  const Options& o = m.options;
  Json j = Json::object();
  j["program"] = "pixelprep-letterbox";
  j["version"] = VersionText();
  j["library_version"] = VersionText();
  Json decoders = Json::object();
  for (const auto& [name, version] : io::DecoderVersions()) decoders[name] = version;
  j["decoders"] = std::move(decoders);
  j["digest"] = digest::AlgorithmName(m.digest);
  if (m.webdataset) j["format"] = "webdataset";
  if (m.shard_size > 0 || m.webdataset) {
    Json shards = Json::array();
    for (const ShardFile& s : m.shards) {
      Json shard = Json::object();
      PutName(&shard, "file", s.name);
      shard["images"] = s.images;
      shard["bytes"] = s.bytes;
      shard["hash"] = s.hash;
      shards.push_back(std::move(shard));
    }
    j["shards"] = std::move(shards);
    // Null for a webdataset run without a shard size, where 0 would read as a limit.
    j["shard_size"] = m.shard_size > 0 ? Json(m.shard_size) : Json(nullptr);
  } else {
    PutName(&j, "tensor", m.tensor);
    j["tensor_bytes"] = m.tensor_bytes;
  }
  // A sample's tensor is a .npy of its own.
  if (!m.webdataset) j["tensor_data_offset"] = m.tensor_data_offset;
  j["dtype"] = DtypeName(o.dtype);
  j["shape"] = m.shape;
  j["layout"] = m.layout;
  // Gray is tested first, so it wins when bgr is set as well.
  j["channels"] = o.gray ? "gray" : o.bgr ? "bgr" : "rgb";
  j["size"] = Pair(o.width, o.height);
  j["fit"] = FitName(o.fit);
  // Named only when chosen or set by a preset, so the default's manifests
  // stay as they were.
  const bool preset = m.preset != Preset::kNone;
  if (preset) j["preset"] = PresetName(m.preset);
  if (o.resize != 0) j["resize"] = o.resize;
  if (m.shrink_on_load) j["shrink_on_load"] = true;
  if (o.filter != pixelprep::filters::Filter::kPixelprep) {
    j["filter"] = pixelprep::filters::FilterName(o.filter);
  }
  // With a preset, normalize and rounding are written even at their defaults, so the manifest
  // spells out the values in force beside the preset's name.
  if (preset || o.normalize != Normalize::kPixelprep) j["normalize"] = NormalizeName(o.normalize);
  if (preset || o.half_even) j["rounding"] = o.half_even ? "half-even" : "half-away";
  j["align"] = AlignName(o.align);
  j["no_upscale"] = o.no_upscale;
  j["stride"] = o.minimal ? Json(o.stride) : Json(nullptr);
  j["pad"] = Json::array({o.pad_rgb[0], o.pad_rgb[1], o.pad_rgb[2]});
  // mean and std here are the options as set, std even when nothing is divided; "applied" holds
  // what AppliedNormalisation makes of them.
  j["mean"] = o.subtract_mean ? Triple(o.mean_rgb) : Json(nullptr);
  j["std"] = Triple(o.std_rgb);
  j["applied"] = Applied(o);
  if (preset || m.read.sixteen_bit != io::SixteenBit::kScale) {
    // Indexed by the enum's numeric value, so the names must follow the order of io::SixteenBit,
    // and a new enumerator needs an entry here.
    static const char* const kSixteenBit[] = {"scale", "high-byte", "pil"};
    // Each inner list is a pair that starts with a string, which makes the library build an object
    // and not an array.
    j["read"] = {{"orientation", m.read.apply_orientation},
                 {"alpha", m.read.alpha == io::Alpha::kPad ? "pad" : "drop"},
                 {"sixteen_bit", kSixteenBit[static_cast<int>(m.read.sixteen_bit)]}};
  }
  if (m.preview) {
    PutName(&j, "preview", m.preview->name);
    j["preview_bytes"] = m.preview->bytes;
    j["preview_hash"] = m.preview->hash;
  } else {
    // Unlike the optional keys above, preview is present in either case, as null when there is
    // none.
    j["preview"] = nullptr;
  }
  Json images = Json::array();
  for (const ManifestEntry& e : m.images) images.push_back(ImageJson(e, m));
  j["images"] = std::move(images);
  Json skipped = Json::array();
  for (const SkippedEntry& s : m.skipped) {
    Json entry = Json::object();
    PutName(&entry, "file", s.file);
    entry["reason"] = s.reason;
    skipped.push_back(std::move(entry));
  }
  j["skipped"] = std::move(skipped);
  // Indents by two and leaves non-ASCII text unescaped. The replace handler is required: the
  // strict default would throw on the first name that is not UTF-8, and the whole manifest would
  // be lost.
  return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The manifest is passed for its options and modes, which decide the keys ImageJson writes; its
// list of images is not read. The dump settings match those of ManifestJson, so bad bytes in a
// name are replaced here too.
std::string SampleJson(const ManifestEntry& entry, const Manifest& manifest) {
  return ImageJson(entry, manifest).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace pixelprep::letterbox
