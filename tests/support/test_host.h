#pragma once
// Hosts and helpers for tests: a quiet host that watches the screen for platform units, and
// whole game runs from replay text.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/replay.h"
#include "host/headless/headless_host.h"
#include "host/quiet/quiet_host.h"
#include "main/main_program.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/graph.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"
#include "platform/hosting/standard_streams.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/program.h"
#include "platform/testing/platform_state.h"

// The quiet host that also keeps what the player saw when each delay began.
class WatchingHost : public QuietHost {
 public:
  void Delay(int delay_ms) override {
    visualAtDelay.push_back(VisualPage());
    cursorShownAtDelay.push_back(MouseDriverState().cursorShown);
    QuietHost::Delay(delay_ms);
  }

  std::vector<Page> visualAtDelay;  // what the player saw when each delay began
  std::vector<bool> cursorShownAtDelay;
};

// Platform services reset, a watching quiet host installed and graphics open on page 0.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatform();
    SetStandardStreams(&out, &err);
    InstallHost(&host);
  }
  void TearDown() override {
    CloseGraph();
    InstallHost(nullptr);
    SetStandardStreams(nullptr, nullptr);
  }
  void OpenGraphicsDevice() {
    ASSERT_GE(RegisterBGIdriver(EgaVgaDriverImage), 0);
    int driver = EgaDriver, mode = EgaHighMode;
    InitGraph(driver, mode, "");
    ASSERT_TRUE(GraphicsOpen());
  }
  uint8_t Pixel(int x, int y) const { return ActivePageData()[y * ScreenWidth + x]; }

  WatchingHost host;
  std::ostringstream out, err;
};

// Game units: every game global and the platform back to start-up, then as PlatformTest.
class GameTest : public PlatformTest {
 protected:
  void SetUp() override {
    ResetGameState();
    PlatformTest::SetUp();
  }
};

// A shot kept in memory.
struct Shot {
  std::string file;
  int64_t time_ms = 0;
  Page pixels{};
  std::array<uint8_t, 16> palette{};
  std::string title;  // the window's title at that moment
};

// Shot sinks for tests: keep every shot in memory, or take them and keep nothing.
ShotSink KeepShotsIn(std::vector<Shot>& shots);
bool DropShot(const ShotPicture& shot, std::string& error);

struct GameRun {
  int exitCode = -1;
  std::vector<Shot> shots;
  std::string out;
  std::string err;
  int closeGraphCalls = 0;  // CloseGraph calls the game made
  int64_t endTime_ms = 0;

  // The shot with this file name; fails the test when there is none.
  const Shot& ShotNamed(const std::string& file) const;
};

// Runs the whole game headless on the replay text (shots kept in memory, no files).
GameRun RunReplay(const std::string& replayText, const std::string& refuseDisplay = "");

// Inside a DOS program: start-up as the program makes it up to the face, without the date and
// time panels or the splash: the mouse checked, graphics open in the game's palette, the face
// with its buttons and the menu's labels.
void DrawStartUpScreen();
// Inside a DOS program: the hand cursor shown, then waits for a left release as the menu loop does.
void AwaitLeftRelease();

// Colour number of a pixel in a shot.
inline uint8_t At(const Shot& shot, int x, int y) { return shot.pixels[y * ScreenWidth + x]; }
