// The program in a real window on a virtual X server: EXIT clicked where the window shows it,
// the window manager's close message, the selector's list scrolled by a held button, the first
// window's size on a small and a 3840 x 2160 screen, full screen without a window manager, and the
// square window beside the headless host's shot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/common/replay.h"
#include "keeper/best_wins.h"
#include "platform/hosting/display.h"
#include "puzzle/build.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/slide_solver.h"
#include "support/game_output.h"
#include "support/glyph_check.h"
#include "support/host_files.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"
#include "support/virtual_display.h"

#if TESSELIMBRA_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace fs = std::filesystem;

namespace {

#if TESSELIMBRA_X11 && TESSELIMBRA_WINDOW

const fs::path Pictures = fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures";

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A click as a player makes it: pressed, held, released, then a pause.
struct Click {
  int x = 0, y = 0;
  int after_ms = 0;
};

// PATTERNS with the first picture, BUILD of 25 pieces, NUMBER and VIEW.
const std::vector<Click> Session = {
    {50, 45, 500},   {280, 131, 300}, {385, 110, 1000}, {50, 65, 500},
    {280, 145, 300}, {385, 110, 700}, {50, 165, 500},   {50, 145, 500},
};
// Where the pointer rests for the screenshot: over the clock, which is not compared.
constexpr int RestX = 600, RestY = 10;
constexpr int HoldMs = 60;

class RealWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(why, screenSize)) GTEST_SKIP() << "no X server can be started here: " << why;
    x = XOpenDisplay(server.Name().c_str());
    if (x == nullptr) GTEST_SKIP() << "no X server can be started here: cannot connect to " << server.Name();
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor)) << "the X server has no XTEST";
    fs::copy_file(Pictures / "COFFEE.PCX", dir / "COFFEE.PCX");
  }
  void TearDown() override {
    for (const pid_t pid : games) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (x != nullptr) XCloseDisplay(x);
  }

  pid_t StartGame(const std::vector<std::string>& options) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir.c_str()) != 0) _exit(127);
      if (std::freopen("err.txt", "w", stderr) == nullptr ||
          std::freopen("/dev/null", "w", stdout) == nullptr)
        _exit(127);
      ::setenv("DISPLAY", server.Name().c_str(), 1);
      // The scratch folder is the player's folder, so nothing of the tester's own is read or written.
      std::string dirOption = dir.string();
      std::vector<char*> argv{const_cast<char*>(TESSELIMBRA_BINARY), const_cast<char*>("--dir"),
                              dirOption.data()};
      for (const std::string& o : options) argv.push_back(const_cast<char*>(o.c_str()));
      argv.push_back(nullptr);
      ::execv(TESSELIMBRA_BINARY, argv.data());
      _exit(127);
    }
    games.push_back(pid);
    return pid;
  }

  // The game's window once it is on the screen, or 0 after 20 s.
  Window GameWindow() {
    for (int i = 0; i < 400; ++i, Pause(50)) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) continue;
      Window found = 0;
      for (unsigned k = 0; k < count && found == 0; ++k) {
        char* name = nullptr;
        XWindowAttributes a{};
        if (XFetchName(x, children[k], &name) && name != nullptr && std::string(name) == "TESSELIMBRA" &&
            XGetWindowAttributes(x, children[k], &a) && a.map_state == IsViewable)
          found = children[k];
        if (name != nullptr) XFree(name);
      }
      if (children != nullptr) XFree(children);
      if (found != 0) {
        // Start-up is drawn and the menu waits well within this.
        Pause(800);
        return found;
      }
    }
    return 0;
  }

  // Where screen pixel (sx, sy) shows in the window: the largest rectangle of the shape that
  // fits, centred, each screen pixel taking its share of it.
  static void Mapped(const XWindowAttributes& a, bool square, int sx, int sy, int& wx, int& wy) {
    const double shape = square ? 640.0 / 350.0 : 4.0 / 3.0;
    int w = a.width, h = static_cast<int>(a.width / shape);
    if (h > a.height) {
      h = a.height;
      w = static_cast<int>(a.height * shape);
    }
    wx = (a.width - w) / 2 + static_cast<int>((sx + 0.5) * w / 640.0);
    wy = (a.height - h) / 2 + static_cast<int>((sy + 0.5) * h / 350.0);
  }

  void MovePointer(Window window, bool square, int sx, int sy) {
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(x, window, &a));
    int wx = 0, wy = 0, rx = 0, ry = 0;
    Mapped(a, square, sx, sy, wx, wy);
    Window child = 0;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), wx, wy, &rx, &ry, &child);
    XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
    XSync(x, False);
  }

  // Presses and releases the keys in order, then lets them go in reverse order.
  void TapKeys(std::initializer_list<KeySym> keys) {
    for (const KeySym key : keys) XTestFakeKeyEvent(x, XKeysymToKeycode(x, key), True, CurrentTime);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
      XTestFakeKeyEvent(x, XKeysymToKeycode(x, *key), False, CurrentTime);
    XSync(x, False);
  }

  void ClickAt(Window window, bool square, const Click& click) {
    MovePointer(window, square, click.x, click.y);
    Pause(30);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XSync(x, False);
    Pause(HoldMs);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XSync(x, False);
    Pause(click.after_ms);
  }

  // The window below the title bar, as the X server holds it.
  std::vector<uint32_t> Content(Window window) {
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(x, window, 0, 30, 640, 320, AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int y = 0; y < 320; ++y)
      for (int px = 0; px < 640; ++px) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, px, y)));
    XDestroyImage(image);
    return pixels;
  }

  // A click of the session, then the wait until the game has drawn what it does with it: the
  // window changed and then held still for 300 ms (at most 15 s, on a busy machine).
  void SessionClick(Window window, const Click& click) {
    const std::vector<uint32_t> before = Content(window);
    ClickAt(window, true, click);
    std::vector<uint32_t> last = Content(window);
    bool changed = last != before;
    for (int still = 0, i = 0; still < 6 && i < 300; ++i) {
      Pause(50);
      std::vector<uint32_t> now = Content(window);
      changed = changed || now != before;
      still = changed && now == last ? still + 1 : 0;
      last = std::move(now);
    }
  }

  // Exit code of a game that should end within 20 s; -1 when it was killed or hung.
  int WaitForExit(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 400; ++i, Pause(50))
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(games, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    return -1;
  }

  std::string screenSize = "1280x1024";  // the virtual screen's, WIDTHxHEIGHT
  VirtualDisplay server;
  Display* x = nullptr;
  ScratchDirectory scratch{ScratchDirectory::Aside};
  const fs::path dir = scratch.Path();
  std::vector<pid_t> games;
};

