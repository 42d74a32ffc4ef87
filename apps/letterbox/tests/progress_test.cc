/*
 * Pins the exact text of the progress line: a bar of 30 cells, the count, the rate and the time
 * left.
 */
#include "progress.h"

#include <gtest/gtest.h>

namespace pixelprep::letterbox {
namespace {

TEST(ProgressLine, FillsTheBarInProportionAndGivesTheRateAndTimeLeft) {
  // No time has passed, so there is no rate to estimate from and the time left is "?".
  EXPECT_EQ(ProgressLine(0, 300, 0.0),
            "[                              ] 0/300  0.0 images/s  ? left");
  EXPECT_EQ(ProgressLine(150, 300, 2.0),
            "[###############               ] 150/300  75.0 images/s  0:02 left");
  EXPECT_EQ(ProgressLine(300, 300, 1.5),
            "[##############################] 300/300  200.0 images/s  0:00 left");
  // 100 of 100000 in 10 s: 99900 more at 10 a second.
  EXPECT_EQ(ProgressLine(100, 100000, 10.0),
            "[                              ] 100/100000  10.0 images/s  2:46:30 left");
  // 30 * 1 / 50 is 0.6 of a cell, which draws nothing; 49 images at 0.5 a second take 98 s, or
  // 1:38.
  EXPECT_EQ(ProgressLine(1, 50, 2.0),
            "[                              ] 1/50  0.5 images/s  1:38 left");
}

}  // namespace
}  // namespace pixelprep::letterbox
