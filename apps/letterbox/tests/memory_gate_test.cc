/*
 * Checks the gate that makes threads wait for memory, and the functions that find out how much
 * there is, from control group files and from the system.
 */
#include "memory_gate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace pixelprep::letterbox {
namespace {

namespace fs = std::filesystem;

TEST(MemoryGate, HoldsBackWhatDoesNotFitAndLetsOneAloneAlways) {
  MemoryGate gate(100);
  gate.Acquire(1000);  // alone: goes ahead however large
  std::atomic<bool> second{false};
  std::thread waiter([&] {
    gate.Acquire(60);
    second = true;
    gate.Release(60);
  });
  // Gives the waiter time to get through if the gate would let it. A gate that holds passes
  // however the threads are timed.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(second.load()) << "went ahead beside 1000 bytes with a limit of 100";
  gate.Release(1000);
  waiter.join();
  EXPECT_TRUE(second.load());
  gate.Acquire(40);
  gate.Acquire(60);  // 100 fits the limit exactly
  gate.Release(40);
  gate.Release(60);
}

// 0 means no limit, and is also the answer to text that gives no positive number.
TEST(BytesInLimit, ReadsMemoryMax) {
  struct Case {
    const char* memory_max;
    int64_t bytes;
  };
  const Case cases[] = {{"max", 0}, {"1073741824\n", 1073741824}, {"", 0}, {"garbage", 0}, {"0", 0},
                        {"-5", 0}};
  for (const Case& c : cases) EXPECT_EQ(BytesInLimit(c.memory_max), c.bytes) << c.memory_max;
}

// "max" in b leaves the 2000000 of its parent in force; once b says 1000, the smaller one wins. A
// group without any memory.max on its way gives 0.
TEST(CgroupMemoryLimit, TakesTheTightestOnTheWayToTheRoot) {
  const fs::path root = fs::path(testing::TempDir()) / ("memcg_" + std::to_string(getpid()));
  fs::create_directories(root / "a" / "b");
  std::ofstream(root / "a" / "memory.max") << "2000000\n";
  std::ofstream(root / "a" / "b" / "memory.max") << "max\n";
  EXPECT_EQ(CgroupMemoryLimit(root, "/a/b"), 2000000);
  std::ofstream(root / "a" / "b" / "memory.max") << "1000\n";
  EXPECT_EQ(CgroupMemoryLimit(root, "/a/b"), 1000);
  EXPECT_EQ(CgroupMemoryLimit(root, "/elsewhere"), 0);
  fs::remove_all(root);
}

TEST(AvailableMemory, IsPositiveAndAtMostPhysicalMemory) {
  const int64_t physical = static_cast<int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
  EXPECT_GT(AvailableMemory(), 0);
  EXPECT_LE(AvailableMemory(), physical);
}

}  // namespace
}  // namespace pixelprep::letterbox