TEST_F(RealWindowTest, ExitClickedWhereTheWindowShowsItEndsTheGame) {
  const struct Case {
    const char* name;
    std::vector<std::string> options;
    bool square;
    int resizeWidth, resizeHeight;  // 0: the first size
  } cases[] = {
      {"4:3 at its first size", {"--aspect", "4:3", "--scale", "2"}, false, 0, 0},
      {"4:3 widened, with bars left and right", {"--aspect", "4:3"}, false, 1100, 500},
      {"1:1 at its first size", {"--aspect", "1:1", "--scale", "1"}, true, 0, 0},
      {"1:1 made tall, with bars above and below", {"--aspect", "1:1"}, true, 700, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t game = StartGame(c.options);
    const Window window = GameWindow();
    ASSERT_NE(window, 0u) << "the window did not appear: " << ReadHostFile(dir / "err.txt");
    if (c.resizeWidth != 0) {
      XResizeWindow(x, window, static_cast<unsigned>(c.resizeWidth), static_cast<unsigned>(c.resizeHeight));
      XSync(x, False);
      Pause(800);
      XWindowAttributes a{};
      XGetWindowAttributes(x, window, &a);
      ASSERT_EQ(a.width, c.resizeWidth);
    }
    // STOP-PLAY and the gap below NUMBER first: neither ends the game.
    ClickAt(window, c.square, {55, 320, 300});
    ClickAt(window, c.square, {55, 185, 300});
    ASSERT_EQ(::waitpid(game, nullptr, WNOHANG), 0) << "the game ended on a click beside EXIT";
    ClickAt(window, c.square, {55, 205, 0});
    EXPECT_EQ(WaitForExit(game), 0);
    EXPECT_EQ(GameMessages(ReadHostFile(dir / "err.txt")), "");
  }
}

TEST_F(RealWindowTest, TheRecordingHoldsTheKeysAndClicksOfTheWindow) {
  const pid_t game = StartGame({"--aspect", "1:1", "--scale", "1", "--record", "rec.rep"});
  const Window window = GameWindow();
  ASSERT_NE(window, 0u) << "the window did not appear: " << ReadHostFile(dir / "err.txt");
  // A key the menu ignores, typed with the pointer over the window, then EXIT.
  MovePointer(window, true, 300, 200);
  TapKeys({XK_a});
  Pause(200);
  ClickAt(window, true, {55, 205, 0});
  ASSERT_EQ(WaitForExit(game), 0);

  Replay replay;
  std::string error;
  ASSERT_TRUE(ParseReplay(ReadHostFile(dir / "rec.rep"), replay, error)) << error;
  bool typed = false;
  int pressX = -1, pressY = -1, presses = 0, releases = 0;
  int lastX = -1, lastY = -1;
  for (const ReplayEvent& e : replay.events) {
    switch (e.kind) {
      case ReplayKind::Move:
        lastX = e.x;
        lastY = static_cast<int>(e.value);
        break;
      case ReplayKind::Key: typed = typed || e.x == 'a'; break;
      case ReplayKind::Type: typed = typed || replay.Text(e).find('a') != std::string_view::npos; break;
      case ReplayKind::Down:
        ++presses;
        pressX = lastX;
        pressY = lastY;
        break;
      case ReplayKind::Up: ++releases; break;
      default: break;
    }
  }
  EXPECT_TRUE(typed) << "the key is in the recording";
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 1);
  // Pressed on EXIT's button, in the screen's own pixels.
  EXPECT_TRUE(pressX > 9 && pressX < 101 && pressY > 194 && pressY < 216) << pressX << "," << pressY;
}

