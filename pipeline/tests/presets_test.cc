// The preset C entry points: the names, the options each preset fixes (every
// one an option of the program), what applying a preset sets and leaves
// alone in both records, and the refusal of a pipeline a preset cannot make.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pixelprep/pipeline.h"

namespace {

// The words of a ',' list, in order.
std::vector<std::string> Split(const char* list) {
  std::vector<std::string> words;
  std::istringstream in(list);
  for (std::string word; std::getline(in, word, ',');) words.push_back(word);
  return words;
}

std::set<std::string> Words(const char* list) {
  const std::vector<std::string> words = Split(list);
  return {words.begin(), words.end()};
}

TEST(PresetCApi, NamesAndFixedOptionsOfEveryNumber) {
  struct Case {
    int32_t preset;
    const char* name;        // null: no preset
    const char* fixes_also;  // besides the common ones; null: no preset
  };
  const char* const common =
      "fit,align,no-upscale,minimal,stride,pad,normalize,gray,bgr,interleaved,dtype,"
      "ignore-orientation,alpha,sixteen-bit";
  const Case cases[] = {
      {PixelprepPresetNone, "none", ""},
      {PixelprepPresetTorchvision, "torchvision", ""},
      // The detection letterbox names no filter, statistics or resize of its own.
      {PixelprepPresetUltralytics, "ultralytics", "filter,mean,std,resize"},
      {-1, nullptr, nullptr},
      {3, nullptr, nullptr},
  };
  size_t count = 0;
  const PixelprepOption* table = PixelprepProgramOptions(&count);
  std::set<std::string> program;
  for (size_t i = 0; i < count; ++i) program.insert(table[i].name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    const char* name = PixelprepPresetName(c.preset);
    const char* fixes = PixelprepPresetFixes(c.preset);
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr);
      EXPECT_EQ(fixes, nullptr);
      continue;
    }
    ASSERT_NE(name, nullptr);
    ASSERT_NE(fixes, nullptr);
    EXPECT_STREQ(name, c.name);
    std::set<std::string> expected;
    if (c.preset != PixelprepPresetNone) expected = Words(common);
    for (const std::string& word : Words(c.fixes_also)) expected.insert(word);
    EXPECT_EQ(Words(fixes), expected);
    // No name twice, and each one the program's, or a caller's refusal
    // would miss it.
    EXPECT_EQ(Split(fixes).size(), expected.size());
    for (const std::string& word : expected) EXPECT_EQ(program.count(word), 1u) << word;
  }
}

// Options and reading rules set away from every default, so that each value
// a preset sets shows, and each it must leave alone would show a change.
PixelprepTensorOptions Unusual() {
  PixelprepTensorOptions o = PixelprepDefaultTensorOptions();
  o.width = 300;
  o.height = 200;
  o.fit = PixelprepFitStretch;
  o.align = PixelprepAlignTopLeft;
  o.no_upscale = 1;
  o.minimal = 1;
  o.stride = 7;
  for (int c = 0; c < 3; ++c) {
    o.pad_rgb[c] = static_cast<uint8_t>(c + 1);
    o.mean_rgb[c] = 0.25f;
    o.std_rgb[c] = 0.5f;
  }
  o.subtract_mean = 0;
  o.gray = 1;
  o.interleaved = 1;
  o.bgr = 1;
  o.dtype = PixelprepUint8;
  o.filter = PixelprepFilterCvArea;
  o.normalize = PixelprepNormalizePixelprep;
  o.resize = 232;
  o.half_even = 0;
  o.rgb_image = 1;
  return o;
}

PixelprepReadOptions UnusualReading() {
  PixelprepReadOptions r = {};
  r.apply_orientation = 0;
  r.alpha_pad = 1;
  r.pad_rgb[0] = 7;
  r.pad_rgb[1] = 8;
  r.pad_rgb[2] = 9;
  r.allow_damaged = 1;
  r.max_pixels = 12345;
  r.sixteen_bit = PixelprepSixteenScale;
  return r;
}

