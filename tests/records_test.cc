// The records' layout as a C++ host sees it, and the shared library as a host
// loads it: every name of the export map resolves.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pixelprep.h"

namespace {

TEST(Records, LayoutMatchesTheNaturalOrderOfTheFields) {
  EXPECT_EQ(sizeof(ImageBuffer), 24u);
  EXPECT_EQ(offsetof(ImageBuffer, width), 0u);
  EXPECT_EQ(offsetof(ImageBuffer, height), 4u);
  EXPECT_EQ(offsetof(ImageBuffer, channels), 8u);
  // The three 4-byte fields end at byte 12, and the 8-byte alignment of a 64-bit pointer moves
  // data to 16. A host that declares this record itself has to keep that 4-byte gap.
  EXPECT_EQ(offsetof(ImageBuffer, data), 16u);
  EXPECT_EQ(sizeof(ImageRect), 16u);
  EXPECT_EQ(offsetof(ImageRect, x), 0u);
  EXPECT_EQ(offsetof(ImageRect, y), 4u);
  EXPECT_EQ(offsetof(ImageRect, width), 8u);
  EXPECT_EQ(offsetof(ImageRect, height), 12u);
  // Eleven 4-byte values without padding: mean fills bytes 4 to 15 and stdDev bytes 20 to 31, one
  // value per channel for three channels, so 11 * 4 = 44.
  EXPECT_EQ(sizeof(ExtractParams), 44u);
  EXPECT_EQ(offsetof(ExtractParams, meanMode), 0u);
  EXPECT_EQ(offsetof(ExtractParams, mean), 4u);
  EXPECT_EQ(offsetof(ExtractParams, stdMode), 16u);
  EXPECT_EQ(offsetof(ExtractParams, stdDev), 20u);
  EXPECT_EQ(offsetof(ExtractParams, rangeMode), 32u);
  EXPECT_EQ(offsetof(ExtractParams, keepChannelOrder), 36u);
  EXPECT_EQ(offsetof(ExtractParams, layout), 40u);
}

// Callers compile these numbers in, so renumbering one breaks hosts that are already built.
TEST(Records, StatusAndModeValuesAreFixed) {
  EXPECT_EQ(PIXELPREP_OK, 0);
  EXPECT_EQ(PIXELPREP_ERR_NO_MEMORY, 101);
  EXPECT_EQ(PIXELPREP_ERR_CHANNELS, 102);
  EXPECT_EQ(PIXELPREP_ERR_RECT_X, 103);
  EXPECT_EQ(PIXELPREP_ERR_RECT_SIZE, 107);
  EXPECT_EQ(PIXELPREP_ERR_LAYOUT, 106);
  EXPECT_EQ(StatImagePerChannel, 3);
  EXPECT_EQ(RangePerChannel, 2);
  EXPECT_EQ(LayoutInterleaved, 1);
}

// The global names of cmake/pixelprep.map, the one list of the library's
// dynamic names (the exported_symbols test holds the library to it).
std::vector<std::string> ExportMapNames() {
  std::ifstream file(PIXELPREP_SOURCE_DIR "/cmake/pixelprep.map");
  std::stringstream text;
  text << file.rdbuf();
  const std::string map = text.str();
  const size_t begin = map.find("global:"), end = map.find("local:");
  std::vector<std::string> names;
  // An unreadable map ends here too, as its text is empty; the caller's count check then fails on
  // the empty list.
  if (begin == std::string::npos || end == std::string::npos) return names;
  // 7 is the length of "global:", so the cut runs from just after the colon up to "local:", which
  // has to come later in the map.
  const std::string globals = map.substr(begin + 7, end - begin - 7);
  // Any identifier in the section counts as a name, even a word inside a comment there.
  const std::regex name("[A-Za-z_][A-Za-z0-9_]*");
  for (std::sregex_iterator it(globals.begin(), globals.end(), name), last; it != last; ++it) {
    names.push_back(it->str());
  }
  return names;
}

TEST(SharedLibrary, EveryPublicNameResolvesThroughDlsym) {
  // RTLD_NOW binds all undefined functions at load, so a missing dependency fails here and not at
  // a later call.
  void* library = dlopen(PIXELPREP_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const std::vector<std::string> names = ExportMapNames();
  // Without the count, an empty list would pass the loop below unnoticed.
  EXPECT_EQ(names.size(), 11u) << "seven C entry points and four C++ statistics";
  for (const std::string& name : names) {
    EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
  }
  // Loaded by name, the fill works like the statically linked one.
  using FillFn = int (*)(ImageBuffer*, const uint8_t*);
  // The cast is unchecked: FillFn must match the exported signature by hand.
  auto fill = reinterpret_cast<FillFn>(dlsym(library, "FillWithPadValue"));
  ASSERT_NE(fill, nullptr);
  uint8_t pixels[4] = {0, 0, 0, 0};
  const uint8_t value[2] = {7, 9};
  // Two pixels of two channels make 4 bytes, so the value 7, 9 is written twice.
  ImageBuffer image{2, 1, 2, pixels};
  EXPECT_EQ(fill(&image, value), 0);
  EXPECT_EQ(std::string(pixels, pixels + 4), std::string("\x07\x09\x07\x09"));
  // Comes last because fill points into the library's code.
  dlclose(library);
}

}  // namespace
