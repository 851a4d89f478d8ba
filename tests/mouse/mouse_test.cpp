/*
 * Plays both ends of the mouse: the MouseDriver calls stand for the hardware and set presence,
 * position and buttons, then the calls of mouse.h read or change that same driver state. Queries
 * write into the shared record MouseInfo, so each expectation has to follow its own query before
 * the next one overwrites it. The drawing tests put the cursor on a copy of the visual page and
 * look pixels up at row * ScreenWidth + column.
 */
#include "mouse/mouse.h"

#include "platform/hosting/display.h"
#include "platform/hosting/input.h"
#include "support/test_host.h"

namespace {

class MouseTest : public GameTest {
 protected:
  // Each test starts from a reset driver, whose cursor is hidden. MousePresence is filled here,
  // and the first test reads it without a reset of its own.
  void SetUp() override {
    GameTest::SetUp();
    ResetMouse(MousePresence);
  }
};

TEST_F(MouseTest, ResetReportsTheDriverOrItsAbsence) {
  EXPECT_TRUE(MousePresence.Installed);
  EXPECT_EQ(MousePresence.ButtonCount, 2);
  MouseDriverSetPresent(false);
  MousePresenceRecord none;
  // Set beforehand, so that the false below can only come from ResetMouse.
  none.Installed = true;
  ResetMouse(none);
  EXPECT_FALSE(none.Installed);
}

TEST_F(MouseTest, VisibilityLevelPairsAndNeverRisesAboveShown) {
  EXPECT_FALSE(MouseDriverState().cursorShown) << "reset hides the cursor";
  ShowMouse();
  EXPECT_TRUE(MouseDriverState().cursorShown);
  ShowMouse();  // surplus: stays at the shown level
  // Had the surplus show been counted, this one hide would leave the cursor visible.
  HideMouse();
  EXPECT_FALSE(MouseDriverState().cursorShown);
  // With 0 as the shown level, this hide goes from -1 to -2; the next show gives -1, still hidden,
  // and the one after it 0.
  HideMouse();
  ShowMouse();
  EXPECT_FALSE(MouseDriverState().cursorShown) << "two hides need two shows";
  ShowMouse();
  EXPECT_TRUE(MouseDriverState().cursorShown);
}

// The left button goes down at (100, 50) and (120, 60) and up at (120, 60) and (130, 70), so the
// last press and the last release have different positions to report.
TEST_F(MouseTest, CountsStartAgainAtEachQuery) {
  MouseDriverMoved(100, 50);
  MouseDriverButton(MouseButton::Left, true);
  MouseDriverMoved(120, 60);
  MouseDriverButton(MouseButton::Left, false);
  MouseDriverButton(MouseButton::Left, true);
  MouseDriverMoved(130, 70);
  MouseDriverButton(MouseButton::Left, false);
  MouseDriverButton(MouseButton::Right, true);

  GetButtonRelease(0, MouseInfo);
  EXPECT_EQ(MouseInfo.Count, 2);
  EXPECT_EQ(MouseInfo.X, 130) << "position of the last release";
  EXPECT_EQ(MouseInfo.Y, 70);
  EXPECT_EQ(MouseInfo.Buttons, 2) << "right button down now";
  GetButtonRelease(0, MouseInfo);
  EXPECT_EQ(MouseInfo.Count, 0);
  // Presses are counted apart from releases: the two release queries above have not used up these
  // two.
  GetButtonPress(0, MouseInfo);
  EXPECT_EQ(MouseInfo.Count, 2);
  EXPECT_EQ(MouseInfo.X, 120);
  EXPECT_EQ(MouseInfo.Y, 60);
  GetButtonPress(1, MouseInfo);
  EXPECT_EQ(MouseInfo.Count, 1);
}

TEST_F(MouseTest, StateLeavesTheCountAlone) {
  // A value the query would not produce by itself, so it survives only if Count is not written.
  MouseInfo.Count = 7;
  MouseDriverMoved(10, 20);
  GetMouseState(MouseInfo);
  EXPECT_EQ(MouseInfo.Count, 7);
  EXPECT_EQ(MouseInfo.X, 10);
  EXPECT_EQ(MouseInfo.Y, 20);
}

TEST_F(MouseTest, RangesTakeTheirBoundsInEitherOrderAndHoldThePointer) {
  struct Case {
    const char* name;
    int16_t a, b;
    int moveTo;
    int expected;
  } cases[] = {{"ordered", 0, 639, 700, 639},
               {"reversed", 639, 0, 700, 639},
               {"narrow", 100, 200, 50, 100},
               {"narrow reversed", 200, 100, 250, 200},
               {"inside", 0, 639, 320, 320}};
  for (const Case& c : cases) {
    SetMouseXRange(c.a, c.b);
    MouseDriverMoved(c.moveTo, 10);
    GetMouseState(MouseInfo);
    EXPECT_EQ(MouseInfo.X, c.expected) << c.name;
  }
  // The pointer is still at x 320 from the last case, so the range 400 to 500 pulls it to its
  // nearer end.
  SetMouseXRange(500, 400);
  GetMouseState(MouseInfo);
  EXPECT_EQ(MouseInfo.X, 400) << "setting a range moves the pointer into it";
  SetMouseYRange(349, 300);
  GetMouseState(MouseInfo);
  EXPECT_EQ(MouseInfo.Y, 300) << "setting a range moves the pointer into it";
  // Positions set by the program are held too: y 5 becomes 300.
  SetMousePos(5, 5);
  GetMouseState(MouseInfo);
  EXPECT_EQ(MouseInfo.Y, 300);
  EXPECT_EQ(SmallerOf(-3, 2), -3);
  EXPECT_EQ(LargerOf(-3, 2), 2);
}

TEST_F(MouseTest, CursorIsDrawnWithTheAndXorRuleOverThePageOnly) {
  OpenGraphicsDevice();
  // Row 0 of this shape: pixel 0 keeps the screen (1/0), 1 is black (0/0), 2 white (0/1),
  // 3 inverted (1/1); the rest keep the screen.
  CursorShape shape{};
  shape.fill(0xFFFF);
  for (int i = 16; i < 32; ++i) shape[i] = 0;
  // The first 16 words are ANDed with the screen, the last 16 XORed. 0x9FFF clears pixels 1 and 2,
  // 0x3000 inverts pixels 2 and 3; on colour 0x0A pixel 3 becomes 0x0A ^ 0x0F = 0x05.
  shape[0] = 0x9FFF;
  shape[16] = 0x3000;
  SetCursorShape(0, 0, shape);
  for (int x = 0; x < 16; ++x) PutPixel(300 + x, 100, 0x0A);
  SetMousePos(300, 100);
  ShowMouse();
  Page frame = VisualPage();
  DrawCursorOverlay(frame);
  EXPECT_EQ(frame[100 * ScreenWidth + 300], 0x0A);
  EXPECT_EQ(frame[100 * ScreenWidth + 301], 0x00);
  EXPECT_EQ(frame[100 * ScreenWidth + 302], 0x0F);
  EXPECT_EQ(frame[100 * ScreenWidth + 303], 0x05);
  EXPECT_EQ(frame[100 * ScreenWidth + 304], 0x0A);
  EXPECT_EQ(GetPixel(301, 100), 0x0A) << "the page never holds the cursor";
  HideMouse();
  Page hidden = VisualPage();
  DrawCursorOverlay(hidden);
  EXPECT_EQ(hidden[100 * ScreenWidth + 301], 0x0A);
}

TEST_F(MouseTest, HotSpotIsThePointerPosition) {
  OpenGraphicsDevice();
  UseHandCursor();
  SetMousePos(200, 100);
  ShowMouse();
  Page frame = VisualPage();
  DrawCursorOverlay(frame);
  // The hand's row 0 has its white outline at columns 3-6 (cursor mask 1E00), hot spot (5,0).
  for (int col = 0; col < 16; ++col) {
    const bool white = 0x1E00 & (0x8000 >> col);
    // The shape starts at 200 - 5 = 195, which puts the white at x 198 to 201.
    EXPECT_EQ(frame[100 * ScreenWidth + 195 + col], white ? 15 : 0) << col;
  }
}

TEST_F(MouseTest, EachCursorSetterInstallsItsShapeAtItsHotSpot) {
  OpenGraphicsDevice();
  const struct {
    const char* name;
    void (*use)();
    const CursorShape* shape;
    int hotX, hotY;
  } cursors[] = {{"hand", UseHandCursor, &HandCursor, 5, 0},
                 {"move", UseMoveCursor, &MoveCursor, 8, 7},
                 {"smile", UseSmileCursor, &SmileCursor, 7, 7}};
  SetMousePos(200, 100);
  ShowMouse();
  for (const auto& c : cursors) {
    c.use();
    // Compares addresses: the setter has to select the table itself, not an equal copy.
    EXPECT_EQ(CursorMasks, c.shape) << c.name;
    EXPECT_EQ(CursorHotX, c.hotX) << c.name;
    EXPECT_EQ(CursorHotY, c.hotY) << c.name;
    // On black, the overlay shows exactly the cursor mask, placed so that the hot spot is the pointer.
    Page frame{};
    DrawCursorOverlay(frame);
    for (int row = 0; row < 16; ++row)
      for (int col = 0; col < 16; ++col) {
        const bool white = (*c.shape)[16 + row] & (0x8000 >> col);
        // For the smile, hot spot (7, 7), the shape's corner is at (193, 93). The assertion ends
        // the test at the first wrong pixel.
        ASSERT_EQ(frame[(100 - c.hotY + row) * ScreenWidth + 200 - c.hotX + col], white ? 15 : 0)
            << c.name << " at " << col << "," << row;
      }
  }
}

}  // namespace
