// ResetGameState against a fresh start: after whole games and a reset, a probe of every state the
// game keeps between its steps shows what it shows in a process that ran nothing before it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "files/selector_support.h"
#include "keeper/score_keeper.h"
#include "main/main_program.h"
#include "picture/game_palette.h"
#include "platform/desktop.h"
#include "platform/hosting/display.h"
#include "platform/hosting/standard_streams.h"
#include "platform/testing/platform_state.h"
#include "puzzle/build.h"
#include "puzzle/move_history.h"
#include "puzzle/numbers.h"
#include "puzzle/play.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/saved_game.h"
#include "puzzle/thumbnail.h"
#include "shell/panels.h"
#include "shell/picture_area.h"
#include "shell/shell_state.h"
#include "support/host_files.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace {

// Start-up takes its 100 ms delay first; clicks after this land in the menu loop.
const std::string AfterStartUp = "wait 200\n";

namespace fs = std::filesystem;

// Set in the process the test starts of itself: the folder the probe runs in, fresh.
constexpr const char* FreshProbeFolder = "TESSELIMBRA_FRESH_PROBE_FOLDER";

// What the probe has shown so far, into a file of the current directory: the window's title,
// the time the host's clock has run, the heap in use, the visual page and the cursor, the moves
// to undo and to redo, the palette, and both the visual and the active page.
void Record(const std::string& name) {
  std::string bytes = WindowTitle() + "\n" + std::to_string(SteadyClockMs()) + " ms\n" +
                      std::to_string(HeapInUse()) + " heap bytes\n" + std::to_string(VisualPageNumber()) +
                      " visual\n" + (MouseDriverState().cursorShown ? "cursor shown\n" : "cursor hidden\n") +
                      std::to_string(MoveHistory.done.size()) + " to undo, " +
                      std::to_string(MoveHistory.undone.size()) + " to redo\n";
  const std::array<uint8_t, 16>& palette = CurrentPalette();
  bytes.append(palette.begin(), palette.end());
  bytes.append(VisualPage().begin(), VisualPage().end());
  bytes.append(ActivePageData().begin(), ActivePageData().end());
  WriteHostFile(name + ".rec", bytes);
}

// Every command and drawing that reads a state the game keeps between its steps, each followed by
// a record, without any start-up step that would set that state first.
void Probe() {
  RegisterGraphicsDriver();
  OpenGraphics();
  Record("01-opened");
  ApplyGamePalette();
  UpdateDatePanel(12);
  UpdateTimePanel(12);
  Record("02-palette-and-panels");
  ViewThumbnail();
  Record("03-view");
  ToggleNumbers();
  Record("04-number");
  SaveGame();
  Record("05-save");
  PlayPuzzle();
  Record("06-play");
  RunMenuCommand(MenuChoice);
  Record("07-menu-choice");
  // A picture to cut, so that the labels' boxes and the slides show against it.
  for (int y = PictureTop; y <= PictureBottom; ++y)
    for (int x = PictureLeft; x <= PictureRight; ++x) PutPixel(x, y, 1 + (x / 5 + y / 3) % 11);
  BuildBoard(Kind25());
  ViewThumbnail();
  Record("08-built");
  ShowNumbers(Kind25());
  Record("09-numbers");
  ClickCell(Kind25());
  Record("10-click");
  // The band under the pointer where the driver starts it, in the column as it was left.
  GetMenuChoice();
  RunMenuCommand(MenuChoice);
  Record("11-menu-column");
  AttachScoreKeeper();
  Record("12-keeper");
  // The saved game of the folder, one slide from solved: the win goes into the best wins.
  LoadGame();
  MovePiece(Kind25(), 0, 0, 1, 0);
  CheckWin(Kind25());
  Record("13-won");
  CloseGraphics();
}

// Runs the probe in the folder on a headless host without input, then records how it ended.
void RunProbeIn(const fs::path& folder) {
  const fs::path back = fs::current_path();
  fs::current_path(folder);
  Replay replay;
  std::string error;
  ASSERT_TRUE(ParseReplay("wait 600000\n", replay, error)) << error;
  HeadlessHost host(std::move(replay), DropShot);
  std::ostringstream out, err;
  SetStandardStreams(&out, &err);
  const int exitCode = RunDosProgram(host, Probe);
  SetStandardStreams(nullptr, nullptr);
  WriteHostFile("99-end.rec",
                "exit code " + std::to_string(exitCode) + "\nout:\n" + out.str() + "err:\n" + err.str());
  fs::current_path(back);
}

