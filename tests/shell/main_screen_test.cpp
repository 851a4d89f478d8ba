/*
 * Checks the main screen pixel by pixel: its frames, grooves, buttons, texts and palette, then the
 * operations that redraw parts of it. The face tests only read one shared shot from a replay,
 * while the operation tests draw the screen afresh for each case and compare the active page
 * before and after. Pixel values are palette indices: 13 is the background, 14 the light grey of
 * faces and light lines, 15 white and 0 black.
 */
#include "shell/main_screen.h"

#include <algorithm>

#include "mouse/mouse.h"
#include "picture/game_palette.h"
#include "platform/glyphs.h"
#include "platform/hosting/display.h"
#include "support/glyph_check.h"
#include "support/test_host.h"

namespace {

const std::string AfterStartUp = "wait 200\n";

// Top-left corners of the eight menu buttons and STOP-PLAY.
const std::pair<int, int> Buttons[] = {{10, 35},  {10, 55},  {10, 75},  {10, 95}, {10, 115},
                                       {10, 135}, {10, 155}, {10, 195}, {10, 312}};

// A button at (bx, by) has edges reaching bx + 90 and by + 15, and the outline adds one pixel on
// each side, hence -1, +91 and +16.
bool InButtonOutline(int x, int y) {
  for (auto [bx, by] : Buttons)
    if (x >= bx - 1 && x <= bx + 91 && y >= by - 1 && y <= by + 16) return true;
  return false;
}

// The replay runs once for the whole suite, and its tests share the result. They must leave it
// unchanged, or the outcome would depend on their order.
class FaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run = new GameRun(RunReplay(AfterStartUp + "shot face.png\n")); }
  static void TearDownTestSuite() {
    delete run;
    run = nullptr;
  }
  static const Shot& Face() { return run->ShotNamed("face.png"); }
  static GameRun* run;
};
GameRun* FaceTest::run = nullptr;

TEST_F(FaceTest, BackgroundAndFramesHaveTheirColours) {
  const Shot& s = Face();
  EXPECT_EQ(At(s, 2, 2), 13);
  EXPECT_EQ(At(s, 122, 32), 13) << "inner bevel line of the picture frame";
  EXPECT_EQ(At(s, 123, 33), 0) << "inside of the picture frame";
  EXPECT_EQ(At(s, 120, 30), 14) << "frame outline";
  EXPECT_EQ(At(s, 629, 339), 15) << "white inner line bottom right";
  EXPECT_EQ(At(s, 121, 339), 13) << "bottom-left corner taken by the dark line";
  EXPECT_EQ(At(s, 629, 31), 13) << "top-right corner taken by the dark line";
  EXPECT_EQ(At(s, 13, 235), 0) << "inside of the thumbnail frame";
  for (int y = 27; y <= 218; ++y)
    for (int x = 0; x <= 108; ++x) {
      // The buttons lie inside this panel and have colours of their own, so they are left out of
      // the background check.
      if (InButtonOutline(x, y)) continue;
      ASSERT_EQ(At(s, x, y), 13) << x << "," << y;
    }
  for (int y = 346; y <= 349; ++y) EXPECT_EQ(At(s, 300, y), 13);
}

TEST_F(FaceTest, GroovesAreALightLineBesideABlackOne) {
  const Shot& s = Face();
  for (int x = 0; x <= 639; ++x) {
    ASSERT_EQ(At(s, x, 25), 0) << x;
    ASSERT_EQ(At(s, x, 26), 14) << x;
    ASSERT_EQ(At(s, x, 345), 14) << x;
    // The two grooves meet here: the vertical light line at column 110 runs on through the black
    // row.
    ASSERT_EQ(At(s, x, 344), x == 110 ? 14 : 0) << x;
  }
  for (int y = 26; y <= 345; ++y) ASSERT_EQ(At(s, 110, y), 14) << y;
  // Row 220 is the light line of the groove that crosses the panel, and it cuts through this black
  // column.
  for (int y = 27; y <= 344; ++y) ASSERT_EQ(At(s, 109, y), y == 220 ? 14 : 0) << y;
  for (int x = 0; x <= 109; ++x) ASSERT_EQ(At(s, x, 219), 0) << x;
  for (int x = 0; x <= 110; ++x) ASSERT_EQ(At(s, x, 220), 14) << x;
}