TEST_F(RealWindowTest, TheCloseMessageEndsTheGameAsExitDoes) {
  const pid_t game = StartGame({"--aspect", "1:1", "--scale", "1"});
  const Window window = GameWindow();
  ASSERT_NE(window, 0u) << "the window did not appear: " << ReadHostFile(dir / "err.txt");
  // What a window manager sends when the player closes the window.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  ASSERT_NE(XSendEvent(x, window, False, NoEventMask, &close), 0);
  XSync(x, False);
  EXPECT_EQ(WaitForExit(game), 0);
  EXPECT_EQ(GameMessages(ReadHostFile(dir / "err.txt")), "");
}

// SIGTERM, SIGINT and SIGHUP end the game as EXIT does while the file selector is open and
// while PLAY runs: exit code 0 and nothing on standard error.
TEST_F(RealWindowTest, StopSignalsEndTheGameInTheSelectorAndInPlay) {
  const std::vector<Click> toSelector = {{50, 45, 300}};
  std::vector<Click> toPlay(Session.begin(), Session.begin() + 6);
  toPlay.push_back({50, 85, 300});
  for (const auto& [place, clicks] : {std::pair{"the selector", toSelector}, std::pair{"PLAY", toPlay}})
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(place) + ", signal " + std::to_string(signal));
      const pid_t game = StartGame({"--aspect", "1:1", "--scale", "1"});
      const Window window = GameWindow();
      ASSERT_NE(window, 0u) << "the window did not appear: " << ReadHostFile(dir / "err.txt");
      for (const Click& c : clicks) SessionClick(window, c);
      ASSERT_EQ(::waitpid(game, nullptr, WNOHANG), 0) << "the game ended before the signal";
      ::kill(game, signal);
      EXPECT_EQ(WaitForExit(game), 0);
      EXPECT_EQ(GameMessages(ReadHostFile(dir / "err.txt")), "");
    }
}

