/*
 * Checks how a cgroup's CPU quota and the thread's affinity mask turn into a number of CPUs, where
 * a quota result of 0 means no limit was found.
 */
#include "cpus.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace pixelprep::host {
namespace {

namespace fs = std::filesystem;

// 150000 out of 100000 is 1.5 CPUs and gives 2; "max", unreadable text and a quota of zero give 0.
TEST(CpusInQuota, RoundsTheQuotaUpToWholeCpus) {
  struct Case {
    const char* cpu_max;
    int cpus;
  };
  const Case cases[] = {
      {"max 100000", 0},   {"100000 100000", 1},   {"150000 100000", 2},
      {"50000 100000", 1}, {"400000 100000\n", 4}, {"", 0},
      {"garbage", 0},      {"0 100000", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CpusInQuota(c.cpu_max), c.cpus) << c.cpu_max;
}

TEST(CgroupCpuLimit, TakesTheTightestQuotaOnTheWayToTheRoot) {
  const fs::path root = fs::path(testing::TempDir()) / ("cgroup_" + std::to_string(getpid()));
  fs::create_directories(root / "a" / "b" / "c");
  const auto quota = [&](const fs::path& dir, const char* text) {
    std::ofstream(root / dir / "cpu.max") << text << "\n";
  };
  quota("a", "300000 100000");
  quota("a/b", "max 100000");
  // c has no cpu.max yet and b sets no limit, so the 3 from a holds.
  EXPECT_EQ(CgroupCpuLimit(root, "/a/b/c"), 3);
  EXPECT_EQ(CgroupCpuLimit(root, "/a/b"), 3);
  quota("a/b/c", "150000 100000");
  // 1.5 rounds up to 2, which is tighter than the 3 from a.
  EXPECT_EQ(CgroupCpuLimit(root, "/a/b/c"), 2);
  EXPECT_EQ(CgroupCpuLimit(root, "/"), 0);
  EXPECT_EQ(CgroupCpuLimit(root, "/elsewhere"), 0);
  fs::remove_all(root);
}

// sched_getaffinity and sched_setaffinity act on the calling thread.
TEST(AvailableCpus, FollowsTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_LE(AvailableCpus(), CPU_COUNT(&all));
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one CPU: nothing to narrow";
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int cpus = AvailableCpus();
  // Restored before the result is checked, so that later tests on this thread have the full mask
  // even if the check fails.
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(cpus, 1);
}

}  // namespace
}  // namespace pixelprep::host
