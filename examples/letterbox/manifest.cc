/*
 * Builds the manifest as indented JSON text, and leaves writing it to the caller. ManifestJson
 * fills one ordered object from top to bottom, so the order of the assignments is the order of the
 * keys in the output. File names go through PutName, and the last dump replaces bytes that are not
 * UTF-8 where a strict one would throw.
 */
#include "manifest.h"

#include <nlohmann/json.hpp>

#include "sha256.h"

namespace pixelprep::letterbox {
namespace {

// Keys in the order written, not sorted.
using Json = nlohmann::ordered_json;

// A dump with the default error handler throws type_error on invalid UTF-8, so the library's own
// check decides.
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
  // Replacement loses the original bytes, so the hex copy is what still identifies the file on
  // disk.
  if (!IsUtf8(name)) (*object)[key + "_hex"] = Hex(name.data(), name.size());
}


// The floats widen to double, so 0.485f prints as about 0.485000014.
Json Triple(const float* values) {
  return Json::array({values[0], values[1], values[2]});
}

// What reading the photo found: its stored size, the EXIF orientation
// applied to it, and whether it was kept although damaged.
void PutPhotoFields(Json* image, const io::ReadInfo& read) {
  (*image)["stored"] = {read.stored_width, read.stored_height};
  (*image)["orientation"] = read.orientation;
  (*image)["damaged"] = read.damaged;
  if (read.damaged) (*image)["damage"] = read.damage;
}

}  // namespace

std::string ManifestJson(const Manifest& m) {
  const Options& o = m.options;
  Json j = Json::object();
  PutName(&j, "tensor", m.tensor);
  j["tensor_bytes"] = m.tensor_bytes;
  j["tensor_data_offset"] = m.tensor_data_offset;
  j["dtype"] = "float32";
  j["shape"] = m.shape;
  j["layout"] = m.layout;
  j["channels"] = o.gray ? "gray" : "rgb";
  j["size"] = o.size;
  j["pad"] = Json::array({o.pad_rgb[0], o.pad_rgb[1], o.pad_rgb[2]});
  // Null says no mean was subtracted, whatever mean_rgb holds.
  j["mean"] = o.subtract_mean ? Triple(o.mean_rgb) : Json(nullptr);
  j["std"] = Triple(o.std_rgb);
  if (m.preview) {
    PutName(&j, "preview", m.preview->name);
    j["preview_bytes"] = m.preview->bytes;
    j["preview_sha256"] = m.preview->sha256;
  } else {
    j["preview"] = nullptr;
  }
  Json images = Json::array();
  // The index counts kept images: if the second of three inputs is skipped, the third gets index
  // 1.
  for (size_t i = 0; i < m.images.size(); ++i) {
    const Placement& p = m.images[i].placement;
    Json image = {{"index", i}};
    PutName(&image, "file", m.images[i].file);
    image["width"] = p.width;
    image["height"] = p.height;
    image["scale"] = p.scale;
    // Two plain numbers in braces become a JSON array; the pair led by a string above makes an
    // object.
    image["resized"] = {p.resized_width, p.resized_height};
    image["offset"] = {p.offset_x, p.offset_y};
    image["sha256"] = m.images[i].sha256;
    PutPhotoFields(&image, m.images[i].read);
    images.push_back(std::move(image));
  }
  j["images"] = std::move(images);
  Json skipped = Json::array();
  for (const SkippedEntry& s : m.skipped) {
    Json entry = Json::object();
    PutName(&entry, "file", s.file);
    entry["reason"] = s.reason;
    skipped.push_back(std::move(entry));
  }
  j["skipped"] = std::move(skipped);
  return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace pixelprep::letterbox