// Every way the player can end the game from the window while BUILD's selector is open takes
// the two option files with it, as BUILD's own end does.
TEST_F(RealWindowTest, EveryWayOutOfBuildsSelectorErasesTheOptionFiles) {
  enum class How { Close, CtrlQ, Signal };
  const struct Way {
    const char* name;
    How how;
    int signal;
  } ways[] = {
      {"the close message", How::Close, 0}, {"Ctrl+Q", How::CtrlQ, 0},
      {"SIGTERM", How::Signal, SIGTERM},    {"SIGINT", How::Signal, SIGINT},
      {"SIGHUP", How::Signal, SIGHUP},      {"SIGQUIT", How::Signal, SIGQUIT},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const pid_t game = StartGame({"--aspect", "1:1", "--scale", "1"});
    const Window window = GameWindow();
    ASSERT_NE(window, 0u) << "the window did not appear: " << ReadHostFile(dir / "err.txt");
    SessionClick(window, {50, 65, 300});
    ASSERT_TRUE(fs::exists(dir / "25PIECE.TIL") && fs::exists(dir / "100PIECE.TIL"))
        << "BUILD's selector is open";
    switch (way.how) {
      case How::Close: {
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, window, False, NoEventMask, &close);
        XSync(x, False);
        break;
      }
      case How::CtrlQ: {
        TapKeys({XK_Control_L, XK_q});
        break;
      }
      case How::Signal: ::kill(game, way.signal); break;
    }
    EXPECT_NE(WaitForExit(game), -1) << "the game ended";
    EXPECT_FALSE(fs::exists(dir / "25PIECE.TIL"));
    EXPECT_FALSE(fs::exists(dir / "100PIECE.TIL"));
  }
}

// The selector of PATTERNS at (30, 5) over 98 names: its list's first row, UP and DOWN.
constexpr int ListNames = 98;
constexpr int LastTop = ListNames - 9;
const Click UpButton = {385, 160, 0}, DownButton = {385, 200, 0};

std::string ListName(int index) {
  char name[8];
  std::snprintf(name, sizeof name, "NAME%02d", index);
  return name;
}

