#include "host/window/window_events.h"

#include <gtest/gtest.h>

#include "platform/hosting/display.h"
#include "platform/hosting/input.h"
#include "support/test_host.h"

namespace {

TEST(ButtonEventChanges, TheDriverIsToldOfEveryPressAndReleaseInTurn) {
  const struct Case {
    const char* name;
    bool driverHolds;
    bool down;
    // The count comes first, then the button states in the order of delivery, true for down;
    // entries past the count mean nothing.
    ButtonChanges expected;
  } cases[] = {
      {"a press", false, true, {1, {true, false}}},
      {"a release", true, false, {1, {false, false}}},
      {"a press while held: the missed release first", true, true, {2, {false, true}}},
      {"a release while not held: the kept press first", false, false, {2, {true, false}}},
  };
  for (const Case& c : cases) {
    const ButtonChanges changes = ButtonEventChanges(c.driverHolds, c.down);
    EXPECT_EQ(changes.count, c.expected.count) << c.name;
    // Bounded by both counts, so a wrong count is reported above without comparing unused entries.
    for (int i = 0; i < c.expected.count && i < changes.count; ++i)
      EXPECT_EQ(changes.down[i], c.expected.down[i]) << c.name << ", change " << i;
  }
}

// Releases counted by the driver since the last query, by int 33h function 6.
int Releases(int button) {
  Registers r;
  r.ax = 6;
  // BX carries the button in, 0 for left and 1 for right, and its release count out; the query
  // also clears that count.
  r.bx = static_cast<uint16_t>(button);
  Intr(0x33, r);
  return r.bx;
}

using WindowFocusTest = PlatformTest;

// A press the window saw, then the focus goes: the driver gets its release, so that it holds
// no button the player let go of elsewhere.
TEST_F(WindowFocusTest, LosingTheFocusReleasesTheButtonsTheDriverHolds) {
  // Only SDL's event queue is needed, as the screen below is never opened.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  WindowScreen screen(ScreenOptions{});
  WindowEvents events(screen, nullptr);
  const struct Case {
    const char* name;
    int held;  // driver button bits before the focus goes
  } cases[] = {{"left", 1}, {"right", 2}, {"both", 3}, {"none", 0}};
  for (const Case& c : cases) {
    if (c.held & 1) MouseDriverButton(MouseButton::Left, true);
    if (c.held & 2) MouseDriverButton(MouseButton::Right, true);
    // Clears both counts, so the releases read after the focus loss come from it alone.
    Releases(0);
    Releases(1);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&focus), 1) << SDL_GetError();
    events.DeliverPending();
    EXPECT_EQ(MouseDriverState().buttons, 0) << c.name;
    // The state alone would not show how the buttons came up: held 1 must count one left release
    // and no right one.
    EXPECT_EQ(Releases(0), (c.held & 1) ? 1 : 0) << c.name;
    EXPECT_EQ(Releases(1), (c.held & 2) ? 1 : 0) << c.name;
  }
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
