/*
 * Pins ProgressLine's whole text, bar padding included, at the start, middle and end of a run.
 */
#include "progress.h"

#include <gtest/gtest.h>

namespace pixelprep::letterbox {
namespace {

TEST(ProgressLine, FillsTheBarInProportionAndGivesTheRate) {
  // Zero elapsed seconds must give a rate of 0.0, not 0 / 0.
  EXPECT_EQ(ProgressLine(0, 300, 0.0),
            "[                              ] 0/300  0.0 images/s");
  EXPECT_EQ(ProgressLine(150, 300, 2.0),
            "[###############               ] 150/300  75.0 images/s");
  EXPECT_EQ(ProgressLine(300, 300, 1.5),
            "[##############################] 300/300  200.0 images/s");
}

}  // namespace
}  // namespace pixelprep::letterbox