// Held on UP or DOWN, the list moves one entry a step and the window shows each step at the next
// frame, so a second's hold moves it well over 30 entries and a quarter of a second's far fewer.
TEST_F(RealWindowTest, AHeldScrollButtonMovesTheListEveryFrame) {
  fs::remove(dir / "COFFEE.PCX");
  for (int i = 1; i <= ListNames; ++i) std::ofstream(dir / (ListName(i) + ".PCX")) << "x";
  StartGame({"--aspect", "1:1", "--scale", "1"});
  const Window window = GameWindow();
  ASSERT_NE(window, 0u) << "the window did not appear: " << ReadHostFile(dir / "err.txt");
  // The index of the name on the list's first row, text cell (33, 10); 0 when none is shown.
  const auto topShown = [&]() {
    Page page{};
    XImage* image = XGetImage(x, window, 0, 0, 640, 350, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    for (int y = 0; y < 350; ++y)
      for (int px = 0; px < 640; ++px) {
        const unsigned long rgb = XGetPixel(image, px, y) & 0xFFFFFF;
        page[y * ScreenWidth + px] = rgb == 0xFFFFFF ? 15 : rgb == 0 ? 0 : 7;
      }
    XDestroyImage(image);
    for (int i = 1; i <= ListNames; ++i)
      if (ShowsText(page, 33, 10, ListName(i), 15)) return i;
    return 0;
  };
  // Presses on the button, holds it, releases, and gives the window time to show the end.
  const auto hold = [&](const Click& button, int hold_ms) {
    MovePointer(window, true, button.x, button.y);
    Pause(100);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XSync(x, False);
    Pause(hold_ms);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XSync(x, False);
    Pause(300);
    return topShown();
  };
  SessionClick(window, {50, 45, 300});
  ASSERT_EQ(topShown(), 1) << "the selector shows the list from its first name";

  EXPECT_GE(hold(UpButton, 1000) - 1, 30) << "UP held for a second";
  int top = 0;
  for (int i = 0; i < 20 && (top = hold(UpButton, 500)) != LastTop; ++i) {
  }
  ASSERT_EQ(top, LastTop) << "UP reaches the last page";
  EXPECT_GE(LastTop - hold(DownButton, 1000), 30) << "DOWN held for a second";
  for (int i = 0; i < 20 && (top = hold(DownButton, 500)) != 1; ++i) {
  }
  ASSERT_EQ(top, 1) << "DOWN goes back to the first name";

  const int afterQuarter = hold(UpButton, 250);
  EXPECT_GT(afterQuarter, 1) << "UP held for a quarter of a second scrolls";
  EXPECT_LT(afterQuarter, LastTop) << "and does not reach the last page";
  for (int i = 0; i < 20 && (top = hold(UpButton, 500)) != LastTop; ++i) {
  }
  ASSERT_EQ(top, LastTop);
  const int downQuarter = hold(DownButton, 250);
  EXPECT_LT(downQuarter, LastTop) << "DOWN held for a quarter of a second scrolls";
  EXPECT_GT(downQuarter, 1) << "and does not reach the first page";
}

// A scale too large for the display gives the largest window that fits inside it, and says so.
TEST_F(RealWindowTest, AWindowTooLargeForTheDisplayIsMadeToFitInsideIt) {
  StartGame({"--scale", "16"});
  const Window window = GameWindow();
  ASSERT_NE(window, 0u) << "the window did not appear: " << ReadHostFile(dir / "err.txt");
  XWindowAttributes a{}, root{};
  ASSERT_TRUE(XGetWindowAttributes(x, window, &a));
  ASSERT_TRUE(XGetWindowAttributes(x, DefaultRootWindow(x), &root));
  int left = 0, top = 0;
  Window child = 0;
  XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
  EXPECT_GE(left, 0);
  EXPECT_GE(top, 0);
  EXPECT_LE(left + a.width, root.width);
  EXPECT_LE(top + a.height, root.height);
  // Scale 2 of the 4:3 shape is the largest that fits 1280 x 1024.
  EXPECT_EQ(a.height, 700);
  EXPECT_NE(ReadHostFile(dir / "err.txt").find("a window of scale 16 does not fit the display"),
            std::string::npos)
      << ReadHostFile(dir / "err.txt");
}

// A 3840 x 2160 screen, as a 4K monitor gives it.
class LargeScreenWindowTest : public RealWindowTest {
 protected:
  LargeScreenWindowTest() { screenSize = "3840x2160"; }
};

// Without --scale the first window is the largest whole scale that leaves a twentieth of the
// screen free each way (192 columns, 108 rows): scale 5, 1750 rows, where 6 would leave 60; a
// scale asked for that fits is kept.
TEST_F(LargeScreenWindowTest, TheFirstWindowFollowsTheScreensSize) {
  const struct Case {
    const char* name;
    std::vector<std::string> options;
    int width, height;
  } cases[] = {
      {"4:3, chosen", {}, 2333, 1750},
      {"1:1, chosen", {"--aspect", "1:1"}, 3200, 1750},
      {"--scale 6, which fits", {"--scale", "6"}, 2800, 2100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t game = StartGame(c.options);
    const Window window = GameWindow();
    ASSERT_NE(window, 0u) << "the window did not appear: " << ReadHostFile(dir / "err.txt");
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(x, window, &a));
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.height, c.height);
    ::kill(game, SIGTERM);
    EXPECT_EQ(WaitForExit(game), 0);
    EXPECT_EQ(GameMessages(ReadHostFile(dir / "err.txt")), "");
  }
}

// Without a window manager nobody grants full screen: F11 and Alt+Enter, pressed again and
// again, leave the window as it is without a word, and a click still acts where the window shows
// the button.
TEST_F(RealWindowTest, FullScreenNotGrantedLeavesTheWindowAsItIsInSilence) {
  const pid_t game = StartGame({"--aspect", "1:1", "--scale", "1"});
  const Window window = GameWindow();
  ASSERT_NE(window, 0u) << "the window did not appear: " << ReadHostFile(dir / "err.txt");
  MovePointer(window, true, 300, 200);
  for (int i = 0; i < 3; ++i) {
    TapKeys({XK_F11});
    Pause(200);
    TapKeys({XK_Alt_L, XK_Return});
    Pause(200);
  }
  Pause(600);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(x, window, &a));
  EXPECT_EQ(a.width, 640);
  EXPECT_EQ(a.height, 350);
  ClickAt(window, true, {55, 205, 0});
  EXPECT_EQ(WaitForExit(game), 0) << "EXIT clicked where the window shows it";
  EXPECT_EQ(GameMessages(ReadHostFile(dir / "err.txt")), "");
}

