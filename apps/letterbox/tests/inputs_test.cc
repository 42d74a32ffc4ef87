/*
 * Checks which names count as photos and how folders among the inputs are replaced by the photos
 * in them, using a small tree in the test's temporary folder.
 */
#include "inputs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace pixelprep::letterbox {
namespace {

namespace fs = std::filesystem;

// Only the last extension counts, so "d.tar.png" is a photo and "a.png.txt" is not, and a bare
// "png" has no extension at all.
TEST(HasImageExtension, KnowsEveryPhotoFormatInAnyCase) {
  for (const char* yes : {"a.png", "a.PNG", "b.jpg", "c.JpEg", "d.tar.png", "e.webp", "f.TIF",
                          "g.tiff", "h.bmp", "i.avif", "j.HEIC", "k.heif"}) {
    EXPECT_TRUE(HasImageExtension(yes)) << yes;
  }
  for (const char* no :
       {"a.gif", "png", "a.png.txt", "a.", ".jpgx", "b.tif.gz", "c.avifs", "d.heics", "webp"}) {
    EXPECT_FALSE(HasImageExtension(no)) << no;
  }
}

TEST(ExpandInputs, ReplacesFoldersByTheirImagesInNameOrder) {
  // The process id keeps runs side by side out of each other's folder; leftovers under the same id
  // are cleared first.
  const fs::path root = fs::path(testing::TempDir()) / ("inputs_test_" + std::to_string(getpid()));
  fs::remove_all(root);
  // A folder named like a photo, which the extension alone would let through.
  fs::create_directories(root / "photos" / "nested.png");
  for (const char* name : {"b.png", "a.JPG", "c.jpeg", "notes.txt"}) {
    std::ofstream(root / "photos" / name) << "x";
  }
  std::ofstream(root / "photos" / "nested.png" / "inner.png") << "x";

  std::vector<std::string> files;
  std::vector<PassedOver> passed_over;
  std::string error;
  const std::string folder = (root / "photos").string();
  // "missing.png" does not exist yet is passed on, so an input that is not a folder keeps its
  // place in the list.
  ASSERT_TRUE(
      ExpandInputs({"z.png", folder, "missing.png"}, Listing(), &files, &passed_over, &error))
      << error;
  EXPECT_EQ(files, (std::vector<std::string>{"z.png", folder + "/a.JPG", folder + "/b.png",
                                             folder + "/c.jpeg", "missing.png"}));
  ASSERT_EQ(passed_over.size(), 2u);
  EXPECT_EQ(passed_over[0].path, folder + "/nested.png");
  EXPECT_EQ(passed_over[0].reason, "folder (-r includes it)");
  EXPECT_EQ(passed_over[1].path, folder + "/notes.txt");
  fs::remove_all(root);
}

}  // namespace
}  // namespace pixelprep::letterbox
