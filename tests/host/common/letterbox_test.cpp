/*
 * Pins down the arithmetic that places the 640 by 350 screen in a window. FitScreen chooses the
 * box the picture fills, WindowToScreen maps a window position back through such a box,
 * SharpScaleFactors derives whole blow-up factors from it, and WindowToOutput turns window units
 * into output pixels. The later tables spell their boxes out by hand, so a wrong FitScreen fails
 * its own test without upsetting the others.
 */
#include "host/common/letterbox.h"

#include <gtest/gtest.h>

namespace {

// The box fills the window in one direction and is centred in the other. Its computed side is
// rounded to nearest, but the offset is rounded down: the 1:1 wide window has 2000 - 1829 = 171
// spare columns, 85 on the left and 86 on the right. In a 1 by 1 window three quarters of a row
// rounds up to 1 and four thirds of a column down to 1, so the box keeps its pixel either way.
TEST(Letterbox, FitScreen) {
  struct Case {
    const char* name;
    int windowWidth;
    int windowHeight;
    // True keeps the 640:350 shape; false stretches the picture to 4:3, which makes a screen pixel
    // about 1.37 times as tall as it is wide.
    bool squarePixels;
    Letterbox expected;
  };
  const Case cases[] = {
      // 4:3 at 2x: 700 rows, 933.33 columns rounded down to 933; the window is exactly that.
      {"exact 2x window", 933, 700, false, {0, 0, 933, 700}},
      {"exact 1x window", 467, 350, false, {0, 0, 467, 350}},
      // 1080 rows wide: 1440 columns, 240 on each side for the bars.
      {"wide window, side bars", 1920, 1080, false, {240, 0, 1440, 1080}},
      // 800 columns: 600 rows, 200 above and below.
      {"tall window, top and bottom bars", 800, 1000, false, {0, 200, 800, 600}},
      // 1001 * 3 / 4 = 750.75 rows, rounded up; the odd bar pixel goes below.
      {"height rounded to nearest", 1001, 2000, false, {0, 624, 1001, 751}},
      // 2000 * 4 / 3 = 2666.67 columns, rounded up; (2700 - 2667) / 2 = 16.5, the odd pixel right.
      {"width rounded to nearest", 2700, 2000, false, {16, 0, 2667, 2000}},
      {"1:1 exact 2x window", 1280, 700, true, {0, 0, 1280, 700}},
      // 1920 columns of 640:350 are 1050 rows, 15 above and below.
      {"1:1 in a 16:9 window", 1920, 1080, true, {0, 15, 1920, 1050}},
      // 1000 rows of 640:350 are 1828.57 columns, rounded up to 1829.
      {"1:1 wide window", 2000, 1000, true, {85, 0, 1829, 1000}},
      {"1:1 tall window", 640, 480, true, {0, 65, 640, 350}},
      {"single pixel window", 1, 1, false, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Letterbox box = FitScreen(c.windowWidth, c.windowHeight, c.squarePixels);
    EXPECT_EQ(box.x, c.expected.x);
    EXPECT_EQ(box.y, c.expected.y);
    EXPECT_EQ(box.width, c.expected.width);
    EXPECT_EQ(box.height, c.expected.height);
  }
}

// The box's origin is subtracted, then the offset is scaled by screen size over box size and
// rounded down. Each axis is held to the screen by itself, so a position in a side bar still gets
// its true row. The side-bar box spans columns 240 to 1679, which makes 1680 the first one
// outside: it gives column 639 and false.
TEST(Letterbox, WindowToScreen) {
  struct Case {
    const char* name;
    Letterbox box;
    int windowX;
    int windowY;
    int screenX;
    int screenY;
    bool inside;
  };
  // The boxes FitScreen's table expects for windows of 1280 by 700 with square pixels, 933 by 700,
  // 1920 by 1080 and 800 by 1000.
  const Letterbox square2x{0, 0, 1280, 700};
  const Letterbox monitor2x{0, 0, 933, 700};
  const Letterbox sideBars{240, 0, 1440, 1080};
  const Letterbox topBars{0, 200, 800, 600};
  const Case cases[] = {
      {"2x top left corner", square2x, 0, 0, 0, 0, true},
      {"2x bottom right corner", square2x, 1279, 699, 639, 349, true},
      {"2x second window pixel is still the first screen pixel", square2x, 1, 1, 0, 0, true},
      {"2x centre", square2x, 641, 351, 320, 175, true},
      // 932 * 640 / 933 = 639.31: the last column still maps to the last screen pixel.
      {"4:3 bottom right corner", monitor2x, 932, 699, 639, 349, true},
      // 466 * 640 / 933 = 319.66, rounded down.
      {"4:3 columns round down", monitor2x, 466, 350, 319, 175, true},
      {"side bars top left corner", sideBars, 240, 0, 0, 0, true},
      // 1439 * 640 / 1440 = 639.56 and 1079 * 350 / 1080 = 349.68.
      {"side bars bottom right corner", sideBars, 1679, 1079, 639, 349, true},
      // 500 * 350 / 1080 = 162.04.
      {"in the left bar, held at the left edge", sideBars, 239, 500, 0, 162, false},
      {"in the right bar, held at the right edge", sideBars, 1680, 0, 639, 0, false},
      {"top and bottom bars centre", topBars, 400, 500, 320, 175, true},
      {"in the top bar, held at the top edge", topBars, 400, 199, 320, 0, false},
      {"in the bottom bar, held at the bottom edge", topBars, 400, 800, 320, 349, false},
      {"outside the window", topBars, -50, -50, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both start off the screen, so a call that leaves one unset fails even where 0 is expected.
    // The coordinates are checked for positions outside the box too.
    int screenX = -1, screenY = -1;
    EXPECT_EQ(WindowToScreen(c.box, c.windowX, c.windowY, screenX, screenY), c.inside);
    EXPECT_EQ(screenX, c.screenX);
    EXPECT_EQ(screenY, c.screenY);
  }
}

TEST(Letterbox, SharpScaleFactors) {
  struct Case {
    const char* name;
    Letterbox box;
    // Zero stands for no limit, on this axis or the other.
    int maxTextureWidth;
    int maxTextureHeight;
    ScaleFactors expected;
  };
  const Case cases[] = {
      {"one to one", {0, 0, 640, 350}, 0, 0, {1, 1}},
      // 933 columns need 2 x 640 = 1280 before the step down; 700 rows exactly 2 x 350.
      {"4:3 at 2x", {0, 0, 933, 700}, 0, 0, {2, 2}},
      {"a pixel more needs the next factor", {0, 0, 641, 351}, 0, 0, {2, 2}},
      // 2880 / 640 = 4.5 and 2160 / 350 = 6.17, both rounded up.
      {"4:3 in a 3840 x 2160 window", {480, 0, 2880, 2160}, 0, 0, {5, 7}},
      {"smaller than the screen still one", {0, 0, 100, 50}, 0, 0, {1, 1}},
      // 4096 / 640 = 6.4 columns and 4096 / 350 = 11.7 rows fit a texture.
      {"held to the largest texture", {0, 0, 6667, 5000}, 4096, 4096, {6, 11}},
      {"a limit that fits the factors changes nothing", {0, 0, 933, 700}, 8192, 8192, {2, 2}},
      {"a texture smaller than the screen still one", {0, 0, 1280, 700}, 512, 256, {1, 1}},
      {"only a width limit", {0, 0, 6667, 5000}, 4096, 0, {6, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScaleFactors factors = SharpScaleFactors(c.box, c.maxTextureWidth, c.maxTextureHeight);
    EXPECT_EQ(factors.x, c.expected.x);
    EXPECT_EQ(factors.y, c.expected.y);
  }
}

// Positions scale by output size over window size and round towards minus infinity. Plain integer
// division would cut towards zero and turn -1 * 1.5 = -1.5 into -1 instead of -2. A window of no
// size has no ratio to scale by, hence the unchanged position.
TEST(Letterbox, WindowToOutputOnHighDensityDisplays) {
  struct Case {
    const char* name;
    int windowX, windowY;
    int windowWidth, windowHeight;
    int outputWidth, outputHeight;
    OutputPoint expected;
  };
  const Case cases[] = {
      {"same density", 100, 50, 933, 700, 933, 700, {100, 50}},
      {"twice the density", 100, 50, 933, 700, 1866, 1400, {200, 100}},
      {"last window unit is the last output pixel", 932, 699, 933, 700, 1866, 1400, {1864, 1398}},
      // 1.5 times: 101 * 1.5 = 151.5, rounded down.
      {"fractional density rounds down", 101, 33, 800, 600, 1200, 900, {151, 49}},
      // Left of and above the window (a grab holds the pointer outside it).
      {"negative positions round down too", -1, -3, 800, 600, 1200, 900, {-2, -5}},
      {"a window of no size passes the position through", 7, 8, 0, 0, 1200, 900, {7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OutputPoint p =
        WindowToOutput(c.windowX, c.windowY, c.windowWidth, c.windowHeight, c.outputWidth, c.outputHeight);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
  }
}

}  // namespace
