/*
 * Checks the JSON that describes a run by building a Manifest by hand, turning it to text with
 * ManifestJson and parsing that back. Comparing parsed values leaves the layout of the text free
 * to change. TwoImages supplies the same sound starting point to the tests, which then alter only
 * what they are about.
 */
#include "manifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pixelprep::letterbox {
namespace {

using Json = nlohmann::json;

Options Canvas8() {
  Options o;
  o.width = 8;
  o.height = 8;
  return o;
}

// The figures agree with each other: two float32 items of 3 x 8 x 8 take 1536 bytes, and with the
// header's 128 that makes 1664. The first photo is stored as 8 x 16 but orientation 6 turns it, so
// it is placed as 16 x 8.
Manifest TwoImages() {
  Manifest m;
  m.tensor = "out.npy";
  m.tensor_bytes = 1664;
  m.tensor_data_offset = 128;
  m.shape = {2, 3, 8, 8};
  m.layout = "NCHW";
  m.options = Canvas8();
  io::ReadInfo turned;  // stored on its side
  turned.stored_width = 8;
  turned.stored_height = 16;
  turned.orientation = 6;
  io::ReadInfo damaged;
  damaged.stored_width = 2;
  damaged.stored_height = 4;
  damaged.damaged = true;
  damaged.damage = "Premature end of JPEG file";
  m.images.push_back({"wide.png", Place(16, 8, Canvas8()), "ab12", turned, 0, 0, std::nullopt});
  m.images.push_back({"tall.png", Place(2, 4, Canvas8()), "cd34", damaged, 0, 1, std::nullopt});
  m.skipped.push_back({"bad.png", "not a PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC file"});
  return m;
}

TEST(ManifestJson, GivesEachImageItsPlacementInTensorOrder) {
  const Json j = Json::parse(ManifestJson(TwoImages()));
  EXPECT_EQ(j["shape"], Json({2, 3, 8, 8}));
  // 16 x 8 on the 8 x 8 canvas is scaled by min(8/16, 8/8) = 0.5 to 8 x 4, and the 4 rows left
  // over are split into 2 above and 2 below.
  EXPECT_EQ(j["images"][0], Json::parse(R"({"index": 0, "file": "wide.png",
      "width": 16, "height": 8, "stored": [8, 16], "orientation": 6,
      "damaged": false, "fit": "letterbox", "scale": 0.5, "resized": [8, 4],
      "offset": [0, 2], "hash": "ab12"})"));
  // 2 x 4 is enlarged by min(8/2, 8/4) = 2 to 4 x 8, which leaves 2 columns on either side.
  // "damage" appears only for a damaged photo; the first image must not have it.
  EXPECT_EQ(j["images"][1], Json::parse(R"({"index": 1, "file": "tall.png",
      "width": 2, "height": 4, "stored": [2, 4], "orientation": 1,
      "damaged": true, "damage": "Premature end of JPEG file", "fit": "letterbox",
      "scale": 2.0, "resized": [4, 8], "offset": [2, 0], "hash": "cd34"})"));
  EXPECT_EQ(j["skipped"], Json::parse(R"([{"file": "bad.png",
      "reason": "not a PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC file"}])"));
  EXPECT_TRUE(j["mean"].is_null());
}

TEST(ManifestJson, DescribesTheFilesOfTheSet) {
  Manifest m = TwoImages();
  Json j = Json::parse(ManifestJson(m));
  EXPECT_EQ(j["tensor"], "out.npy");
  EXPECT_EQ(j["tensor_bytes"], 1664);
  EXPECT_EQ(j["tensor_data_offset"], 128);
  // Without a preview the key is still there, as null.
  EXPECT_TRUE(j["preview"].is_null());
  m.preview = WrittenFile{"out.png", 99, "cd34"};
  j = Json::parse(ManifestJson(m));
  EXPECT_EQ(j["preview"], "out.png");
  EXPECT_EQ(j["preview_bytes"], 99);
  EXPECT_EQ(j["preview_hash"], "cd34");
}

// Every name is valid JSON; one that is not UTF-8 is also given whole.
TEST(ManifestJson, GivesNamesThatAreNotUtf8WithReplacementsAndInHex) {
  struct Case {
    std::string name;
    const char* shown;
    const char* hex;  // null: the name is UTF-8 and needs none
  };
  // Each byte that does not belong to valid UTF-8 is shown as U+FFFD, the bytes ef bf bd, so
  // "\xff\xfe" gives two of them. The hex holds the bytes of the original name, from which it can
  // be recovered.
  const Case cases[] = {
      {"say \"cheese\"\\\t.png", "say \"cheese\"\\\t.png", nullptr},
      {"caf\xc3\xa9.png", "caf\xc3\xa9.png", nullptr},
      {"caf\xe9.png", "caf\xef\xbf\xbd.png", "636166e92e706e67"},
      {"\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd", "fffe"},
      {"cut\xc3", "cut\xef\xbf\xbd", "637574c3"},
  };
  for (const Case& c : cases) {
    Manifest m = TwoImages();
    m.tensor = c.name;
    m.images[0].file = c.name;
    m.skipped[0].file = c.name;
    const Json j = Json::parse(ManifestJson(m));  // throws on bad UTF-8
    for (const Json& object : {j, j["images"][0], j["skipped"][0]}) {
      // The top object names its file under "tensor", images and skipped files under "file".
      const std::string key = object.contains("tensor") ? "tensor" : "file";
      EXPECT_EQ(object[key], c.shown) << c.name;
      if (c.hex == nullptr) {
        EXPECT_FALSE(object.contains(key + "_hex")) << c.name;
      } else {
        EXPECT_EQ(object[key + "_hex"], c.hex) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace pixelprep::letterbox
