// The game as a desktop program in a real window on a virtual X server: the player's folder
// made at the first start, the title during PLAY, F12 and Shift+F12 screenshots against the
// headless picture of the same moment, F12 in a window of square pixels, Ctrl+Q, and a photo the
// player converted in PATTERNS of the play command's game. Built only with the window host.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "files/selector_support.h"
#include "host/window/window_host.h"
#include "platform/hosting/display.h"
#include "support/glyph_check.h"
#include "support/host_files.h"
#include "support/png_files.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"
#include "support/virtual_display.h"

namespace fs = std::filesystem;

namespace {

std::string Output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  pclose(pipe);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

// Whether a screen pixel lies in the date or the time panel, which show the real clock in the
// window and the replay's in the headless run.
bool OnClockPanels(int x, int y) { return y < 25 && (x < 110 || x >= 530); }

class WindowDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool"})
      if (!OnPath(tool)) GTEST_SKIP() << "needs " << tool;
    std::string why;
    ASSERT_TRUE(server.Start(why)) << why;
  }
  void TearDown() override {
    if (game > 0) {
      ::kill(game, SIGKILL);
      ::waitpid(game, nullptr, 0);
    }
  }
  std::string X(const std::string& args) {
    return Output("DISPLAY=" + server.Name() + " xdotool " + args + " 2>/dev/null");
  }
  // Polls up to 20 s until the condition holds.
  static bool Within20s(const std::function<bool()>& condition) {
    for (int i = 0; i < 400; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string Title() { return X("getwindowname " + window); }
  // Starts the game with these options in the scratch folder, its player's folder under it, and
  // waits for its window.
  void StartGame(const std::vector<std::string>& options) {
    game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
      if (::chdir(dir.c_str()) != 0) _exit(127);
      std::freopen("err.txt", "w", stderr);
      std::freopen("/dev/null", "w", stdout);
      ::setenv("DISPLAY", server.Name().c_str(), 1);
      ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(TESSELIMBRA_BINARY)};
      for (const std::string& option : options) argv.push_back(const_cast<char*>(option.c_str()));
      argv.push_back(nullptr);
      execv(TESSELIMBRA_BINARY, argv.data());
      _exit(127);
    }
    AwaitWindow();
  }
  void AwaitWindow() {
    ASSERT_TRUE(Within20s([&] {
      window = X("search --name '^TESSELIMBRA$'");
      return !window.empty() && window.find('\n') == std::string::npos;
    })) << "no game window: "
        << ReadHostFile(dir / "err.txt");
  }
  // The screenshots in a folder, by name.
  static std::vector<fs::path> ShotFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().starts_with("tesselimbra-")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }
  // Ctrl+Q, and the game's exit code, or -1 when it did not end.
  int QuitWithCtrlQ() {
    X("key --window " + window + " ctrl+q");
    int status = -1;
    if (!Within20s([&] { return ::waitpid(game, &status, WNOHANG) == game; })) return -1;
    game = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A press held as a player holds it, at a screen pixel of the 640 x 350 screen shown at scale 1
  // in the 4:3 shape: 467 x 350 window pixels.
  void Press(int x, int y) {
    X("mousemove --window " + window + " " + std::to_string((2 * x + 1) * 467 / 1280) + " " +
      std::to_string(y));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    X("mousedown 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    X("mouseup 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  ScratchDirectory scratch{ScratchDirectory::Aside};
  const fs::path dir = scratch.Path();
  std::string window;
  VirtualDisplay server;
  pid_t game = -1;
};

TEST_F(WindowDesktopTest, TheTitleDuringPlayAndScreenshotsOfTheScreenWithoutTheCursorAndCtrlQ) {
  StartGame({"--scale", "1"});
  if (HasFatalFailure()) return;
  // The first start made the player's folder with the bundled pictures, and plays in it.
  const fs::path folder = dir / "data" / "tesselimbra";
  EXPECT_TRUE(fs::exists(folder / "CREDITS"));
  EXPECT_TRUE(fs::exists(folder / "CHELSEA.PCX"));
  EXPECT_EQ(Title(), "TESSELIMBRA");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // BUILD the 25-piece board (second in the selector's list), then PLAY.
  Press(50, 60);
  Press(240 + 40, 70 + 76);
  Press(240 + 140, 70 + 40);
  Press(50, 80);
  ASSERT_TRUE(Within20s([&] {
    return std::regex_match(Title(), std::regex("TESSELIMBRA - 0 moves - 0:0[0-9]"));
  })) << Title();
  // The pointer rests over the board, so the cursor is on the screen: the screenshots leave it out.
  X("mousemove --window " + window + " 200 200");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  const auto shotFiles = [&] { return ShotFiles(folder); };
  X("key --window " + window + " F12");
  ASSERT_TRUE(Within20s([&] { return shotFiles().size() == 1; }));
  const fs::path shown = shotFiles()[0];
  EXPECT_TRUE(std::regex_match(shown.filename().string(), std::regex(R"(tesselimbra-\d{8}-\d{6}\.png)")))
      << shown.filename();
  // The title tells of it, then shows the count again after two seconds.
  const std::string notice = "TESSELIMBRA - screenshot saved as " + shown.filename().string();
  ASSERT_TRUE(Within20s([&] { return Title() == notice; })) << Title();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(Title(), notice);
  EXPECT_TRUE(Within20s([&] { return Title().rfind("TESSELIMBRA - 0 moves - ", 0) == 0; })) << Title();
  X("key --window " + window + " shift+F12");
  ASSERT_TRUE(Within20s([&] { return shotFiles().size() == 2; }));
  fs::path pixels = shotFiles()[0] == shown ? shotFiles()[1] : shotFiles()[0];

  // Ctrl+Q ends the game with exit code 0, as closing the window does.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(QuitWithCtrlQ(), 0) << "Ctrl+Q ends the game";

  // The same moment headless: start-up, BUILD, PLAY.
  const GameRun run = RunReplay("wait 500\nclick 50 60\nwait 300\n" + PressAt(40, 76) + PressAt(140, 40) +
                                "wait 300\nclick 50 80\nwait 500\nshot play.png\n");
  const Shot& headless = run.ShotNamed("play.png");
  const Png wide = ReadRgbPng(shown), own = ReadRgbPng(pixels);
  ASSERT_EQ(wide.width, 640);
  ASSERT_EQ(wide.height, 480);
  ASSERT_EQ(own.width, 640);
  ASSERT_EQ(own.height, 350);
  EXPECT_EQ(wide.title.rfind("TESSELIMBRA - 0 moves - ", 0), 0u) << wide.title;
  int differences = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // Each row of the 4:3 picture shows the screen row under its centre: row y of 480 shows
      // row (2y + 1) * 350 / 960 of 350.
      const int row = (2 * y + 1) * 350 / 960;
      if (OnClockPanels(x, row)) continue;
      const uint32_t rgb = EgaCodeToRgb(headless.palette[At(headless, x, row)]);
      const uint8_t* p = &wide.rgb[(static_cast<size_t>(y) * 640 + x) * 3];
      differences += p[0] != (rgb >> 16 & 0xFF) || p[1] != (rgb >> 8 & 0xFF) || p[2] != (rgb & 0xFF);
    }
  EXPECT_EQ(differences, 0) << "the 4:3 screenshot differs from the headless screen";
  differences = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      if (OnClockPanels(x, y)) continue;
      const uint32_t rgb = EgaCodeToRgb(headless.palette[At(headless, x, y)]);
      const uint8_t* p = &own.rgb[(static_cast<size_t>(y) * 640 + x) * 3];
      differences += p[0] != (rgb >> 16 & 0xFF) || p[1] != (rgb >> 8 & 0xFF) || p[2] != (rgb & 0xFF);
    }
  EXPECT_EQ(differences, 0) << "the 640 x 350 screenshot differs from the headless screen";
}

