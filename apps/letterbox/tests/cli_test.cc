/*
 * Checks how a command line becomes a Config, and which message a wrong one gets. The tests call
 * ParseArguments directly with a list of arguments, without the program's name, and compare its
 * Parsed result and then the fields or the error text. The accepted forms, the defaults, the
 * refusals and the early answers to help and version each have tests of their own. A change to an
 * option's wording, range or default has to be matched here.
 */
#include "cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixelprep::letterbox {
namespace {

// Mixes values given as the next argument with values after "=", and inputs with options. The "--"
// ends the options, which is why "-odd.png" comes out as an input, and the inputs keep the order
// they were given in.
TEST(ParseArguments, ReadsEveryOption) {
  Config config;
  std::string error;
  ASSERT_EQ(ParseArguments({"a.png", "-s", "320", "--pad=0,128,255", "--mean", "0.485,0.456,0.406",
                            "--std=0.229,0.224,0.225", "--gray", "--interleaved", "-o", "out/batch",
                            "--jobs", "3", "photos", "--", "-odd.png"},
                           &config, &error),
            Parsed::kRun)
      << error;
  const Options& o = config.options;
  // A single number for -s sets both sides.
  EXPECT_EQ(o.width, 320);
  EXPECT_EQ(o.height, 320);
  EXPECT_EQ(o.pad_rgb[0], 0);
  EXPECT_EQ(o.pad_rgb[1], 128);
  EXPECT_EQ(o.pad_rgb[2], 255);
  EXPECT_TRUE(o.subtract_mean);
  // Compared exactly: the text has to parse to the same float as the literal does.
  EXPECT_EQ(o.mean_rgb[0], 0.485f);
  EXPECT_EQ(o.mean_rgb[2], 0.406f);
  EXPECT_EQ(o.std_rgb[1], 0.224f);
  EXPECT_TRUE(o.gray);
  EXPECT_TRUE(o.interleaved);
  EXPECT_EQ(config.output, "out/batch");
  EXPECT_EQ(config.jobs, 3);
  EXPECT_EQ(config.inputs, (std::vector<std::string>{"a.png", "photos", "-odd.png"}));
}

// Takes two parses, because --minimal is refused together with --fit crop.
TEST(ParseArguments, ReadsTheCanvasSampleAndOutputOptions) {
  Config config;
  std::string error;
  ASSERT_EQ(
      ParseArguments({"a.png", "--size=640x384", "--fit", "crop", "--align", "top-left",
                      "--no-upscale", "--bgr", "--dtype", "float16", "--shard-size", "1000", "-q"},
                     &config, &error),
      Parsed::kRun)
      << error;
  const Options& o = config.options;
  EXPECT_EQ(o.width, 640);
  EXPECT_EQ(o.height, 384);
  EXPECT_EQ(o.fit, Fit::kCrop);
  EXPECT_EQ(o.align, Align::kTopLeft);
  EXPECT_TRUE(o.no_upscale);
  EXPECT_TRUE(o.bgr);
  EXPECT_EQ(o.dtype, Dtype::kFloat16);
  EXPECT_EQ(config.shard_size, 1000);
  EXPECT_TRUE(config.quiet);
  // Starts again from the defaults, so that nothing checked below can be left over from the first
  // parse.
  config = Config();
  ASSERT_EQ(ParseArguments({"a.png", "--minimal", "--stride", "64", "--preview"}, &config, &error),
            Parsed::kRun)
      << error;
  EXPECT_TRUE(config.options.minimal);
  EXPECT_EQ(config.options.stride, 64);
  EXPECT_TRUE(config.preview);
}

// Covers the options that go to the reading of photos and the listing of folders rather than to
// the canvas. The lone "-" after --files-from has to be taken as its value, not as an option or an
// input.
TEST(ParseArguments, ReadsThePhotoAndFolderOptions) {
  Config config;
  std::string error;
  ASSERT_EQ(
      ParseArguments({"--ignore-orientation", "--alpha", "pad", "--pad", "1,2,3", "--allow-damaged",
                      "--max-pixels=1000", "-r", "--hidden", "--files-from", "-"},
                     &config, &error),
      Parsed::kRun)
      << error;
  EXPECT_FALSE(config.read.apply_orientation);
  EXPECT_EQ(config.read.alpha, io::Alpha::kPad);
  // --pad is given once but lands in two places, since --alpha pad fills transparent parts while
  // the photo is read, before there is a canvas.
  EXPECT_EQ(config.read.pad_rgb[0], 1);  // the canvas pad colour
  EXPECT_EQ(config.read.pad_rgb[2], 3);
  EXPECT_TRUE(config.read.allow_damaged);
  EXPECT_EQ(config.read.max_pixels, 1000);
  EXPECT_TRUE(config.listing.recursive);
  EXPECT_TRUE(config.listing.hidden);
  EXPECT_EQ(config.files_from, "-");
  EXPECT_TRUE(config.inputs.empty());  // the list supplies them
}

// Pins what a run with nothing but an input does, so a changed default fails here even if parsing
// still works.
TEST(ParseArguments, DefaultsAreTheCommonDetectorInput) {
  Config config;
  std::string error;
  ASSERT_EQ(ParseArguments({"a.png"}, &config, &error), Parsed::kRun) << error;
  EXPECT_EQ(config.options.width, 640);
  EXPECT_EQ(config.options.height, 640);
  EXPECT_EQ(config.options.pad_rgb[1], 114);
  EXPECT_FALSE(config.options.subtract_mean);
  EXPECT_EQ(config.options.std_rgb[0], 1.0f);
  EXPECT_FALSE(config.options.gray);
  EXPECT_FALSE(config.options.interleaved);
  EXPECT_FALSE(config.options.bgr);
  EXPECT_FALSE(config.options.no_upscale);
  EXPECT_FALSE(config.options.minimal);
  EXPECT_EQ(config.options.fit, Fit::kLetterbox);
  EXPECT_EQ(config.options.align, Align::kCenter);
  EXPECT_EQ(config.options.dtype, Dtype::kFloat32);
  // 0 stands for no shards. It can come only from leaving the option out, as "--shard-size 0" is
  // refused.
  EXPECT_EQ(config.shard_size, 0);
  EXPECT_FALSE(config.quiet);
  EXPECT_EQ(config.output, "letterbox");
  // Only a lower bound is checked, so the test does not depend on a particular number of jobs.
  EXPECT_GE(config.jobs, 1);
  EXPECT_TRUE(config.read.apply_orientation);
  EXPECT_EQ(config.read.alpha, io::Alpha::kDrop);
  EXPECT_FALSE(config.read.allow_damaged);
  // 268435456 pixels.
  EXPECT_EQ(config.read.max_pixels, int64_t{1} << 28);
  EXPECT_FALSE(config.listing.recursive);
  EXPECT_FALSE(config.listing.hidden);
}

TEST(ParseArguments, RefusesBadValuesWithTheReason) {
  // The reason is only the start of the expected message. One case for an option may spell out the
  // range or the value echoed back, while its neighbours stop at "must be".
  struct Case {
    std::vector<std::string> arguments;
    const char* reason;
  };
  // The cases sit at the edges of the ranges where there is one: 16385 is one past the largest
  // side, and 715827882 one past the most pixels. Some pin how a fault is named: "-s 3 --size=4"
  // and "-qq" are reported under the long name, "-xr" under the one unknown letter, and "-rs" gets
  // past -r before -s lacks its value. In "--size -5" the -5 is taken as a value and refused as
  // such, not read as another option.
  const Case cases[] = {
      {{"a.png", "--size", "0"}, "--size must be W or WxH, whole numbers from 1 to 16384, got '0'"},
      {{"a.png", "--size", "640x"}, "--size must be"},
      {{"a.png", "--size", "x384"}, "--size must be"},
      {{"a.png", "--size", "640x16385"}, "--size must be"},
      {{"a.png", "--size", "640x384x3"}, "--size must be"},
      {{"a.png", "--fit", "fill"}, "--fit must be letterbox, crop or stretch, got 'fill'"},
      {{"a.png", "--align", "middle"}, "--align must be center or top-left"},
      {{"a.png", "--minimal", "--stride", "0"}, "--stride must be a whole number from 1 to 4096"},
      {{"a.png", "--stride", "32"}, "--stride is for --minimal"},
      {{"a.png", "--minimal", "--fit", "crop"}, "--minimal is for --fit letterbox"},
      {{"a.png", "--dtype", "int8"}, "--dtype must be float32, float16 or uint8"},
      {{"a.png", "--dtype", "uint8", "--gray"},
       "--dtype uint8 gives the canvas bytes, which have no gray"},
      {{"a.png", "--dtype", "uint8", "--mean", "0.5,0.5,0.5"},
       "--dtype uint8 gives the canvas bytes, without"},
      {{"a.png", "--dtype", "uint8", "--std", "0.5,0.5,0.5"},
       "--dtype uint8 gives the canvas bytes, without"},
      {{"a.png", "--shard-size", "0"}, "--shard-size must be a whole number from 1 to 2147483647"},
      {{"a.png", "--size", "-5"}, "--size must be"},
      {{"a.png", "--size", "16385"}, "--size must be"},
      {{"a.png", "--size", "64px"}, "--size must be"},
      {{"a.png", "--size"}, "--size needs a value"},
      {{"a.png", "--pad", "1,2"}, "--pad must be three numbers 0-255"},
      {{"a.png", "--pad", "1,2,256"}, "--pad must be"},
      {{"a.png", "--pad", "1,2,3,4"}, "--pad must be"},
      {{"a.png", "--mean", "0.5,x,0.5"}, "--mean must be three numbers"},
      {{"a.png", "--std", "0.2,0,0.2"}, "--std must be three positive numbers"},
      {{"a.png", "--std", "0.2,nan,0.2"}, "--std must be"},
      {{"a.png", "--jobs", "0"}, "--jobs must be a whole number from 1 to 1024"},
      {{"a.png", "--output="}, "--output needs a path"},
      {{"a.png", "--frobnicate"}, "unknown option --frobnicate"},
      {{"a.png", "--frobnicate=3"}, "unknown option --frobnicate (see --help)"},
      {{"a.png", "-x"}, "unknown option -x (see --help)"},
      {{"a.png", "--gray", "-xr"}, "unknown option -x (see --help)"},
      {{"a.png", "--s"}, "unknown option --s"},  // --size or --std
      {{"a.png", "--gray=1"}, "--gray takes no value (see --help)"},
      {{"a.png", "--recursive=yes"}, "--recursive takes no value"},
      {{"a.png", "-rs"}, "-s needs a value"},
      {{"a.png", "-o"}, "-o needs a value"},
      {{"a.png", "--alpha", "blend"}, "--alpha must be drop or pad, got 'blend'"},
      {{"a.png", "--max-pixels", "0"}, "--max-pixels must be a whole number from 1 to 715827881"},
      {{"a.png", "--max-pixels", "715827882"}, "--max-pixels must be"},
      {{"--files-from="}, "--files-from needs a path"},
      {{"a.png", "--fit", "crop", "--fit", "stretch"}, "--fit is given twice"},
      {{"a.png", "-s", "3", "--size=4"}, "--size is given twice"},
      {{"a.png", "-qq"}, "--quiet is given twice"},
      {{"a.png", "--quiet=1"}, "--quiet takes no value (see --help)"},
      {{"a.png", "--preview=yes"}, "--preview takes no value"},
      {{"a.png", "--dtype"}, "--dtype needs a value"},
      {{"--gray"}, "no input images"},
  };
  for (const Case& c : cases) {
    // A new Config for each case, so that an option set by one cannot make the next look repeated
    // or in conflict.
    Config config;
    std::string error;
    EXPECT_EQ(ParseArguments(c.arguments, &config, &error), Parsed::kError) << c.reason;
    // rfind from position 0 can match only at the start, so this asks whether the message begins
    // with the reason. On failure the whole message is printed.
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
  }
}

// No input is given, so the version has to be answered before the check that refuses a run without
// images.
TEST(ParseArguments, VersionIsAnsweredLikeHelp) {
  Config config;
  std::string error;
  EXPECT_EQ(ParseArguments({"--version"}, &config, &error), Parsed::kVersion);
  EXPECT_EQ(VersionLines().rfind("pixelprep-letterbox ", 0), 0u);
  // The leading newline asks for the library's version at the start of a later line, not somewhere
  // within the first.
  EXPECT_NE(VersionLines().find("\nlibpixelprep "), std::string::npos);
}

TEST(ParseArguments, TakesTheUsualForms) {
  // Attached and clustered short options, abbreviated long ones, options
  // after inputs.
  Config config;
  std::string error;
  // "-rj 2" is the flag -r followed by -j, which takes the next argument. "--inter" and "--max-p"
  // are each short for one option only, unlike the "--s" refused above. In "-oout" what follows
  // the letter is the value.
  ASSERT_EQ(ParseArguments({"a.png", "-s320", "-rj", "2", "--inter", "b.png", "--max-p=9", "-oout"},
                           &config, &error),
            Parsed::kRun)
      << error;
  EXPECT_EQ(config.options.width, 320);
  EXPECT_EQ(config.options.height, 320);
  EXPECT_TRUE(config.listing.recursive);
  EXPECT_EQ(config.jobs, 2);
  EXPECT_TRUE(config.options.interleaved);
  EXPECT_EQ(config.read.max_pixels, 9);
  EXPECT_EQ(config.output, "out");
  EXPECT_EQ(config.inputs, (std::vector<std::string>{"a.png", "b.png"}));
}

// Arguments are taken from left to right and the first that settles the matter wins: a bad size
// before -h is an error, while --help before the same bad size still gives help.
TEST(ParseArguments, HelpIsAnsweredWhenReachedBeforeAnError) {
  Config config;
  std::string error;
  EXPECT_EQ(ParseArguments({"--size", "0", "-h"}, &config, &error), Parsed::kError);
  EXPECT_EQ(ParseArguments({"--help", "--size", "0"}, &config, &error), Parsed::kHelp);
}

}  // namespace
}  // namespace pixelprep::letterbox