TEST_F(RealWindowTest, TheSquareWindowShowsWhatTheHeadlessHostShows) {
  // The same clicks with the same pauses, headless in a folder of its own.
  std::string replay = "wait 800\n";
  for (const Click& c : Session)
    replay += "move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\nwait 30\ndown\nwait " +
              std::to_string(HoldMs) + "\nup\nwait " + std::to_string(c.after_ms) + "\n";
  replay += "move " + std::to_string(RestX) + " " + std::to_string(RestY) + "\nwait 500\nshot end.png\n";
  const fs::path headlessDir = dir / "headless";
  fs::create_directories(headlessDir);
  fs::copy_file(Pictures / "COFFEE.PCX", headlessDir / "COFFEE.PCX");
  const fs::path oldCwd = fs::current_path();
  fs::current_path(headlessDir);
  const GameRun run = RunReplay(replay);
  fs::current_path(oldCwd);
  ASSERT_EQ(run.shots.size(), 1u);
  const Shot& shot = run.shots[0];

  StartGame({"--aspect", "1:1", "--scale", "1"});
  const Window window = GameWindow();
  ASSERT_NE(window, 0u) << "the window did not appear: " << ReadHostFile(dir / "err.txt");
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(x, window, &a));
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(a.height, 350);
  for (const Click& c : Session) SessionClick(window, c);
  MovePointer(window, true, RestX, RestY);
  Pause(800);
  XImage* image = XGetImage(x, window, 0, 0, 640, 350, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  // Every pixel but the date and the clock, whose times differ between the two runs.
  int differing = 0;
  std::string first;
  for (int y = 0; y < 350; ++y)
    for (int px = 0; px < 640; ++px) {
      if (y < 30 && (px < 110 || px >= 530)) continue;
      const uint32_t expected = EgaCodeToRgb(shot.palette[At(shot, px, y)]);
      const uint32_t shown = static_cast<uint32_t>(XGetPixel(image, px, y)) & 0xFFFFFF;
      if (shown != expected && differing++ == 0) {
        std::ostringstream where;
        where << "first at (" << px << "," << y << "): window " << std::hex << shown << ", headless "
              << expected;
        first = where.str();
      }
    }
  XDestroyImage(image);
  EXPECT_EQ(differing, 0) << first;
  // The session got as far as a numbered board beside the thumbnail.
  int thumbnailPixels = 0, whiteInLabels = 0;
  for (int y = 236; y <= 294; ++y)
    for (int px = 14; px <= 96; ++px) thumbnailPixels += At(shot, px, y) != 0;
  for (int y = 35; y <= 335; ++y)
    for (int px = 125; px <= 625; ++px) whiteInLabels += At(shot, px, y) == 15;
  EXPECT_GT(thumbnailPixels, 1000) << "VIEW drew no thumbnail";
  EXPECT_GT(whiteInLabels, 24 * 20) << "no board with its labels";
}