// In a window of square pixels F12 takes the screen as that window shows it: at its own
// 640 x 350 pixels, without the cursor over it.
TEST_F(WindowDesktopTest, F12InASquareWindowTakesTheScreenAtItsOwnPixels) {
  StartGame({"--aspect", "1:1", "--scale", "1"});
  if (HasFatalFailure()) return;
  const fs::path folder = dir / "data" / "tesselimbra";
  // The menu, with the pointer resting over the face.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  X("mousemove --window " + window + " 320 170");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  X("key --window " + window + " F12");
  ASSERT_TRUE(Within20s([&] { return ShotFiles(folder).size() == 1; }));
  const fs::path file = ShotFiles(folder)[0];
  ASSERT_TRUE(Within20s([&] {
    return Title() == "TESSELIMBRA - screenshot saved as " + file.filename().string();
  })) << Title();
  ASSERT_EQ(QuitWithCtrlQ(), 0);

  const GameRun run = RunReplay("wait 1100\nshot menu.png\n");
  const Shot& headless = run.ShotNamed("menu.png");
  const Png shot = ReadRgbPng(file);
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 350);
  EXPECT_EQ(shot.title, "TESSELIMBRA");
  int differences = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      if (OnClockPanels(x, y)) continue;
      const uint32_t rgb = EgaCodeToRgb(headless.palette[At(headless, x, y)]);
      const uint8_t* p = &shot.rgb[(static_cast<size_t>(y) * 640 + x) * 3];
      differences += p[0] != (rgb >> 16 & 0xFF) || p[1] != (rgb >> 8 & 0xFF) || p[2] != (rgb & 0xFF);
    }
  EXPECT_EQ(differences, 0) << "the screenshot differs from the headless screen";
}

