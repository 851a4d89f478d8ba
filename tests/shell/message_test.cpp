/*
 * Checks the popup message by what it paints, what it puts back and how it treats the mouse. Its
 * box is gone again when ShowMessage returns, so the tests see it through what the host records at
 * the delay, while the box still stands. What lay beneath is compared with a copy of the page
 * taken before the call.
 */
#include "shell/message.h"

#include "mouse/mouse.h"
#include "platform/glyphs.h"
#include "platform/hosting/display.h"
#include "platform/hosting/input.h"
#include "shell/main_screen.h"
#include "support/glyph_check.h"
#include "support/test_host.h"

namespace {

class MessageTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    OpenGraphicsDevice();
    UseBiosOutput();
    ResetMouse(MousePresence);
  }
  static uint8_t At(const Page& p, int x, int y) { return p[y * ScreenWidth + x]; }
  // Whether the cells from (column, row) show the text in the colour on black.
  static void ExpectText(const Page& p, int column, int row, const std::string& text, uint8_t colour) {
    // Text cells count from 1 and are 8 by 14 pixels, so cell (30, 12) starts at pixel (232, 154).
    // An empty string from the comparison means a match.
    EXPECT_EQ(TextMismatch(p, (column - 1) * 8, (row - 1) * 14, text, GlyphFont::Console8x14, colour, 0), "");
  }
};

TEST_F(MessageTest, PopupRestoresWhateverLayUnderIt) {
  // Three backgrounds: empty, the face, and a pattern using every colour.
  const std::function<void()> backgrounds[] = {[] {},
                                               [] {
                                                 DrawMainScreen();
                                                 DrawButtons();
                                               },
                                               [] {
                                                 // The pattern reaches ten pixels past the box on
                                                 // each side. As 7 and 16 share no factor, any 16
                                                 // neighbouring pixels in a row show all 16 colours.
                                                 for (int y = 140; y <= 200; ++y)
                                                   for (int x = 210; x <= 435; ++x)
                                                     PutPixel(x, y, (x * 7 + y * 3) % 16);
                                               }};
  for (const auto& paint : backgrounds) {
    ClearDevice();
    paint();
    const Page before = ActivePageData();
    ShowMessage("NOTICE:", "Game already built.", 15);
    EXPECT_TRUE(ActivePageData() == before);
  }
}

TEST_F(MessageTest, BoxFrameAndTextsWhileItStands) {
  ShowMessage("ERROR:", "Must first build game.", 12);
  ASSERT_EQ(host.delays, std::vector<int>{2000});
  const Page& shown = host.visualAtDelay.at(0);
  for (int x = 220; x <= 425; ++x) {
    EXPECT_EQ(At(shown, x, 150), 12);
    EXPECT_EQ(At(shown, x, 190), 12);
  }
  // The ends, 220 and 425, belong to the outer frame; the inner one starts at 222.
  for (int x = 221; x <= 424; ++x) EXPECT_EQ(At(shown, x, 151), 0) << "black between the two frame lines";
  for (int x = 222; x <= 423; ++x) EXPECT_EQ(At(shown, x, 152), 12);
  for (int y = 150; y <= 190; ++y) EXPECT_EQ(At(shown, 220, y), 12);
  ExpectText(shown, 30, 12, "ERROR:", 15);
  ExpectText(shown, 30, 13, "Must first build game.", 12);
}

TEST_F(MessageTest, TitleIsWhiteWhateverTheTextColour) {
  for (int16_t colour : {0, 12, 15}) {
    // Emptied each round, so that entry 0 is the picture of this message.
    host.visualAtDelay.clear();
    ShowMessage("YOU WIN:", "You lucky dog.", colour);
    ExpectText(host.visualAtDelay.at(0), 30, 12, "YOU WIN:", 15);
  }
}

TEST_F(MessageTest, CursorVisibilityIsKept) {
  ShowMouse();
  ShowMessage("NOTICE:", "No game found to load.", 15);
  EXPECT_TRUE(host.cursorShownAtDelay.at(0)) << "a shown cursor can move during the wait";
  EXPECT_TRUE(MouseDriverState().cursorShown);
  HideMouse();
  ShowMessage("NOTICE:", "No game found to load.", 15);
  EXPECT_FALSE(host.cursorShownAtDelay.at(1)) << "a hidden cursor stays hidden";
  EXPECT_FALSE(MouseDriverState().cursorShown);
}

TEST_F(MessageTest, ReleasesDuringTheWaitAreCountedForLater) {
  host.duringDelay = [] {
    MouseDriverMoved(50, 80);
    MouseDriverButton(MouseButton::Left, true);
    MouseDriverButton(MouseButton::Left, false);
  };
  const int64_t start_ms = host.now_ms;
  ShowMessage("NOTICE:", "Game already built.", 15);
  EXPECT_GE(host.now_ms - start_ms, 2000);
  // Asked only after the message has gone: a count of 1 shows that the wait left the release for
  // the caller.
  GetButtonRelease(0, MouseInfo);
  EXPECT_EQ(MouseInfo.Count, 1);
  EXPECT_EQ(MouseInfo.X, 50);
}

}  // namespace
