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

// Without --scale the window is the largest that leaves a twentieth of the usable area free each
// way: on 1920 x 1080 that is 54 rows, so scale 3 (1050 rows) is too tall.
TEST(ScaleWithRoomToSpare, TheLargestWindowThatLeavesATwentiethOfTheUsableAreaFree) {
  const struct Case {
    const char* name;
    bool square;
    int usableW, usableH;
    int expected;
  } cases[] = {
      {"1366 x 768: 700 rows leave 68 of the 38 asked for", false, 1366, 768, 2},
      {"1366 x 768 square: 1280 columns leave 86 of 68", true, 1366, 768, 2},
      {"1366 x 741 under a panel: 700 rows leave 41 of 37", false, 1366, 741, 2},
      {"1366 x 728: 700 rows leave 28 of 36", false, 1366, 728, 1},
      {"1920 x 1080: 1050 rows would leave 30 of 54", false, 1920, 1080, 2},
      {"2560 x 1440: 1050 rows leave 390 of 72, 1400 only 40", false, 2560, 1440, 3},
      {"2560 x 1440 square: 1920 columns leave 640 of 128", true, 2560, 1440, 3},
      {"3840 x 2160: 1750 rows leave 410 of 108, 2100 only 60", false, 3840, 2160, 5},
      {"3840 x 2160 square: 3200 columns leave 640 of 192", true, 3840, 2160, 5},
      {"1600 x 2160 turned: 4 is 1867 columns, 3 is 1400 of 1520", false, 1600, 2160, 3},
      {"640 x 480: scale 1 fits", false, 640, 480, 1},
      {"tiny 320 x 200: nothing fits, scale 1", false, 320, 200, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleWithRoomToSpare(c.square, c.usableW, c.usableH), c.expected) << c.name;
}

}  // namespace