TEST(PresetCApi, ApplyingSetsThePipelineAndKeepsTheCallersNumbers) {
  struct Case {
    int32_t preset;
    int32_t fit, filter, resize, half_even;
    uint8_t pad;
    float mean[3], std[3];
    int32_t subtract_mean;
    int32_t apply_orientation, sixteen_bit;
  };
  const Case cases[] = {
      {PixelprepPresetTorchvision,
       PixelprepFitCrop,
       PixelprepFilterPilBilinear,
       232,
       0,
       0,
       {0.485f, 0.456f, 0.406f},
       {0.229f, 0.224f, 0.225f},
       1,
       0,
       PixelprepSixteenPil},
      {PixelprepPresetUltralytics,
       PixelprepFitLetterbox,
       PixelprepFilterCvLinear,
       0,
       1,
       114,
       {0, 0, 0},
       {1, 1, 1},
       0,
       1,
       PixelprepSixteenHighByte},
  };
  const PixelprepTensorOptions defaults = PixelprepDefaultTensorOptions();
  for (const Case& c : cases) {
    SCOPED_TRACE(PixelprepPresetName(c.preset));
    PixelprepTensorOptions o = Unusual();
    PixelprepReadOptions r = UnusualReading();
    ASSERT_EQ(PixelprepApplyPreset(c.preset, &o, &r), 0);
    EXPECT_EQ(o.fit, c.fit);
    EXPECT_EQ(o.filter, c.filter);
    EXPECT_EQ(o.resize, c.resize);
    EXPECT_EQ(o.half_even, c.half_even);
    EXPECT_EQ(o.subtract_mean, c.subtract_mean);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(o.pad_rgb[k], c.pad) << k;
      EXPECT_EQ(o.mean_rgb[k], c.mean[k]) << k;
      EXPECT_EQ(o.std_rgb[k], c.std[k]) << k;
    }
    // What both fix: centred, the scale free, red, green, blue planes of
    // torch-normalised float32.
    EXPECT_EQ(o.align, PixelprepAlignCenter);
    EXPECT_EQ(o.no_upscale, 0);
    EXPECT_EQ(o.minimal, 0);
    EXPECT_EQ(o.stride, defaults.stride);
    EXPECT_EQ(o.gray, 0);
    EXPECT_EQ(o.interleaved, 0);
    EXPECT_EQ(o.bgr, 0);
    EXPECT_EQ(o.dtype, PixelprepFloat32);
    EXPECT_EQ(o.normalize, PixelprepNormalizeTorch);
    // The caller's: the canvas and the order of the image's channels.
    EXPECT_EQ(o.width, 300);
    EXPECT_EQ(o.height, 200);
    EXPECT_EQ(o.rgb_image, 1);
    char error[200];
    EXPECT_EQ(PixelprepCheckTensorOptions(&o, error, sizeof error), 0) << error;
    // The reading: the orientation, alpha dropped, the 16-bit rule; the
    // pad, the damage rule and the pixel limit stay the caller's.
    EXPECT_EQ(r.apply_orientation, c.apply_orientation);
    EXPECT_EQ(r.alpha_pad, 0);
    EXPECT_EQ(r.sixteen_bit, c.sixteen_bit);
    EXPECT_EQ(r.pad_rgb[0], 7);
    EXPECT_EQ(r.pad_rgb[1], 8);
    EXPECT_EQ(r.pad_rgb[2], 9);
    EXPECT_EQ(r.allow_damaged, 1);
    EXPECT_EQ(r.max_pixels, 12345);
    // Either record may be left out, and the other gets the same values.
    PixelprepTensorOptions alone = Unusual();
    PixelprepReadOptions read_alone = UnusualReading();
    ASSERT_EQ(PixelprepApplyPreset(c.preset, &alone, nullptr), 0);
    ASSERT_EQ(PixelprepApplyPreset(c.preset, nullptr, &read_alone), 0);
    EXPECT_EQ(std::memcmp(&alone, &o, sizeof o), 0);
    EXPECT_EQ(std::memcmp(&read_alone, &r, sizeof r), 0);
  }
}

TEST(PresetCApi, NoneAndUnknownNumbersChangeNothing) {
  for (const int32_t preset : {int32_t{PixelprepPresetNone}, int32_t{-1}, int32_t{3}}) {
    SCOPED_TRACE(preset);
    PixelprepTensorOptions o = Unusual();
    PixelprepReadOptions r = UnusualReading();
    EXPECT_EQ(PixelprepApplyPreset(preset, &o, &r), preset == PixelprepPresetNone ? 0 : 1);
    const PixelprepTensorOptions before = Unusual();
    const PixelprepReadOptions read_before = UnusualReading();
    EXPECT_EQ(std::memcmp(&o, &before, sizeof o), 0);
    EXPECT_EQ(std::memcmp(&r, &read_before, sizeof r), 0);
  }
}

TEST(PresetCApi, CheckRefusesWhatThePresetCannotMake) {
  struct Case {
    int32_t preset;
    int32_t resize;
    bool null_options;
    const char* reason;  // "" when accepted
  };
  const char* const no_resize =
      "the torchvision preset needs a resize (the shorter side, 256, 232, ...)";
  const Case cases[] = {
      {PixelprepPresetTorchvision, 0, false, no_resize},
      {PixelprepPresetTorchvision, 256, false, ""},
      {PixelprepPresetTorchvision, 1, false, ""},
      {PixelprepPresetUltralytics, 0, false, ""},
      {PixelprepPresetNone, 0, false, ""},
      {PixelprepPresetTorchvision, 256, true, "unknown preset or no options"},
      {7, 256, false, "unknown preset or no options"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << " resize " << c.resize);
    PixelprepTensorOptions o = PixelprepDefaultTensorOptions();
    PixelprepApplyPreset(c.preset, &o, nullptr);
    o.resize = c.resize;
    char error[200];
    std::memset(error, 'x', sizeof error);
    const int status =
        PixelprepCheckPreset(c.preset, c.null_options ? nullptr : &o, error, sizeof error);
    EXPECT_EQ(status, *c.reason == '\0' ? 0 : 1);
    EXPECT_STREQ(error, c.reason);
  }
  // The reason is cut to the room given and terminated.
  PixelprepTensorOptions o = PixelprepDefaultTensorOptions();
  char short_error[8];
  EXPECT_EQ(PixelprepCheckPreset(PixelprepPresetTorchvision, &o, short_error, sizeof short_error),
            1);
  EXPECT_STREQ(short_error, "the tor");
}

}  // namespace
