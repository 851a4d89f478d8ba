// Photos reach the real window as a player hands them over: dropped on it through the X
// drag-and-drop protocol at the menu and during PLAY, and named on the command line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/hosting/display.h"
#include "platform/plain/ega_colour.h"
#include "support/host_files.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"
#include "support/virtual_display.h"
#include "support/xdnd_source.h"

#if TESSELIMBRA_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#endif

namespace fs = std::filesystem;

namespace {

#if TESSELIMBRA_X11 && TESSELIMBRA_WINDOW

const fs::path ConvertData = fs::path(TESSELIMBRA_SOURCE_DIR) / "tools/convert/tests/data";
const fs::path Pictures = fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures";

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Where the pointer rests while the screen is compared: over the clock, which is not.
constexpr int RestX = 600, RestY = 10;

// A press and release at a screen pixel, as the headless replay and the window both take it.
struct Click {
  int x = 0, y = 0;
  int after_ms = 0;
};
// PATTERNS with the list's first name and ENTER.
const std::vector<Click> ChooseFirstPicture = {{50, 45, 500}, {280, 131, 300}, {385, 110, 1000}};
// Then BUILD of 25 pieces and PLAY.
const std::vector<Click> BuildAndPlay = {{50, 65, 500}, {280, 145, 300}, {385, 110, 700}, {50, 85, 500}};

// The picture area, where a picture is drawn and a board is played.
bool InPictureArea(int x, int y) { return x >= 128 && x <= 615 && y >= 40 && y <= 329; }

class PhotoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << "no X server can be started here: " << why;
    x = XOpenDisplay(server.Name().c_str());
    if (x == nullptr) GTEST_SKIP() << "no X server can be started here: cannot connect to " << server.Name();
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor)) << "the X server has no XTEST";
    fs::create_directories(photos);
    fs::copy_file(ConvertData / "quadrants.jpg", photos / "holiday.jpg");
    fs::copy_file(ConvertData / "quadrants_progressive.jpg", photos / "beach.jpg");
    WriteHostFile(photos / "notes.txt", "bring the camera\n");
    fs::create_directories(folder);
  }
  void TearDown() override {
    for (const pid_t pid : games) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (x != nullptr) XCloseDisplay(x);
  }

  // The game in a 640 x 350 window playing in the folder, with more words after the options.
  void StartGame(const std::vector<std::string>& words = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(folder.c_str()) != 0) _exit(127);
      if (std::freopen((scratch.Path() / "err.txt").c_str(), "w", stderr) == nullptr ||
          std::freopen("/dev/null", "w", stdout) == nullptr)
        _exit(127);
      ::setenv("DISPLAY", server.Name().c_str(), 1);
      std::vector<std::string> args = {TESSELIMBRA_BINARY, "--dir", folder.string(), "--aspect", "1:1",
                                       "--scale",          "1"};
      args.insert(args.end(), words.begin(), words.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(TESSELIMBRA_BINARY, argv.data());
      _exit(127);
    }
    games.push_back(pid);
  }

  std::string Errors() { return ReadHostFile(scratch.Path() / "err.txt"); }

  std::string Title() {
    char* name = nullptr;
    std::string title;
    if (XFetchName(x, window, &name) && name != nullptr) title = name;
    if (name != nullptr) XFree(name);
    return title;
  }

  // The game's window once it is on the screen and the menu waits, or 0 after 20 s.
  Window GameWindow() {
    for (int i = 0; i < 400; ++i, Pause(50)) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) continue;
      Window found = 0;
      for (unsigned k = 0; k < count && found == 0; ++k) {
        char* name = nullptr;
        XWindowAttributes a{};
        if (XFetchName(x, children[k], &name) && name != nullptr &&
            std::string(name).starts_with("TESSELIMBRA") && XGetWindowAttributes(x, children[k], &a) &&
            a.map_state == IsViewable)
          found = children[k];
        if (name != nullptr) XFree(name);
      }
      if (children != nullptr) XFree(children);
      if (found != 0) {
        Pause(800);
        return found;
      }
    }
    return 0;
  }

  // Waits up to 20 s for a title that the test accepts; the last title seen.
  template <typename Accept>
  std::string WaitForTitle(Accept accept) {
    std::string title;
    for (int i = 0; i < 400; ++i, Pause(50)) {
      title = Title();
      if (accept(title)) break;
    }
    return title;
  }

  void RootPosition(int sx, int sy, int& rx, int& ry) {
    Window child = 0;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), sx, sy, &rx, &ry, &child);
  }

  void MovePointer(int sx, int sy) {
    int rx = 0, ry = 0;
    RootPosition(sx, sy, rx, ry);
    XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
    XSync(x, False);
  }

  // The screen as the window shows it, 0xRRGGBB a pixel.
  std::vector<uint32_t> Screen() {
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(x, window, 0, 0, 640, 350, AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int y = 0; y < 350; ++y)
      for (int px = 0; px < 640; ++px)
        pixels.push_back(static_cast<uint32_t>(XGetPixel(image, px, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }

  // A click, then the wait until the window changed below its clock row and held still for 300 ms.
  void ClickAndSettle(const Click& click) {
    const auto below = [&] {
      std::vector<uint32_t> s = Screen();
      s.erase(s.begin(), s.begin() + std::min<size_t>(s.size(), 30 * 640));
      return s;
    };
    const std::vector<uint32_t> before = below();
    MovePointer(click.x, click.y);
    Pause(30);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XSync(x, False);
    Pause(60);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XSync(x, False);
    Pause(click.after_ms);
    std::vector<uint32_t> last = below();
    bool changed = last != before;
    for (int still = 0, i = 0; still < 6 && i < 300; ++i) {
      Pause(50);
      std::vector<uint32_t> now = below();
      changed = changed || now != before;
      still = changed && now == last ? still + 1 : 0;
      last = std::move(now);
    }
  }

  void Drop(const std::vector<fs::path>& files) {
    std::vector<std::string> names;
    for (const fs::path& f : files) names.push_back(f.string());
    int rx = 0, ry = 0;
    RootPosition(320, 175, rx, ry);
    std::string why;
    ASSERT_TRUE(DropFiles(x, window, rx, ry, names, why)) << why;
  }

  // The headless host's screen after PATTERNS chose the only picture of a folder holding just this one.
  Shot PatternsShot(const fs::path& picture) {
    std::string replay = "wait 800\n";
    for (const Click& c : ChooseFirstPicture)
      replay += "move " + std::to_string(c.x) + " " + std::to_string(c.y) +
                "\nwait 30\ndown\nwait 60\nup\nwait " + std::to_string(c.after_ms) + "\n";
    replay += "move " + std::to_string(RestX) + " " + std::to_string(RestY) + "\nwait 500\nshot end.png\n";
    const fs::path headless = scratch.Path() / "headless";
    fs::create_directories(headless);
    fs::copy_file(picture, headless / picture.filename());
    const fs::path oldCwd = fs::current_path();
    fs::current_path(headless);
    const GameRun run = RunReplay(replay);
    fs::current_path(oldCwd);
    fs::remove_all(headless);
    EXPECT_EQ(run.shots.size(), 1u);
    return run.shots.empty() ? Shot{} : run.shots[0];
  }

  // Every pixel the window shows is the headless shot's, but the date and the clock.
  void ExpectScreenOf(const Shot& shot) {
    MovePointer(RestX, RestY);
    Pause(500);
    const std::vector<uint32_t> shown = Screen();
    ASSERT_EQ(shown.size(), 640u * 350u);
    int differing = 0;
    std::string first;
    for (int y = 0; y < 350; ++y)
      for (int px = 0; px < 640; ++px) {
        if (y < 30 && (px < 110 || px >= 530)) continue;
        const uint32_t expected = EgaCodeToRgb(shot.palette[At(shot, px, y)]);
        const uint32_t got = shown[static_cast<size_t>(y) * 640 + px];
        if (got != expected && differing++ == 0) {
          std::ostringstream where;
          where << "first at (" << px << "," << y << "): window " << std::hex << got << ", headless "
                << expected;
          first = where.str();
        }
      }
    EXPECT_EQ(differing, 0) << first;
  }

  VirtualDisplay server;
  Display* x = nullptr;
  Window window = 0;
  ScratchDirectory scratch{ScratchDirectory::Aside};
  const fs::path photos = scratch.Path() / "photos";
  const fs::path folder = scratch.Path() / "player";
  std::vector<pid_t> games;
};

TEST_F(PhotoWindowTest, APhotoDroppedAtTheMenuIsShownAsPatternsShowsItAndATextFileIsRefused) {
  StartGame();
  window = GameWindow();
  ASSERT_NE(window, 0u) << "the window did not appear: " << Errors();
  // The window's class is the desktop entry's StartupWMClass.
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(x, window, &hint), 0);
  EXPECT_EQ(std::string(hint.res_class), "org.tesselimbra.Tesselimbra");
  XFree(hint.res_name);
  XFree(hint.res_class);

  Drop({photos / "holiday.jpg", photos / "notes.txt"});
  const std::string notice = "TESSELIMBRA - holiday.jpg: HOLIDAY.PCX - notes.txt: not an image";
  EXPECT_EQ(WaitForTitle([&](const std::string& t) { return t == notice; }), notice);
  ASSERT_TRUE(fs::is_regular_file(folder / "HOLIDAY.PCX"));
  EXPECT_FALSE(fs::exists(folder / "NOTES.PCX"));
  const Shot shot = PatternsShot(folder / "HOLIDAY.PCX");
  ExpectScreenOf(shot);
  // After a few seconds the title is the game's own again, as PATTERNS leaves it.
  EXPECT_EQ(WaitForTitle([&](const std::string& t) { return t != notice; }), shot.title);
  EXPECT_EQ(::waitpid(games.back(), nullptr, WNOHANG), 0) << "the game goes on";
}

TEST_F(PhotoWindowTest, APhotoDroppedDuringPlayIsOnlyAdded) {
  fs::copy_file(Pictures / "COFFEE.PCX", folder / "COFFEE.PCX");
  StartGame();
  window = GameWindow();
  ASSERT_NE(window, 0u) << "the window did not appear: " << Errors();
  for (const Click& c : ChooseFirstPicture) ClickAndSettle(c);
  for (const Click& c : BuildAndPlay) ClickAndSettle(c);
  MovePointer(RestX, RestY);
  Pause(300);
  ASSERT_TRUE(Title().find(" moves - ") != std::string::npos) << "PLAY runs: " << Title();
  const std::vector<uint32_t> board = Screen();

  Drop({photos / "beach.jpg"});
  const std::string notice = "TESSELIMBRA - beach.jpg: BEACH.PCX";
  EXPECT_EQ(WaitForTitle([&](const std::string& t) { return t == notice; }), notice);
  EXPECT_TRUE(fs::is_regular_file(folder / "BEACH.PCX"));
  // The board is untouched, during PLAY and after STOP-PLAY at the menu.
  const auto expectBoard = [&](const char* when) {
    const std::vector<uint32_t> now = Screen();
    ASSERT_EQ(now.size(), board.size());
    int differing = 0;
    for (int y = 0; y < 350; ++y)
      for (int px = 0; px < 640; ++px)
        differing += InPictureArea(px, y) &&
                     now[static_cast<size_t>(y) * 640 + px] != board[static_cast<size_t>(y) * 640 + px];
    EXPECT_EQ(differing, 0) << when;
  };
  expectBoard("during PLAY");
  ClickAndSettle({55, 320, 500});
  MovePointer(RestX, RestY);
  Pause(800);
  ASSERT_EQ(Title().find(" moves - "), std::string::npos) << "the menu waits: " << Title();
  expectBoard("at the menu after STOP-PLAY");
}

TEST_F(PhotoWindowTest, APhotoNamedOnTheCommandLineIsShownAtTheFirstMenu) {
  StartGame({(photos / "holiday.jpg").string()});
  window = GameWindow();
  ASSERT_NE(window, 0u) << "the window did not appear: " << Errors();
  const std::string notice = "TESSELIMBRA - holiday.jpg: HOLIDAY.PCX";
  EXPECT_EQ(WaitForTitle([&](const std::string& t) { return t == notice; }), notice);
  ASSERT_TRUE(fs::is_regular_file(folder / "HOLIDAY.PCX"));
  ExpectScreenOf(PatternsShot(folder / "HOLIDAY.PCX"));
}

#else

TEST(PhotoWindowTest, NeedsTheWindowHostAndX11) {
  GTEST_SKIP() << "this build has no window host or no X11 and XTest headers: drops are not tested";
}

#endif

}  // namespace
