/*
 * Checks the JSON text at two levels: JsonString on single strings, then ManifestJson on a
 * manifest built by hand. The second test searches for fragments, so it pins key order and spacing
 * inside an image entry but not where the sections stand.
 */
#include "manifest.h"

#include <gtest/gtest.h>

namespace pixelprep::letterbox {
namespace {

TEST(JsonString, EscapesQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"plain.png", "\"plain.png\""},
      {"say \"cheese\".png", "\"say \\\"cheese\\\".png\""},
      {"C:\\photos", "\"C:\\\\photos\""},
      {"tab\there\nnew", "\"tab\\u0009here\\u000anew\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},  // UTF-8 passes through
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json);
}

TEST(ManifestJson, GivesEachImageItsPlacementInTensorOrder) {
  Manifest m;
  m.tensor_file = "out.npy";
  m.shape = {2, 3, 8, 8};
  m.layout = "NCHW";
  io::ReadInfo turned;  // stored on its side
  turned.stored_width = 8;
  turned.stored_height = 16;
  turned.orientation = 6;
  io::ReadInfo damaged;
  damaged.stored_width = 2;
  damaged.stored_height = 4;
  damaged.damaged = true;
  damaged.damage = "Premature end of JPEG file";
  // PlaceInSquare gets the upright size: orientation 6 turns the stored 8 x 16 into 16 x 8. The
  // scale is 8 / 16 = 0.5, and 4 resized rows leave (8 - 4) / 2 = 2 above.
  m.images.push_back({"wide.png", PlaceInSquare(16, 8, 8), turned});
  m.images.push_back({"tall.png", PlaceInSquare(2, 4, 8), damaged});
  m.skipped.push_back("bad.png");
  const std::string json = ManifestJson(m);
  EXPECT_NE(json.find("\"shape\": [2, 3, 8, 8]"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"index\": 0, \"file\": \"wide.png\", \"width\": 16, "
                      "\"height\": 8, \"scale\": 0.5, \"resized\": [8, 4], "
                      "\"offset\": [0, 2], \"stored\": [8, 16], "
                      "\"orientation\": 6, \"damaged\": false}"),
            std::string::npos)
      << json;
  // Orientation was not set for this image, so the expected 1 is ReadInfo's default.
  EXPECT_NE(json.find("{\"index\": 1, \"file\": \"tall.png\", \"width\": 2, "
                      "\"height\": 4, \"scale\": 2, \"resized\": [4, 8], "
                      "\"offset\": [2, 0], \"stored\": [2, 4], "
                      "\"orientation\": 1, \"damaged\": true, "
                      "\"damage\": \"Premature end of JPEG file\"}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"skipped\": [\"bad.png\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"mean\": null"), std::string::npos) << json;
}

}  // namespace
}  // namespace pixelprep::letterbox
