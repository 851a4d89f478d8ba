/*
 * Runs FittingScale over wanted scales and usable display areas, for 4:3 and square-pixel windows.
 */
#include "host/window/window_screen.h"

#include <gtest/gtest.h>

namespace {

// A 4:3 window is 467 pixels wide a scale step (rounded), a square-pixel one 640; both 350 high.
TEST(FittingScale, TheLargestScaleUpToTheWantedOneThatFitsTheUsableArea) {
  // Scale 3 needs 3 * 350 = 1050 rows, so 1049 rows leave 2. Square pixels at 1024 columns stop at
  // 1, since 2 * 640 = 1280. Where nothing fits the answer is still 1.
  const struct Case {
    const char* name;
    int wanted;
    bool square;
    int usableW, usableH;
    int expected;
  } cases[] = {
      {"16 on a small display", 16, false, 1024, 768, 2},
      {"16 square on a small display", 16, true, 1024, 768, 1},
      {"2 fits", 2, false, 1920, 1080, 2},
      {"3 fits just", 3, false, 1920, 1050, 3},
      {"3 one row short", 3, false, 1920, 1049, 2},
      {"4 is too high", 4, false, 1920, 1080, 3},
      {"nothing fits", 5, false, 400, 300, 1},
      {"1 stays 1", 1, false, 1920, 1080, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FittingScale(c.wanted, c.square, c.usableW, c.usableH), c.expected) << c.name;
}

}  // namespace
