#include "ordered_pool.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace pixelprep::letterbox {
namespace {

struct PoolCase {
  int count;
  int jobs;
  int window;
};

class RunOrderedTest : public testing::TestWithParam<PoolCase> {};

// Work of uneven length finishes out of order; delivery must still come in
// index order, once each, with no more than window results held back.
TEST_P(RunOrderedTest, DeliversEveryResultInIndexOrder) {
  const PoolCase c = GetParam();
  std::atomic<int> delivered{0};
  std::atomic<int> most_ahead{0};
  std::vector<int> order;
  RunOrdered<int>(
      c.count, c.jobs, c.window,
      [&](int i) {
        // How far work runs ahead of delivery. This counter trails the
        // pool's own by at most the one delivery in progress.
        const int ahead = i + 1 - delivered.load();
        int seen = most_ahead.load();
        while (ahead > seen && !most_ahead.compare_exchange_weak(seen, ahead)) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 500));
        return i * 3;
      },
      [&](int i, int&& value) {
        EXPECT_EQ(value, i * 3);
        order.push_back(i);
        delivered.fetch_add(1);
        return true;
      });
  ASSERT_EQ(static_cast<int>(order.size()), c.count);
  for (int i = 0; i < c.count; ++i) EXPECT_EQ(order[i], i);
  EXPECT_LE(most_ahead.load(), c.window + 1);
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
      c.count, c.jobs, c.window,
      [&](int i) {
        started.fetch_add(1);
        return i;
      },
      [&](int i, int&&) {
        order.push_back(i);
        return i != stop_at;
      });
  ASSERT_EQ(static_cast<int>(order.size()), stop_at + 1);
  for (int i = 0; i <= stop_at; ++i) EXPECT_EQ(order[i], i);
  EXPECT_LE(started.load(), stop_at + 1 + c.window);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RunOrderedTest,
    testing::Values(PoolCase{0, 4, 8}, PoolCase{1, 1, 2}, PoolCase{100, 4, 8},
                    PoolCase{50, 8, 1}, PoolCase{3, 8, 16}),
    [](const testing::TestParamInfo<PoolCase>& info) {
      const PoolCase& c = info.param;
      return "Count" + std::to_string(c.count) + "Jobs" + std::to_string(c.jobs) +
             "Window" + std::to_string(c.window);
    });

}  // namespace
}  // namespace pixelprep::letterbox