TEST_F(FaceTest, ButtonsHaveFaceEdgesAndOutline) {
  const Shot& s = Face();
  for (auto [x, y] : Buttons) {
    // The white edges stop one pixel short, at 89 across and 14 down, because the black right and
    // bottom edges own the top-right and bottom-left corners.
    for (int i = 0; i <= 89; ++i) EXPECT_EQ(At(s, x + i, y), 15) << "top edge " << y;
    for (int j = 0; j <= 14; ++j) EXPECT_EQ(At(s, x, y + j), 15) << "left edge " << y;
    for (int j = 0; j <= 15; ++j) EXPECT_EQ(At(s, x + 90, y + j), 0) << "right edge " << y;
    for (int i = 0; i <= 90; ++i) EXPECT_EQ(At(s, x + i, y + 15), 0) << "bottom edge " << y;
    for (int i = -1; i <= 91; ++i) EXPECT_EQ(At(s, x + i, y - 1), 0) << "outline " << y;
    for (int j = -1; j <= 16; ++j) EXPECT_EQ(At(s, x - 1, y + j), 0) << "outline " << y;
    EXPECT_EQ(At(s, x + 1, y + 1), 14) << "face " << y;
    EXPECT_EQ(At(s, x + 89, y + 14), 14) << "face " << y;
  }
  // STOP-PLAY's label is in the face colour: its whole face is plain light grey.
  for (int y = 313; y <= 326; ++y)
    for (int x = 11; x <= 99; ++x) ASSERT_EQ(At(s, x, y), 14) << x << "," << y;
}

TEST_F(FaceTest, LabelsAndTitleAreWrittenInTheDefaultFont) {
  const Shot& s = Face();
  const auto expectText = [&](int x0, int y0, const std::string& text, int size, uint8_t ink, uint8_t paper) {
    // TextMismatch gives an empty string when every glyph matches, so a failure prints what
    // differs.
    EXPECT_EQ(TextMismatch(s.pixels, x0, y0, text, GlyphFont::Graphics8x8, ink, paper, size), "");
  };
  expectText(15, 40, " PATTERNS ", 1, 0, 14);
  expectText(11, 60, "   BUILD  ", 1, 0, 14);
  expectText(15, 200, "   EXIT   ", 1, 0, 14);
  expectText(250, 7, "TESSELIMBRA", 2, 15, 13);
}

TEST_F(FaceTest, StartUpLineAndPalette) {
  const Shot& s = Face();
  const std::string line = "       TESSELIMBRA (V4.0)       ";
  EXPECT_EQ(TextMismatch(s.pixels, 248, 140, line, GlyphFont::Console8x14, 15, 0), "");
  // Position is the palette index and the value its colour code: index 13, the background, has
  // code 56.
  const std::array<uint8_t, 16> codes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 56, 7, 63};
  EXPECT_EQ(s.palette, codes) << "colour 6 is dark yellow (code 6), 8-11 the dark codes";
}

TEST(StartUp, TheFaceIsDrawnOnAHiddenPageAndShownInOneStep) {
  // At 50 ms start-up waits with page 1 on view while page 0 is still to be drawn.
  const GameRun run = RunReplay("wait 50\nshot early.png\nwait 150\nshot late.png\n");
  const Shot& early = run.ShotNamed("early.png");
  // Every pixel is still 0 at 50 ms, so no half-drawn face can be seen; the late shot at 200 ms
  // has the background colour.
  EXPECT_TRUE(std::all_of(early.pixels.begin(), early.pixels.end(), [](uint8_t p) { return p == 0; }));
  EXPECT_EQ(early.palette[13], 56) << "the palette is in force before anything is drawn";
  EXPECT_EQ(At(run.ShotNamed("late.png"), 2, 2), 13);
}

