/*
 * Checks that the thumbnail is sampled from the right screen pixels, and that viewing it either
 * draws it or shows an error popup. The fixture covers the screen with a pattern, so a sample
 * taken one pixel off shows up as a wrong colour. The last test goes through the menu in a replay
 * instead of calling the functions.
 */
#include "puzzle/thumbnail.h"

#include "mouse/mouse.h"
#include "platform/glyphs.h"
#include "platform/hosting/display.h"
#include "puzzle/puzzle_fixture.h"
#include "puzzle/puzzle_state.h"
#include "support/glyph_check.h"
#include "support/test_host.h"

namespace {

// A colour for every pixel that differs from those of its neighbours.
uint8_t Pattern(int x, int y) { return static_cast<uint8_t>((x * 5 + y * 11 + x * y) % 16); }

class ThumbnailTest : public puzzle_test::PuzzleScreenTest {
 protected:
  void SetUp() override {
    PuzzleScreenTest::SetUp();
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x) PutPixel(x, y, Pattern(x, y));
  }
};

TEST_F(ThumbnailTest, CaptureSamplesEverySixthColumnAndFifthRowOfTheScreen) {
  const bool shown = MouseDriverState().cursorShown;
  CaptureThumbnail();
  EXPECT_EQ(MouseDriverState().cursorShown, shown) << "hide and show in pairs";
  // Entry (x, y) comes from pixel (139 + 6 * (x - 14), 45 + 5 * (y - 236)): the last one, (96,
  // 294), from 139 + 492 = 631 and 45 + 290 = 335.
  EXPECT_EQ(Thumbnail.At(14, 236), Pattern(139, 45));
  EXPECT_EQ(Thumbnail.At(15, 237), Pattern(145, 50));
  EXPECT_EQ(Thumbnail.At(96, 294), Pattern(631, 335)) << "the last column lies right of the picture area";
  EXPECT_EQ(Thumbnail.At(96, 236), Pattern(631, 45));
  for (int y = 236; y <= 294; ++y)
    for (int x = 14; x <= 96; ++x)
      ASSERT_EQ(Thumbnail.At(x, y), Pattern(139 + 6 * (x - 14), 45 + 5 * (y - 236))) << x << "," << y;
}

TEST_F(ThumbnailTest, ViewDrawsEveryEntryAtItsPixelOnceAPuzzleIsBuilt) {
  for (bool* built : {&Built25, &Built100}) {
    // Clearing the state first leaves one built flag set in each pass, so either flag must be
    // enough by itself.
    ResetPuzzleState();
    *built = true;
    // The colours shift by one between the passes, so pixels left from the first cannot pass for
    // the second.
    for (int y = 236; y <= 294; ++y)
      for (int x = 14; x <= 96; ++x)
        Thumbnail.At(x, y) = static_cast<int16_t>((x + 2 * y + (built == &Built25)) % 16);
    // This must be a copy: the page is drawn on below, and the pixels outside the thumbnail are
    // compared with it.
    const Page before = ActivePageData();
    ViewThumbnail();
    const Page& after = ActivePageData();
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x) {
        const bool inside = x >= 14 && x <= 96 && y >= 236 && y <= 294;
        const int expected = inside ? Thumbnail.At(x, y) : before[y * ScreenWidth + x];
        ASSERT_EQ(after[y * ScreenWidth + x], expected) << x << "," << y;
      }
    EXPECT_TRUE(host.delays.empty()) << "no popup";
  }
}

TEST_F(ThumbnailTest, ViewRefusesBeforeABuildEvenWithACapturedThumbnail) {
  CaptureThumbnail();
  const Page before = ActivePageData();
  ViewThumbnail();
  ASSERT_EQ(host.delays, std::vector<int>{2000});
  EXPECT_TRUE(ShowsText(host.visualAtDelay.at(0), 30, 12, "ERROR:", 15));
  EXPECT_TRUE(ShowsText(host.visualAtDelay.at(0), 30, 13, "Must first build game.", 15));
  EXPECT_TRUE(ActivePageData() == before) << "nothing drawn, the popup restored";
}

TEST(ViewCommand, TheMenuRunsViewWhichRefusesAfterStartUp) {
  // The first shot falls 1000 ms after the click, within the popup's 2000 ms; the second falls
  // 2000 ms later, when it is gone.
  const GameRun run =
      RunReplay("wait 200\nclick 50 140\nwait 1000\nshot popup.png\nwait 2000\nshot after.png\n");
  EXPECT_TRUE(ShowsText(run.ShotNamed("popup.png").pixels, 30, 13, "Must first build game.", 15));
  EXPECT_FALSE(ShowsText(run.ShotNamed("after.png").pixels, 30, 13, "Must first build game.", 15));
}

}  // namespace