// A saved 25-piece game whose hole is at (1, 0), piece 2 left of it: the slide of piece 2 solves it.
std::string OneSlideFromSolved() {
  std::string bytes = "Puzzle25\r\n2 1 ";
  for (int piece = 3; piece <= 25; ++piece) bytes += std::to_string(piece) + " ";
  for (int y = 35; y <= 335; ++y)
    for (int x = 125; x <= 625; ++x) bytes += static_cast<char>((x / 9 + y / 7) % 16);
  bytes += "\r\n";
  for (int y = 236; y <= 294; ++y)
    for (int x = 14; x <= 96; ++x) bytes += static_cast<char>((x + 2 * y) % 16);
  return bytes;
}

std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The text lines a record starts with, for a message.
std::string Head(const std::string& record) {
  size_t end = 0;
  for (int line = 0; line < 5 && end < record.size(); ++line) {
    const size_t next = record.find('\n', end);
    end = next == std::string::npos ? record.size() : next + 1;
  }
  return record.substr(0, end);
}

// A whole game changes what it can; after ResetGameState the probe shows what it shows in a process
// of its own that ran nothing before it. The game ends in PLAY, or in the menu after a click beside
// its column.
TEST(FreshGameTest, AfterAWholeGameTheResetGameIsAFreshStart) {
  if (const char* folder = std::getenv(FreshProbeFolder)) {
    RunProbeIn(folder);
    return;
  }
  const ScratchDirectory scratch(ScratchDirectory::Aside);
  const fs::path fresh = scratch.Path() / "fresh";
  fs::create_directory(fresh);
  WriteHostFile(fresh / "LASTGAME.MOS", OneSlideFromSolved());

  // The fresh start: this test again in a new process of this program, which runs only the probe.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setenv(FreshProbeFolder, fresh.c_str(), 1);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the fresh probe failed: " << status;
  const std::vector<std::string> names = FileNames(fresh);
  ASSERT_EQ(names.size(), 16u) << "13 records, how the probe ended, the saved game and the best wins";
  EXPECT_EQ(ReadHostFile(fresh / "BESTWINS.TXT"), "LASTGAME 25 1 0\r\n");

  // The whole game: a picture, the 25-piece board with its labels, VIEW, SAVE, then in PLAY a
  // slide and a hint.
  const std::string built = AfterStartUp + "click 50 40\nwait 200\n" + PressAt(40, 62) + PressAt(145, 41) +
                            "wait 300\nclick 50 60\nwait 200\n" + PressAt(40, 76) + PressAt(140, 40) +
                            "wait 200\n";
  const struct {
    const char* name;
    std::string end;  // after the hint
    bool playing;
  } endings[] = {{"ends in PLAY", "", true},
                 {"ends in the menu after a click beside its column",
                  "click 50 320\nwait 300\nclick 300 100\nwait 300\n", false}};
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    const fs::path played = scratch.Path() / (std::string("played ") + ending.name);
    const fs::path reset = scratch.Path() / (std::string("reset ") + ending.name);
    fs::create_directory(played);
    fs::create_directory(reset);
    WriteHostFile(reset / "LASTGAME.MOS", OneSlideFromSolved());
    const fs::path back = fs::current_path();
    fs::current_path(played);
    fs::copy_file(fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures/COFFEE.PCX", "COFFEE.PCX");
    RunReplay(built);
    // The piece right of the hole, or left of it in the last column.
    Cell hole{};
    for (int16_t c = 0; c < 5; ++c)
      for (int16_t r = 0; r < 5; ++r)
        if (Hole25[c][r]) hole = {c, r};
    const Point piece = CellOrigin(Kind25(), hole.c < 4 ? hole.c + 1 : hole.c - 1, hole.r);
    const std::string slide =
        "click " + std::to_string(piece.x + 50) + " " + std::to_string(piece.y + 30) + "\nwait 100\n";
    const GameRun game =
        RunReplay(built + "click 50 165\nwait 300\nclick 50 140\nwait 300\nclick 50 120\nwait 300\n" +
                  "click 50 80\nwait 200\n" + slide + "key 104\nwait 500\n" + ending.end);
    fs::current_path(back);
    ASSERT_EQ(game.exitCode, 0);
    ASSERT_TRUE(Built25 && Numbers25Shown && Score.playing == ending.playing && Score.moves == 1 &&
                Score.hints == 1)
        << "the game did not get as far as it should";

    ResetGameState();
    RunProbeIn(reset);
    EXPECT_EQ(FileNames(reset), names);
    for (const std::string& name : names) {
      const std::string a = ReadHostFile(fresh / name), b = ReadHostFile(reset / name);
      EXPECT_TRUE(a == b) << name << " differs\nfresh:\n" << Head(a) << "after the reset:\n" << Head(b);
    }
  }
}

}  // namespace