TEST_F(RealWindowTest, AWholeGameByKeysAloneFromPatternsToTheWin) {
  // The board that BUILD cuts first from COFFEE, headless in a folder of its own.
  const fs::path headlessDir = dir / "headless";
  fs::create_directories(headlessDir);
  fs::copy_file(Pictures / "COFFEE.PCX", headlessDir / "COFFEE.PCX");
  const fs::path oldCwd = fs::current_path();
  fs::current_path(headlessDir);
  const auto press = [](int dx, int dy) {
    return "move " + std::to_string(240 + dx) + " " + std::to_string(70 + dy) +
           "\ndown\nwait 80\nup\nwait 80\n";
  };
  RunReplay("wait 200\nclick 50 40\nwait 200\n" + press(40, 62) + press(145, 41) +
            "wait 300\nclick 50 60\nwait 200\n" + press(40, 76) + press(145, 41) + "wait 200\n");
  fs::current_path(oldCwd);
  ASSERT_TRUE(Built25);
  std::vector<int16_t> board = ReadingOrder(Kind25());
  const std::vector<int> solution = SolveBySliding(5, board);
  ASSERT_GT(solution.size(), 10u);

  const pid_t game = StartGame({"--aspect", "1:1", "--scale", "1"});
  const Window window = GameWindow();
  ASSERT_NE(window, 0u) << "the window did not appear: " << ReadHostFile(dir / "err.txt");
  // Over the title bar, on no button: the window has the keyboard, and the mouse does no more.
  MovePointer(window, true, 300, 10);
  Pause(200);
  const auto keys = [&](std::initializer_list<KeySym> each, int after_ms = 80) {
    for (const KeySym key : each) {
      TapKeys({key});
      Pause(after_ms);
    }
  };
  // PATTERNS: Tab to it, Enter; in the selector the name box, COFFEE, Space, ENTER.
  keys({XK_Tab, XK_Return}, 400);
  keys({XK_Down, XK_Down, XK_space, XK_Tab, XK_Return}, 150);
  Pause(800);
  // BUILD of 25 pieces: the second name of the list.
  keys({XK_Up, XK_Down, XK_Down, XK_Return}, 400);
  keys({XK_Tab, XK_Tab, XK_Tab, XK_Return, XK_Tab, XK_Return}, 150);
  Pause(800);
  keys({XK_Tab, XK_Tab, XK_Tab, XK_Return}, 150);
  Pause(500);
  // The first move, taken back with Ctrl+Z and made again with Ctrl+Y, then the rest.
  for (size_t i = 0; i < solution.size(); ++i) {
    const int hole = static_cast<int>(std::find(board.begin(), board.end(), 1) - board.begin());
    const int d = solution[i] - hole;
    const KeySym arrow = d == 1 ? XK_Left : d == -1 ? XK_Right : d > 0 ? XK_Up : XK_Down;
    TapKeys({arrow});
    board = AfterClicks(5, board, {solution[i]});
    Pause(20);
    if (i == 0) {
      TapKeys({XK_Control_L, XK_z});
      Pause(100);
      TapKeys({XK_Control_L, XK_y});
      Pause(100);
    }
  }
  const std::string won = "TESSELIMBRA - solved in " + std::to_string(solution.size() + 2) + " moves - ";
  std::string title;
  for (int i = 0; i < 200 && !title.starts_with(won); ++i, Pause(50)) {
    char* name = nullptr;
    if (XFetchName(x, window, &name) && name != nullptr) title = name;
    if (name != nullptr) XFree(name);
  }
  EXPECT_TRUE(title.starts_with(won) && title.ends_with(" - a first best")) << title;
  const std::string record = "COFFEE 25 " + std::to_string(solution.size() + 2) + " ";
  EXPECT_EQ(ReadHostFile(dir / BestWinsFile).substr(0, record.size()), record);
  Pause(2500);
  TapKeys({XK_Control_L, XK_q});
  EXPECT_EQ(WaitForExit(game), 0);
  EXPECT_EQ(GameMessages(ReadHostFile(dir / "err.txt")), "");
}

