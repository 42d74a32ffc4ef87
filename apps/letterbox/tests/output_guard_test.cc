/*
 * Checks that an output is matched with the inputs by the file it leads to and not by its
 * spelling. One photo is reached through several paths that must clash, while a different file and
 * a missing one must not.
 */
#include "output_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace pixelprep::letterbox {
namespace {

namespace fs = std::filesystem;

TEST(FindOutputThatIsAnInput, SeesThroughSymlinksAndHardLinks) {
  const fs::path dir = fs::path(testing::TempDir()) / ("output_guard_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string photo = dir / "photo.png";
  const std::string other = dir / "other.png";
  std::ofstream(photo) << "a";
  std::ofstream(other) << "b";
  fs::create_symlink(photo, dir / "link.png");
  // A hard link resolves to a path of its own, so comparing resolved paths would not find this
  // clash.
  fs::create_hard_link(photo, dir / "hard.png");
  struct Case {
    std::string output;
    bool clash;
  };
  const Case cases[] = {
      {photo, true},
      {(dir / "." / "photo.png").string(), true},
      {(dir / "link.png").string(), true},
      {(dir / "hard.png").string(), true},
      {other, false},
      {(dir / "missing.png").string(), false},
  };
  for (const Case& c : cases) {
    std::string output;
    std::string input;
    // The clashing pair stands second in both lists, and the first input does not exist. The paths
    // come back as they were given, not resolved.
    EXPECT_EQ(FindOutputThatIsAnInput({dir / "x.npy", c.output}, {other + ".jpg", photo}, &output,
                                      &input),
              c.clash)
        << c.output;
    if (c.clash) {
      EXPECT_EQ(output, c.output);
      EXPECT_EQ(input, photo);
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pixelprep::letterbox
