/*
 * Checks the date and time panels at three levels: the texts alone, the panels in a whole replayed
 * game, and the drawing calls on a bare screen. The replay tests read characters back from a
 * screen shot by matching glyphs, so they depend on exact pixel positions. The drawing tests start
 * from a fixture that has drawn the frame but no time yet.
 */
#include "shell/panels.h"

#include "platform/glyphs.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"
#include "support/glyph_check.h"
#include "support/test_host.h"

namespace {

TEST(PanelTexts, TwelveHourClockWithoutMarksAndMonthFirstDate) {
  // Hours above 12 lose 12, so 13 shows as 01 and 23 as 11, while 12 stays and 0 shows as 00.
  struct Case {
    int h, m, s;
    const char* shown;
  } times[] = {{0, 15, 7, "00:15:07"},
               {12, 0, 0, "12:00:00"},
               {13, 5, 9, "01:05:09"},
               {23, 59, 59, "11:59:59"},
               {9, 9, 9, "09:09:09"}};
  for (const Case& c : times) EXPECT_EQ(TimeText(c.h, c.m, c.s), c.shown);
  EXPECT_EQ(DateText(2026, 7, 4), "07/04/2026");
  EXPECT_EQ(DateText(1990, 12, 25), "12/25/1990");
}

// The panels as the start-up draws them, read from a shot.
std::string Shown(const Shot& s, int x0, int y0, size_t length, uint8_t ink) {
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    int found = -1;
    // Stops at the first printable code whose glyph matches. A cell matching none becomes a
    // question mark, so the text keeps its length.
    for (int code = 32; code < 127 && found < 0; ++code)
      if (GlyphAt(s.pixels, x0 + static_cast<int>(i) * 8, y0, static_cast<uint8_t>(code),
                  GlyphFont::Graphics8x8, ink, 0))
        found = code;
    text += found < 0 ? '?' : static_cast<char>(found);
  }
  return text;
}

TEST(Panels, StartUpShowsTheDateAndTheClockOfTheReplay) {
  struct Case {
    const char* clock;
    const char* date;
    const char* time;
  } cases[] = {{"2026-07-04 00:15:07", "07/04/2026", "00:15:07"},
               {"2026-12-25 12:00:00", "12/25/2026", "12:00:00"},
               {"1999-07-04 13:05:09", "07/04/1999", "01:05:09"},
               {"2031-12-25 23:59:59", "12/25/2031", "11:59:59"}};
  for (const Case& c : cases) {
    // The shot comes 200 ms after the clock's start, too soon for the second to turn.
    const GameRun run = RunReplay(std::string("clock ") + c.clock + "\nwait 200\nshot p.png\n");
    const Shot& s = run.ShotNamed("p.png");
    EXPECT_EQ(Shown(s, 13, 9, 10, 12), c.date) << c.clock;
    EXPECT_EQ(Shown(s, 548, 9, 8, 12), c.time) << c.clock;
  }
}

TEST(Panels, ClockRunsWhileTheMenuWaits) {
  // The shots fall 0.2 and 2.2 seconds after 23:59:58, so the second is just past midnight.
  const GameRun run = RunReplay("clock 2026-12-22 23:59:58\nwait 200\nshot a.png\nwait 2000\nshot b.png\n");
  EXPECT_EQ(Shown(run.ShotNamed("a.png"), 548, 9, 8, 12), "11:59:58");
  EXPECT_EQ(Shown(run.ShotNamed("b.png"), 548, 9, 8, 12), "00:00:00") << "midnight shows hour 00";
  EXPECT_EQ(Shown(run.ShotNamed("b.png"), 13, 9, 10, 12), "12/22/2026") << "the date stays as at start-up";
}

class PanelOpsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    OpenGraphicsDevice();
    SetFillStyle(SolidFill, 13);
    // Filled before the panel is drawn, so the black inside must come from the panel itself.
    FloodFill(0, 0, 15);
    DrawTimePanel(540, 4, 13, 15, 14, 0);
  }
};

TEST_F(PanelOpsTest, FrameLinesAndInside) {
  EXPECT_EQ(Pixel(540, 4), 13);
  EXPECT_EQ(Pixel(635, 20), 13);
  EXPECT_EQ(Pixel(541, 19), 14) << "bottom-left corner goes to the upper-left colour";
  EXPECT_EQ(Pixel(634, 5), 14) << "top-right corner goes to the upper-left colour";
  EXPECT_EQ(Pixel(600, 19), 15);
  EXPECT_EQ(Pixel(634, 12), 15);
  for (int y = 7; y <= 17; ++y)
    for (int x = 543; x <= 632; ++x) ASSERT_EQ(Pixel(x, y), 0) << x << "," << y;
}

TEST_F(PanelOpsTest, SameSecondDrawsOnceAndANewTextLeavesNoTraces) {
  host.clock = HostDateTime{2026, 1, 1, 8, 8, 8, 0};
  UpdateTimePanel(12);
  const uint64_t drawn = DisplayVersion();
  const Page first = ActivePageData();
  host.clock.hundredths = 50;
  UpdateTimePanel(12);
  EXPECT_EQ(DisplayVersion(), drawn) << "nothing drawn for the same text";
  host.clock = HostDateTime{2026, 1, 1, 1, 11, 11, 0};  // far fewer set pixels than 08:08:08
  UpdateTimePanel(12);
  EXPECT_NE(DisplayVersion(), drawn);
  EXPECT_EQ(TextMismatch(ActivePageData(), 548, 9, "01:11:11", GlyphFont::Graphics8x8, 12, 0), "");
  for (int y = 0; y <= MaxY; ++y)
    for (int x = 0; x <= MaxX; ++x) {
      // Eight characters of 8 by 8 pixels cover x 548 to 611 and y 9 to 16; all other pixels must
      // equal the first drawing.
      const bool inText = x >= 548 && x < 548 + 64 && y >= 9 && y < 17;
      if (!inText) {
        ASSERT_EQ(Pixel(x, y), first[y * ScreenWidth + x]) << x << "," << y;
      }
    }
}

}  // namespace