// Every way out of a window keeps the game in progress in the saved game's layout beside it
// (SAVE's file of the same moment holds the same bytes), --fresh starts without it and leaves it
// kept, and the next start brings it back, as SAVE then shows.
enum class How { Exit, Close, CtrlQ, Signal, LaterKill };
struct WayOut {
  const char* id;
  const char* name;
  How how;
  int signal;
};
void PrintTo(const WayOut& way, std::ostream* os) { *os << way.name; }
class WindowWayOutTest : public RealWindowTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WindowWayOutTest, KeepsTheGameForTheNextStart) {
  const WayOut& way = GetParam();
  const Click save{50, 125, 500}, exitClick{50, 205, 300};
  {
    SCOPED_TRACE(way.name);
    for (const char* name : {"LASTGAME.MOS", "LASTGAME.PAL", "RESUME.MOS", "RESUME.PAL"})
      fs::remove(dir / name);
    const pid_t game = StartGame({"--aspect", "1:1", "--scale", "1"});
    const Window window = GameWindow();
    ASSERT_NE(window, 0u) << "the window did not appear: " << ReadHostFile(dir / "err.txt");
    // PATTERNS, BUILD of the 25-piece board, VIEW, SAVE.
    for (size_t i = 0; i < 6; ++i) SessionClick(window, Session[i]);
    SessionClick(window, Session[7]);
    SessionClick(window, save);
    switch (way.how) {
      case How::Exit: ClickAt(window, true, exitClick); break;
      case How::Close: {
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, window, False, NoEventMask, &close);
        XSync(x, False);
        break;
      }
      case How::CtrlQ: TapKeys({XK_Control_L, XK_q}); break;
      case How::Signal: ::kill(game, way.signal); break;
      case How::LaterKill:
        Pause(11000);
        ::kill(game, way.signal);
        break;
    }
    ASSERT_EQ(WaitForExit(game), way.how == How::LaterKill ? -1 : 0);
    const std::string saved = ReadHostFile(dir / "LASTGAME.MOS"),
                      savedColours = ReadHostFile(dir / "LASTGAME.PAL");
    ASSERT_EQ(saved.size(), 155776u);
    EXPECT_TRUE(ReadHostFile(dir / "RESUME.MOS") == saved);
    const std::string kept = ReadHostFile(dir / "RESUME.PAL");
    EXPECT_EQ(kept.substr(0, 15), savedColours) << "the same colours, tied to the same bytes";
    // The thumbnail shown by VIEW, which came after the board's first write, is kept too.
    EXPECT_NE(kept.find(" 0 1 COFFEE\r\n", 15), std::string::npos) << kept.substr(15);
    if (way.how != How::Exit) return;

    // A fresh start shows no board and leaves the kept game where it is.
    fs::remove(dir / "LASTGAME.MOS");
    fs::remove(dir / "LASTGAME.PAL");
    const pid_t fresh = StartGame({"--aspect", "1:1", "--scale", "1", "--fresh"});
    const Window freshWindow = GameWindow();
    ASSERT_NE(freshWindow, 0u);
    SessionClick(freshWindow, save);
    ClickAt(freshWindow, true, exitClick);
    ASSERT_EQ(WaitForExit(fresh), 0);
    EXPECT_FALSE(fs::exists(dir / "LASTGAME.MOS")) << "SAVE found no board";
    EXPECT_TRUE(ReadHostFile(dir / "RESUME.MOS") == saved);
    EXPECT_EQ(ReadHostFile(dir / "RESUME.PAL"), kept);

    // The next start brings it back: SAVE writes it again.
    const pid_t next = StartGame({"--aspect", "1:1", "--scale", "1"});
    const Window nextWindow = GameWindow();
    ASSERT_NE(nextWindow, 0u);
    SessionClick(nextWindow, save);
    ClickAt(nextWindow, true, exitClick);
    ASSERT_EQ(WaitForExit(next), 0);
    EXPECT_TRUE(ReadHostFile(dir / "LASTGAME.MOS") == saved);
    EXPECT_EQ(ReadHostFile(dir / "LASTGAME.PAL"), savedColours);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, WindowWayOutTest,
    ::testing::Values(
        WayOut{"SigkillLater", "SIGKILL 11 s after the last change", How::LaterKill, SIGKILL},
        WayOut{"Exit", "EXIT", How::Exit, 0}, WayOut{"CloseMessage", "the close message", How::Close, 0},
        WayOut{"CtrlQ", "Ctrl+Q", How::CtrlQ, 0}, WayOut{"Sigterm", "SIGTERM", How::Signal, SIGTERM},
        WayOut{"Sigint", "SIGINT", How::Signal, SIGINT}, WayOut{"Sighup", "SIGHUP", How::Signal, SIGHUP},
        WayOut{"Sigquit", "SIGQUIT", How::Signal, SIGQUIT}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.id); });

#else

TEST(RealWindowTest, NeedsTheWindowHostAndX11) {
  GTEST_SKIP() << "this build has no window host or no X11 and XTest headers: the real window is not tested";
}

#endif

}  // namespace