#ifdef TESSELIMBRA_CONVERT_BINARY

// A shell script of these lines, which the owner may run.
void WriteScript(const fs::path& file, const std::string& lines) {
  std::ofstream(file) << "#!/bin/sh\n" << lines;
  fs::permissions(file, fs::perms::owner_all);
}

// The play command and the own-photo command share one folder: a photo the player converts with
// no folder named shows in PATTERNS' list of the game that the play command starts. The play
// command runs in a copy of the checkout that has everything installed and built already.
TEST_F(WindowDesktopTest, APhotoConvertedByThePlayerShowsInPatternsOfThePlayCommand) {
  const fs::path home = dir / "home", checkout = dir / "checkout", tools = dir / "tools";
  for (const fs::path& folder : {home, checkout / "scripts", checkout / "build", tools})
    fs::create_directories(folder);
  fs::copy_file(fs::path(TESSELIMBRA_SOURCE_DIR) / "scripts/play.sh", checkout / "scripts/play.sh");
  WriteScript(checkout / "scripts/install-deps.sh", "exit 0\n");
  WriteScript(tools / "cmake", "exit 0\n");
  fs::create_symlink(TESSELIMBRA_BINARY, checkout / "build/tesselimbra");
  // The player's photo, a colour ramp, converted before they ever played.
  {
    std::ofstream photo(dir / "holiday.ppm", std::ios::binary);
    photo << "P6\n64 48\n255\n";
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) photo << static_cast<char>(x * 4) << static_cast<char>(y * 5) << '\x80';
  }
  const std::string convert = "cd '" + dir.string() + "' && env -u XDG_DATA_HOME HOME='" + home.string() +
                              "' '" TESSELIMBRA_CONVERT_BINARY "' holiday.ppm >convert.log 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0) << ReadHostFile(dir / "convert.log");

  game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    if (::chdir(dir.c_str()) != 0) _exit(127);
    std::freopen("err.txt", "w", stderr);
    std::freopen("/dev/null", "w", stdout);
    ::setenv("DISPLAY", server.Name().c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (tools.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    const std::string play = (checkout / "scripts/play.sh").string();
    execl("/bin/bash", "bash", play.c_str(), "--scale", "1", static_cast<char*>(nullptr));
    _exit(127);
  }
  AwaitWindow();
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  Press(50, 45);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The screenshot goes into the folder the game plays in, its current directory.
  std::error_code ec;
  const fs::path folder = fs::read_symlink("/proc/" + std::to_string(game) + "/cwd", ec);
  ASSERT_FALSE(ec) << ec.message();
  X("key --window " + window + " shift+F12");
  ASSERT_TRUE(Within20s([&] { return ShotFiles(folder).size() == 1; })) << "no screenshot in " << folder;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(QuitWithCtrlQ(), 0);

  // The selector's list, white on black from text cell (33, 10), one name a row.
  const Png shot = ReadRgbPng(ShotFiles(folder)[0]);
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 350);
  Page page{};
  for (size_t i = 0; i < page.size(); ++i) {
    const uint8_t* p = &shot.rgb[i * 3];
    page[i] = p[0] == 255 && p[1] == 255 && p[2] == 255 ? 15 : p[0] == 0 && p[1] == 0 && p[2] == 0 ? 0 : 7;
  }
  int listed = 0, coffee = 0;
  for (int row = 10; row < 20; ++row) {
    listed += ShowsText(page, 33, row, "HOLIDAY", 15) ? 1 : 0;
    coffee += ShowsText(page, 33, row, "COFFEE", 15) ? 1 : 0;
  }
  EXPECT_EQ(coffee, 1) << "PATTERNS lists the bundled pictures";
  EXPECT_EQ(listed, 1) << "PATTERNS lists the converted photo";
}

#endif

}  // namespace
