// The option table the program and the Dask job share, and the reading of
// its values.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "dtype.h"
#include "image_io.h"
#include "letterbox.h"
#include "pixelprep/pipeline.h"

namespace pixelprep::letterbox {
namespace {

// Checks the option table and the parser that reads text against its records. Record looks a
// record up by name. That record goes with some text to PixelprepParseOption, either through
// Parsed, which expects acceptance, or directly where a refusal and its message are wanted. The
// tests first check the table's own consistency, then tie its defaults and choice words to the
// library's values, and last try accepted and refused text.
const PixelprepOption& Record(const std::string& name) {
  size_t count = 0;
  const PixelprepOption* records = PixelprepProgramOptions(&count);
  for (size_t i = 0; i < count; ++i) {
    if (name == records[i].name) return records[i];
  }
  ADD_FAILURE() << "no --" << name;
  // The missing name is already recorded as a failure, so the first record is returned just to
  // give the caller's reference something real to bind to while the test runs on.
  return records[0];
}

// For text that must be accepted. A refusal is recorded with the parser's message but does not
// stop the test, so the returned value means something only when the parse succeeded.
PixelprepOptionValue Parsed(const std::string& name, const char* text) {
  PixelprepOptionValue value;
  char error[256];
  EXPECT_EQ(PixelprepParseOption(&Record(name), text, &value, error, sizeof error), 0) << error;
  return value;
}

TEST(ProgramOptions, RecordsAreWholeAndTheirFormsUnique) {
  size_t count = 0;
  const PixelprepOption* records = PixelprepProgramOptions(&count);
  // A floor, not an exact count, so adding options needs no change here, while an empty table
  // cannot pass by skipping the loop.
  ASSERT_GT(count, 25u);
  std::set<std::string> names;
  std::set<int> letters;
  for (size_t i = 0; i < count; ++i) {
    const PixelprepOption& o = records[i];
    SCOPED_TRACE(o.name);
    EXPECT_TRUE(names.insert(o.name).second);
    // Zero means the option has no letter. Such records stay out of the set, since several of them
    // would otherwise count as duplicates.
    if (o.short_name != 0) {
      EXPECT_TRUE(letters.insert(o.short_name).second);
    }
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(o.help, nullptr);
    EXPECT_NE(o.help[0], '\0');
    // Comparing two conditions checks both directions: a switch must have no metavar, and every
    // other kind must have one. The choices and example checks below work the same way.
    EXPECT_EQ(o.metavar == nullptr, o.kind == PixelprepOptionSwitch);
    EXPECT_EQ(o.choices != nullptr, o.kind == PixelprepOptionChoice);
    const bool triple = o.kind == PixelprepOptionBytes || o.kind == PixelprepOptionReals ||
                        o.kind == PixelprepOptionPositives;
    EXPECT_EQ(o.example != nullptr, triple);
  }
}

// The defaults the table states for the Dask job are the ones the library's
// records start from.
TEST(ProgramOptions, DefaultsAreTheLibrarysOwn) {
  const PixelprepTensorOptions tensor = PixelprepDefaultTensorOptions();
  // The alpha rule belongs to reading an image, not to the tensor, so its default comes from this
  // record.
  const io::ReadOptions read;
  // Defaults go through the same parser as typed text, so values are compared and not spellings. A
  // size written as one number would fill both width and height.
  EXPECT_EQ(Parsed("size", Record("size").default_text).whole[0], tensor.width);
  EXPECT_EQ(Parsed("size", Record("size").default_text).whole[1], tensor.height);
  EXPECT_EQ(Parsed("fit", Record("fit").default_text).whole[0], tensor.fit);
  EXPECT_EQ(Parsed("align", Record("align").default_text).whole[0], tensor.align);
  EXPECT_EQ(Parsed("stride", Record("stride").default_text).whole[0], tensor.stride);
  EXPECT_EQ(Parsed("dtype", Record("dtype").default_text).whole[0], tensor.dtype);
  const PixelprepOptionValue pad = Parsed("pad", Record("pad").default_text);
  const PixelprepOptionValue deviation = Parsed("std", Record("std").default_text);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(pad.whole[c], tensor.pad_rgb[c]);
    EXPECT_EQ(deviation.real[c], tensor.std_rgb[c]);
  }
  EXPECT_EQ(Parsed("alpha", Record("alpha").default_text).whole[0], int(read.alpha));
  EXPECT_EQ(Parsed("max-pixels", Record("max-pixels").default_text).whole[0],
            PIXELPREP_DEFAULT_MAX_PIXELS);
}

// A choice's value is its word's position, so the words follow the
// enumerations the records hold.
TEST(ProgramOptions, ChoicesAreInTheOrderOfTheirEnumerations) {
  // Made a string so that EXPECT_EQ compares the words and not two addresses.
  const auto words = [](const std::string& name) { return std::string(Record(name).choices); };
  // Positions count from zero: "stretch" is the third word, so it parses to 2. Reordering either
  // the words or the enumeration without the other breaks this.
  EXPECT_EQ(words("fit"), std::string(FitName(Fit::kLetterbox)) + "," + FitName(Fit::kCrop) + "," +
                              FitName(Fit::kStretch));
  EXPECT_EQ(words("align"),
            std::string(AlignName(Align::kCenter)) + "," + AlignName(Align::kTopLeft));
  EXPECT_EQ(words("dtype"), std::string(DtypeName(Dtype::kFloat32)) + "," +
                                DtypeName(Dtype::kFloat16) + "," + DtypeName(Dtype::kUint8));
  EXPECT_EQ(words("alpha"), "drop,pad");
  // The alpha words above are written out, so this ties "pad", the second word, to its
  // enumerator's number.
  EXPECT_EQ(int(io::Alpha::kPad), 1);
}

TEST(ParseOption, ReadsEachKind) {
  EXPECT_EQ(Parsed("size", "640x384").whole[1], 384);
  EXPECT_EQ(Parsed("size", "16384").whole[0], 16384);
  // A single number sets both sides, so the height is 7 too.
  EXPECT_EQ(Parsed("size", " +7").whole[1], 7);  // strtol's own leading forms
  EXPECT_EQ(Parsed("fit", "stretch").whole[0], PixelprepFitStretch);
  EXPECT_EQ(Parsed("align", "top-left").whole[0], PixelprepAlignTopLeft);
  EXPECT_EQ(Parsed("shard-size", "2147483647").whole[0], INT32_MAX);
  EXPECT_EQ(Parsed("pad", "0,128,255").whole[2], 255);
  EXPECT_EQ(Parsed("mean", "0.485,-1,1e-3").real[0], 0.485f);  // one rounding, strtof's
  EXPECT_EQ(Parsed("mean", "0.485,-1,1e-3").real[1], -1.0f);
  EXPECT_EQ(Parsed("std", "0.229,0.224,0.225").real[2], 0.225f);
  // Acceptance is the whole check here, made inside Parsed. A switch takes no text, so null is
  // passed for it.
  Parsed("output", "out");
  Parsed("gray", nullptr);
}

TEST(ParseOption, RefusesWithTheReason) {
  // The cases sit at the edges of each kind: text left over after a number, a value one past its
  // range, a number too large for any integer type, a missing or empty part of a triple.
  // "letterbox,crop" is itself a stretch of the choices text, so a plain substring search would
  // wrongly accept it, and 1e39 is beyond a float.
  const struct {
    const char* name;
    const char* text;
    const char* reason;
  } cases[] = {
      {"size", "0", "--size must be W or WxH, whole numbers from 1 to 16384, got '0'"},
      {"size", "640x", "--size must be W or WxH, whole numbers from 1 to 16384, got '640x'"},
      {"size", "640x384x3",
       "--size must be W or WxH, whole numbers from 1 to 16384, got '640x384x3'"},
      {"size", "64px", "--size must be W or WxH, whole numbers from 1 to 16384, got '64px'"},
      {"fit", "fill", "--fit must be letterbox, crop or stretch, got 'fill'"},
      {"fit", "letterbox,crop", "--fit must be letterbox, crop or stretch, got 'letterbox,crop'"},
      {"fit", "", "--fit must be letterbox, crop or stretch, got ''"},
      {"align", "middle", "--align must be center or top-left, got 'middle'"},
      {"stride", "4097", "--stride must be a whole number from 1 to 4096, got '4097'"},
      {"jobs", "99999999999999999999",
       "--jobs must be a whole number from 1 to 1024, got '99999999999999999999'"},
      {"pad", "1,2", "--pad must be three numbers 0-255 like 114,114,114, got '1,2'"},
      {"pad", "1,2,-1", "--pad must be three numbers 0-255 like 114,114,114, got '1,2,-1'"},
      {"pad", "1,,3", "--pad must be three numbers 0-255 like 114,114,114, got '1,,3'"},
      {"mean", "0.5,x,0.5", "--mean must be three numbers like 0.485,0.456,0.406, got '0.5,x,0.5'"},
      {"mean", "1e39,0,0", "--mean must be three numbers like 0.485,0.456,0.406, got '1e39,0,0'"},
      {"std", "0.2,nan,0.2",
       "--std must be three positive numbers like 0.229,0.224,0.225, got '0.2,nan,0.2'"},
      {"std", "0.2,-0.1,0.2",
       "--std must be three positive numbers like 0.229,0.224,0.225, got '0.2,-0.1,0.2'"},
      {"output", "", "--output needs a path"},
      {"files-from", "", "--files-from needs a path"},
  };
  for (const auto& c : cases) {
    PixelprepOptionValue value;
    char error[256];
    EXPECT_EQ(PixelprepParseOption(&Record(c.name), c.text, &value, error, sizeof error), 1)
        << c.name << " " << c.text;
    EXPECT_STREQ(error, c.reason);
  }
  // A short buffer holds the start of the reason.
  PixelprepOptionValue value;
  // Eight bytes hold seven characters and the terminator, so the message is cut to "--fit m", and
  // the call still returns 1.
  char error[8];
  EXPECT_EQ(PixelprepParseOption(&Record("fit"), "fill", &value, error, sizeof error), 1);
  EXPECT_STREQ(error, "--fit m");
}

}  // namespace
}  // namespace pixelprep::letterbox
