#include "ordered_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace pixelprep::letterbox {
namespace {

struct PoolCase {
  int count;
  int jobs;
  int window;
  int64_t budget;  // in bytes; each result of these cases is one byte
};

// Every index once, the last first: the start order the pool is given.
std::vector<int> Reversed(int count) {
  std::vector<int> order(count);
  std::iota(order.rbegin(), order.rend(), 0);
  return order;
}

int64_t OneByte(const int&) { return 1; }

class RunOrderedTest : public testing::TestWithParam<PoolCase> {};

// Work started last-first, of uneven length, finishes out of order; delivery
// must still come in index order, once each, with no more results done and
// waiting than the budget, the window and the workers allow.
TEST_P(RunOrderedTest, DeliversEveryResultInIndexOrder) {
  const PoolCase c = GetParam();
  std::atomic<int> delivered{0};
  std::atomic<int> finished{0};
  std::atomic<int> most_waiting{0};
  std::vector<int> order;
  RunOrdered<int>(
      Reversed(c.count), c.jobs, c.budget, c.window,
      [&](int i) {
        std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 500));
        // Results done but not handed over; this counter trails the pool's
        // own by at most the one delivery in progress.
        const int waiting = finished.fetch_add(1) + 1 - delivered.load();
        int seen = most_waiting.load();
        while (waiting > seen && !most_waiting.compare_exchange_weak(seen, waiting)) {
        }
        return i * 3;
      },
      OneByte,
      [&](int i, int&& value) {
        EXPECT_EQ(value, i * 3);
        order.push_back(i);
        delivered.fetch_add(1);
        return true;
      });
  ASSERT_EQ(static_cast<int>(order.size()), c.count);
  for (int i = 0; i < c.count; ++i) EXPECT_EQ(order[i], i);
  EXPECT_LE(most_waiting.load(), c.budget + c.window + c.jobs + 1);
}

// Under the budget the work starts in the order given, here the last first.
TEST(RunOrdered, StartsInTheGivenOrderWithinTheBudget) {
  std::mutex mutex;
  std::vector<int> starts;
  RunOrdered<int>(
      Reversed(20), 1, 100, 2,
      [&](int i) {
        std::lock_guard<std::mutex> lock(mutex);
        starts.push_back(i);
        return i;
      },
      OneByte, [](int, int&&) { return true; });
  EXPECT_EQ(starts, Reversed(20));
}

// After a refused delivery nothing more is handed over, and the work that
// starts afterwards is at most what was already under way.
TEST_P(RunOrderedTest, StopsWhenDeliveryRefuses) {
  const PoolCase c = GetParam();
  if (c.count < 2) GTEST_SKIP() << "nothing after the first";
  const int stop_at = c.count / 2;
  std::atomic<int> started{0};
  std::vector<int> order;
  RunOrdered<int>(
      Reversed(c.count), c.jobs, c.budget, c.window,
      [&](int i) {
        started.fetch_add(1);
        return i;
      },
      OneByte,
      [&](int i, int&&) {
        order.push_back(i);
        return i != stop_at;
      });
  ASSERT_EQ(static_cast<int>(order.size()), stop_at + 1);
  for (int i = 0; i <= stop_at; ++i) EXPECT_EQ(order[i], i);
  // The budget lets work run ahead (here from the end); what is started
  // after the refusal is at most one per worker.
  EXPECT_LE(started.load(), stop_at + 1 + c.budget + c.window + c.jobs);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RunOrderedTest,
                         testing::Values(PoolCase{0, 4, 8, 8}, PoolCase{1, 1, 2, 1},
                                         PoolCase{100, 4, 8, 0}, PoolCase{100, 4, 8, 20},
                                         PoolCase{50, 8, 1, 5}, PoolCase{3, 8, 16, 100}),
                         [](const testing::TestParamInfo<PoolCase>& info) {
                           const PoolCase& c = info.param;
                           return "Count" + std::to_string(c.count) + "Jobs" +
                                  std::to_string(c.jobs) + "Window" + std::to_string(c.window) +
                                  "Budget" + std::to_string(c.budget);
                         });

}  // namespace
}  // namespace pixelprep::letterbox
