// The X error handler of the window: the answer to a wakeup message sent to a window that is
// already gone never ends the program, neither while the window is up nor once SDL has put its
// X11 driver away (when SDL reads that answer); every other X error still ends it as Xlib does.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/window/window_screen.h"
#include "support/virtual_display.h"

#if TESSELIMBRA_X11 && TESSELIMBRA_WINDOW
#include <X11/Xlib.h>
#endif

namespace {

#if TESSELIMBRA_X11 && TESSELIMBRA_WINDOW

enum class Request { SendEvent, MapWindow };

// Makes the request to a window that is gone, on a connection of its own, and waits for the
// server's answer, which goes to the process's X error handler.
void AskForMissingWindow(const std::string& display, Request request) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) _exit(3);
  const Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(x, gone);
  if (request == Request::SendEvent) {
    XEvent wakeup{};
    wakeup.xclient.type = ClientMessage;
    wakeup.xclient.window = gone;
    wakeup.xclient.format = 8;
    XSendEvent(x, gone, False, NoEventMask, &wakeup);
  } else {
    XMapWindow(x, gone);
  }
  XSync(x, False);
  XCloseDisplay(x);
}

// Names the parent's X server to the child of a death test, which runs this test again from the start.
constexpr const char* SharedDisplay = "TESSELIMBRA_TEST_SHARED_DISPLAY";

class X11ErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The child of each death test is the test program started again, alone: it uses the
    // parent's server and makes none of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* shared = std::getenv(SharedDisplay)) {
      display = shared;
      return;
    }
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << "no X server can be started here: " << why;
    display = server.Name();
    ::setenv(SharedDisplay, display.c_str(), 1);
  }
  void TearDown() override {
    if (!server.Name().empty()) ::unsetenv(SharedDisplay);
  }
  VirtualDisplay server;
  std::string display;
};

TEST_F(X11ErrorsTest, ALateWakeupsAnswerIsIgnoredWhileTheWindowIsUpAndAfterSdlStops) {
  EXPECT_EXIT(
      {
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        {
          WindowScreen screen({1, true, false});
          std::string reason;
          if (!screen.Open(reason)) _exit(4);
          AskForMissingWindow(display, Request::SendEvent);
        }
        AskForMissingWindow(display, Request::SendEvent);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(X11ErrorsTest, AnyOtherErrorStillEndsTheProgram) {
  EXPECT_EXIT(
      {
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        WindowScreen screen({1, true, false});
        std::string reason;
        if (!screen.Open(reason)) _exit(4);
        AskForMissingWindow(display, Request::MapWindow);
        _exit(0);
      },
      [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 4; },
      "BadWindow");
}

#else

TEST(X11ErrorsTest, NeedsXlib) {
  GTEST_SKIP() << "this build has no Xlib: the X error handler is not tested";
}

#endif

}  // namespace
