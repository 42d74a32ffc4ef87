#include "manifest.h"

#include <cstdio>

namespace pixelprep::letterbox {
namespace {

// Enough digits that the number reads back as the same double or float.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

template <typename T, typename Format>
std::string List(const T* values, size_t count, Format format) {
  std::string text = "[";
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += format(values[i]);
  }
  return text + "]";
}

std::string Integers(const std::vector<int64_t>& values) {
  return List(values.data(), values.size(),
              [](int64_t v) { return std::to_string(v); });
}

// What reading the photo found: its stored size, the EXIF orientation
// applied to it, and whether it was kept although damaged.
std::string PhotoFields(const io::ReadInfo& read) {
  std::string j = ", \"stored\": " +
                  Integers({read.stored_width, read.stored_height}) +
                  ", \"orientation\": " + std::to_string(read.orientation) +
                  ", \"damaged\": " + (read.damaged ? "true" : "false");
  if (read.damaged) j += ", \"damage\": " + JsonString(read.damage);
  return j;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string ManifestJson(const Manifest& m) {
  const Options& o = m.options;
  const auto floats = [](const float* v) {
    return List(v, 3, [](float x) { return Number(x); });
  };
  std::string j = "{\n";
  j += "  \"tensor\": " + JsonString(m.tensor_file) + ",\n";
  j += "  \"dtype\": \"float32\",\n";
  j += "  \"shape\": " + Integers(m.shape) + ",\n";
  j += "  \"layout\": " + JsonString(m.layout) + ",\n";
  j += "  \"channels\": " + JsonString(o.gray ? "gray" : "rgb") + ",\n";
  j += "  \"size\": " + std::to_string(o.size) + ",\n";
  j += "  \"pad\": " +
       List(o.pad_rgb, 3, [](int v) { return std::to_string(v); }) + ",\n";
  j += "  \"mean\": " +
       (o.subtract_mean ? floats(o.mean_rgb) : std::string("null")) + ",\n";
  j += "  \"std\": " + floats(o.std_rgb) + ",\n";
  j += "  \"images\": [";
  for (size_t i = 0; i < m.images.size(); ++i) {
    const Placement& p = m.images[i].placement;
    j += i == 0 ? "\n" : ",\n";
    j += "    {\"index\": " + std::to_string(i) +
         ", \"file\": " + JsonString(m.images[i].file) +
         ", \"width\": " + std::to_string(p.width) +
         ", \"height\": " + std::to_string(p.height) +
         ", \"scale\": " + Number(p.scale) +
         ", \"resized\": " + Integers({p.resized_width, p.resized_height}) +
         ", \"offset\": " + Integers({p.offset_x, p.offset_y}) +
         PhotoFields(m.images[i].read) + "}";
  }
  j += m.images.empty() ? "],\n" : "\n  ],\n";
  j += "  \"skipped\": " +
       List(m.skipped.data(), m.skipped.size(), JsonString) + "\n";
  return j + "}\n";
}

}  // namespace pixelprep::letterbox
