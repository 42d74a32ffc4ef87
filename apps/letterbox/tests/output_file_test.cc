/*
 * Checks that output is written to a temporary and takes its real name only through
 * CommitTogether, which puts a whole set in place or takes it back. The tests run once for each
 * kind of temporary, anonymous and named, in a directory of their own. Most write through
 * Written(), commit or leave the scope, and then judge by the names and contents left in the
 * directory. The tests of stops run their body in a child process, because the signal ends it, and
 * the parent looks at what remains.
 */
#include "output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "interruption.h"

namespace pixelprep::letterbox {

// GoogleTest finds this by argument-dependent lookup, so it must stay outside the unnamed
// namespace. KindName compares against the word "anonymous" printed here.
void PrintTo(Temporary temporary, std::ostream* out) {
  *out << (temporary == Temporary::kAnonymous ? "anonymous" : "named");
}

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file fails the comparisons
// below, which all expect some text.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class OutputFileTest : public testing::TestWithParam<Temporary> {
 protected:
  void SetUp() override {
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterised test holds a slash, as in "LeavesNothingWithoutCommit/Named",
    // which would otherwise make a nested directory.
    for (char& c : test) c = c == '/' ? '_' : c;
    dir_ = fs::path(testing::TempDir()) / ("output_file_" + std::to_string(getpid()) + "_" + test);
    // Clears what an earlier run with the same process id may have left.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Hidden files are listed too, so a leftover temporary shows up in the comparisons.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.insert(entry.path().filename());
    }
    return names;
  }

  // Opens file and writes text to it.
  bool Written(OutputFile* file, const std::string& text) {
    // Nothing is written if Open fails. The result is also returned, so that a caller can stop
    // with ASSERT_TRUE.
    std::string error;
    const bool ok = file->Open(&error) && file->Write(text.data(), text.size(), &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  std::string Path(const std::string& name) const { return dir_ / name; }

  fs::path dir_;
};

std::string KindName(const testing::TestParamInfo<Temporary>& info) {
  return testing::PrintToString(info.param) == "anonymous" ? "Anonymous" : "Named";
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputFileTest,
                         testing::Values(Temporary::kAnonymous, Temporary::kNamed), KindName);

TEST_P(OutputFileTest, AppearsOnlyOnCommitWithTheUsualPermissions) {
  // The usual 0666 under this mask gives 0640, the mode expected below. The mask belongs to the
  // whole process, so it is put back after the commit.
  const mode_t old_umask = umask(027);
  {
    OutputFile file(Path("a.npy"), GetParam());
    ASSERT_TRUE(Written(&file, "new"));
    const std::string header = "NEW";
    std::string error;
    // Overwrites the three bytes already written, so "NEW" in the final file shows that an earlier
    // part can still be changed before the commit.
    ASSERT_TRUE(file.WriteAt(header.data(), header.size(), 0, &error)) << error;
    if (GetParam() == Temporary::kAnonymous) {
      EXPECT_TRUE(Names().empty());
    } else {
      // Hidden, beside its output, and not a name anyone could guess.
      EXPECT_EQ(Names(), std::set<std::string>{file.temp_name()});
      EXPECT_EQ(file.temp_name().rfind(".a.npy.", 0), 0u) << file.temp_name();
    }
    ASSERT_TRUE(CommitTogether({&file}, &error)) << error;
  }
  umask(old_umask);
  EXPECT_EQ(Names(), std::set<std::string>{"a.npy"});
  EXPECT_EQ(ReadFile(Path("a.npy")), "NEW");
  struct stat st;
  ASSERT_EQ(stat(Path("a.npy").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_P(OutputFileTest, LeavesNothingWithoutCommit) {
  {
    // The inner block ends the file's life before the directory is looked at, so the destructor
    // has had its chance to clean up.
    OutputFile file(Path("a.npy"), GetParam());
    ASSERT_TRUE(Written(&file, "new"));
  }
  EXPECT_TRUE(Names().empty());
}

// A symlink planted at the output's name is replaced, never written
// through.
TEST_P(OutputFileTest, ReplacesASymlinkWithoutFollowingIt) {
  std::ofstream(Path("victim")) << "precious";
  fs::create_symlink(Path("victim"), Path("a.json"));
  {
    OutputFile file(Path("a.json"), GetParam());
    ASSERT_TRUE(Written(&file, "new"));
    std::string error;
    ASSERT_TRUE(CommitTogether({&file}, &error)) << error;
  }
  // Had the link been followed, the victim would now hold "new".
  EXPECT_EQ(ReadFile(Path("victim")), "precious");
  EXPECT_FALSE(fs::is_symlink(Path("a.json")));
  EXPECT_EQ(ReadFile(Path("a.json")), "new");
  EXPECT_EQ(Names(), (std::set<std::string>{"a.json", "victim"}));
}

// When a later file of the set cannot be put in place, the earlier ones
// go back: with an earlier set there, it is whole again; without, nothing.
TEST_P(OutputFileTest, PutsTheSetBackWhenALaterFileFails) {
  for (const bool earlier : {true, false}) {
    fs::remove_all(dir_);
    // A directory that is not empty stands at the manifest's name, and a file cannot be renamed
    // over it. The manifest is last in the list, so the tensor and the preview are the ones to be
    // put back.
    fs::create_directories(dir_ / "a.json" / "in the way");
    if (earlier) {
      std::ofstream(Path("a.npy")) << "old tensor";
      std::ofstream(Path("a.png")) << "old preview";
    }
    {
      OutputFile tensor(Path("a.npy"), GetParam());
      OutputFile preview(Path("a.png"), GetParam());
      OutputFile manifest(Path("a.json"), GetParam());
      ASSERT_TRUE(Written(&tensor, "new tensor"));
      ASSERT_TRUE(Written(&preview, "new preview"));
      ASSERT_TRUE(Written(&manifest, "new manifest"));
      std::string error;
      EXPECT_FALSE(CommitTogether({&tensor, &preview, &manifest}, &error));
      // The message names the file that failed, not the first of the set.
      EXPECT_EQ(error, Path("a.json") + ": Is a directory");
    }
    if (earlier) {
      EXPECT_EQ(ReadFile(Path("a.npy")), "old tensor");
      EXPECT_EQ(ReadFile(Path("a.png")), "old preview");
      // The exact set of names also shows that no temporary or backup stays behind.
      EXPECT_EQ(Names(), (std::set<std::string>{"a.json", "a.npy", "a.png"}));
    } else {
      EXPECT_EQ(Names(), std::set<std::string>{"a.json"});
    }
  }
}

TEST_P(OutputFileTest, ReportsTheSystemsReasonWithThePath) {
  OutputFile file(Path("no/such/folder/a.npy"), GetParam());
  std::string error;
  EXPECT_FALSE(file.Open(&error));
  EXPECT_EQ(error, Path("no/such/folder/a.npy") + ": No such file or directory");
}

// A stop removes a named temporary before the process ends with 128 plus
// the signal's number; an anonymous one has nothing to remove.
TEST_P(OutputFileTest, StopRemovesTheTemporary) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    // The child exits with 1 if the setup fails and with 0 if the signal does not end it. Neither
    // can pass for the expected code, which is 130 for SIGINT (2), 143 for SIGTERM (15) and 129
    // for SIGHUP (1).
    EXPECT_EXIT(
        {
          RemoveTemporariesOnStop();
          OutputFile file(Path("a.npy"), GetParam());
          std::string error;
          if (!file.Open(&error) || !file.Write("x", 1, &error)) _exit(1);
          if (GetParam() == Temporary::kNamed && Names().size() != 1) _exit(1);
          raise(signal_number);
          _exit(0);
        },
        testing::ExitedWithCode(128 + signal_number), "stopped by SIG");
    // The signal ends the child before file's destructor can run, so a named temporary must have
    // been removed by the stop itself.
    EXPECT_TRUE(Names().empty());
  }
}

// Held stops wait: a commit is never cut in two.
TEST_P(OutputFileTest, HeldStopWaitsForTheCommit) {
  // SIGTERM is raised before the commit but takes effect only when held goes out of scope, ahead
  // of _exit(0). The code is therefore 128 + 15 = 143, and the output is already in place.
  EXPECT_EXIT(
      {
        RemoveTemporariesOnStop();
        OutputFile file(Path("a.npy"), GetParam());
        std::string error;
        if (!file.Open(&error) || !file.Write("x", 1, &error)) _exit(1);
        {
          SignalsHeld held;
          raise(SIGTERM);
          if (!CommitTogether({&file}, &error)) _exit(1);
        }
        _exit(0);
      },
      testing::ExitedWithCode(143), "");
  EXPECT_EQ(Names(), std::set<std::string>{"a.npy"});
}

}  // namespace
}  // namespace pixelprep::letterbox