// Drawing operations on their own, on a quiet host.
class ScreenOpsTest : public GameTest {
 protected:
  // Unlike the replay tests, this draws straight onto the active page, with the device opened
  // before anything is drawn.
  void SetUp() override {
    GameTest::SetUp();
    OpenGraphicsDevice();
    UseBiosOutput();
    DrawMainScreen();
    DrawButtons();
    DrawMenuLabels(0);
  }
};

TEST_F(ScreenOpsTest, MenuLabelsVanishInTheFaceColourAndComeBack) {
  const Page before = ActivePageData();
  DrawMenuLabels(14);
  // The loops cover the face inside the edges, x + 1 to x + 89 and y + 1 to y + 14, so a single
  // leftover label pixel fails.
  for (auto [x, y] : Buttons)
    for (int j = 1; j <= 14; ++j)
      for (int i = 1; i <= 89; ++i) ASSERT_EQ(Pixel(x + i, y + j), 14) << x + i << "," << y + j;
  DrawMenuLabels(0);
  EXPECT_TRUE(ActivePageData() == before);
}

TEST_F(ScreenOpsTest, FlashButtonShowsThePressedLookAndPutsEverythingBack) {
  // The cursor has to be on view beforehand, or the checks that it is hidden and then shown again
  // would prove nothing.
  ResetMouse(MousePresence);
  ShowMouse();  // the menu loop flashes with the cursor on view
  const Page before = ActivePageData();
  FlashButton(10, 75);
  ASSERT_EQ(host.delays, std::vector<int>{50});
  // The pressed look exists only during the 50 ms delay, so it is read from the picture the host
  // kept at that moment.
  const Page& pressed = host.visualAtDelay.at(0);
  const auto p = [&](int x, int y) { return pressed[y * ScreenWidth + x]; };
  for (int i = 0; i <= 89; ++i) EXPECT_EQ(p(10 + i, 75), 0) << "row y is black";
  for (int j = 0; j <= 14; ++j) EXPECT_EQ(p(10, 75 + j), 0) << "column x is black";
  // The white edges move by one pixel: for the button at (10, 75) the top one runs along row 76
  // from column 11 to 100.
  for (int i = 1; i <= 90; ++i) EXPECT_EQ(p(10 + i, 76), 15) << "white top edge one row down";
  for (int j = 1; j <= 15; ++j) EXPECT_EQ(p(11, 75 + j), 15) << "white left edge one column right";
  EXPECT_TRUE(ActivePageData() == before);
  EXPECT_EQ(host.cursorShownAtDelay, std::vector<bool>{false})
      << "the cursor is hidden while the button is drawn";
  EXPECT_TRUE(MouseDriverState().cursorShown) << "hide and show were paired: the cursor is back";
}

TEST_F(ScreenOpsTest, ClearWorkAreasKeepsTheBevels) {
  // The dots start on the frame and run across the inside, so both what must go and what must stay
  // is marked: (120, 30) keeps colour 5, while (126, 36) becomes 0.
  for (int y = 30; y <= 340; y += 3)
    for (int x = 120; x <= 630; x += 2) PutPixel(x, y, 5);
  // Dots in columns 10 and 97 lie outside the cleared range of 13 to 96 and must survive; those in
  // column 13 go where the row is within 235 to 295.
  for (int y = 232; y <= 298; ++y)
    for (int x = 10; x <= 99; x += 3) PutPixel(x, y, 6);
  const Page painted = ActivePageData();
  ClearWorkAreas();
  for (int y = 0; y <= MaxY; ++y)
    for (int x = 0; x <= MaxX; ++x) {
      const bool picture = x >= 125 && x <= 625 && y >= 35 && y <= 335;
      const bool thumb = x >= 13 && x <= 96 && y >= 235 && y <= 295;
      // Each pixel outside the two areas is compared with the painted copy, so clearing one row or
      // column too many is caught.
      ASSERT_EQ(Pixel(x, y), (picture || thumb) ? 0 : painted[y * ScreenWidth + x]) << x << "," << y;
    }
}

}  // namespace
