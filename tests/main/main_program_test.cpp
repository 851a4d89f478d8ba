#include "main/main_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "files/selector_support.h"
#include "keeper/score_keeper.h"
#include "mouse/mouse.h"
#include "picture/game_palette.h"
#include "platform/desktop.h"
#include "platform/dos_files.h"
#include "puzzle/build.h"
#include "puzzle/numbers.h"
#include "puzzle/play.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/saved_game.h"
#include "puzzle/thumbnail.h"
#include "shell/main_screen.h"
#include "shell/panels.h"
#include "shell/picture_area.h"
#include "shell/shell_state.h"
#include "support/host_files.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace {

// Start-up takes its 100 ms delay first; clicks after this land in the menu loop.
const std::string AfterStartUp = "wait 200\n";

struct BandCase {
  const char* name;
  int x, y;
  int column;  // ColumnOffset as the loop leaves it
  int choice;  // MenuChoice as the loop leaves it
};

// Column 10-100 selects (offset 0); bands are rows 35-54, 55-74, ... with the later band
// winning the shared row, NUMBER down to 175, EXIT 195-215. Outside the column the offset is
// -9, so that band k gives the choice k - 9, which names no command.
const BandCase BandCases[] = {
    {"left of the column", 9, 40, -9, -8},
    {"right of the column", 101, 40, -9, -8},
    {"far right, on the picture area", 400, 120, -9, -4},
    {"left of the column in the EXIT band", 5, 200, -9, 0},
    {"left edge of the column", 10, 40, 0, 1},
    {"right edge of the column", 100, 40, 0, 1},
    {"above PATTERNS", 50, 34, 0, 0},
    {"top row of PATTERNS", 50, 35, 0, 1},
    {"shared row goes to BUILD", 50, 55, 0, 2},
    {"PLAY", 50, 80, 0, 3},
    {"LOAD", 50, 100, 0, 4},
    {"SAVE", 50, 120, 0, 5},
    {"VIEW", 50, 140, 0, 6},
    {"last row of NUMBER", 50, 175, 0, 7},
    {"gap below NUMBER", 50, 176, 0, 0},
    {"gap above EXIT", 50, 194, 0, 0},
    {"STOP-PLAY is not in the menu", 50, 320, 0, 0},
};

TEST(MenuLoop, BandsAndColumnSelectTheChoice) {
  for (const BandCase& c : BandCases) {
    const std::string pos = std::to_string(c.x) + " " + std::to_string(c.y);
    const GameRun run = RunReplay(AfterStartUp + "click " + pos + "\nwait 500\nmove " + pos + "\n");
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_EQ(MenuChoice, c.choice) << c.name;
    EXPECT_EQ(ColumnOffset, c.column) << c.name;
    EXPECT_EQ(ClickX, c.x) << c.name;
    EXPECT_EQ(ClickY, c.y) << c.name;
  }
}

TEST(MenuLoop, ExitRowsEndTheProgramAndRowsAroundThemDoNot) {
  struct Case {
    int y;
    bool exits;
  } cases[] = {{194, false}, {195, true}, {205, true}, {215, true}, {216, false}};
  for (const Case& c : cases) {
    const GameRun run =
        RunReplay(AfterStartUp + "click 50 " + std::to_string(c.y) + "\nwait 500\nshot later.png\n");
    EXPECT_EQ(run.exitCode, 0) << c.y;
    EXPECT_EQ(run.closeGraphCalls, 1) << c.y;
    EXPECT_EQ(run.shots.size(), c.exits ? 0u : 1u)
        << "y " << c.y << (c.exits ? " should exit" : " should not");
  }
}

TEST(MenuLoop, TheReleaseActsWhereThePointerIsWhenTheLoopSeesIt) {
  // Pressed and released over PLAY, but the pointer is over SAVE before the loop asks.
  const GameRun run = RunReplay(AfterStartUp + "move 50 80\ndown\nup\nmove 50 120\nwait 500\nmove 50 120\n");
  EXPECT_EQ(MenuChoice, 5);
  EXPECT_EQ(run.exitCode, 0);
}

TEST(MenuLoop, StartUpPlacesThePointerAndShowsTheHand) {
  const GameRun run = RunReplay(AfterStartUp + "shot s.png\n");
  EXPECT_EQ(MouseDriverState().x, 105);
  EXPECT_EQ(MouseDriverState().y, 85);
  EXPECT_EQ(CursorMasks, &HandCursor);
  EXPECT_EQ(BlockText, std::string(3, char(219)));
  ASSERT_EQ(run.shots.size(), 1u);
}

TEST(WaysOut, ClosedWindowClosesGraphicsOnce) {
  const GameRun run = RunReplay("");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.closeGraphCalls, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST(WaysOut, ExitClosesGraphicsOnceAndEndsAtOnce) {
  const GameRun run = RunReplay(AfterStartUp + "click 50 200\nwait 10000\nshot never.png\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.closeGraphCalls, 1);
  EXPECT_TRUE(run.shots.empty());
  EXPECT_LT(run.endTime_ms, 1000);
  EXPECT_FALSE(GraphicsOpen());
}

TEST(WaysOut, NoMouseStopsBeforeGraphics) {
  const GameRun run = RunReplay("nomouse\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "Sorry - Requires mouse.\n");
  EXPECT_EQ(run.closeGraphCalls, 0);
}

TEST(WaysOut, NoDisplayStopsWithTheGraphicsMessageAndTheReason) {
  const GameRun run = RunReplay("", "cannot reach the X server");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "Graphics board required - Program aborted.\n");
  EXPECT_NE(run.err.find("cannot reach the X server"), std::string::npos);
  EXPECT_EQ(run.closeGraphCalls, 0);
}

// Run-time stops after graphics are open: the exit hook closes graphics first, then the
// report names the error; the exit code is the error number.
int StopAfterOpening(void (*failure)(), std::string& err, int& closes) {
  static void (*Failure)() = nullptr;
  Failure = failure;
  QuietHost host;
  std::ostringstream out, errors;
  SetStandardStreams(&out, &errors);
  ResetGameState();
  const int code = RunDosProgram(host, [] {
    RegisterGraphicsDriver();
    OpenGraphics();
    Failure();
  });
  SetStandardStreams(nullptr, nullptr);
  err = errors.str();
  closes = host.closes;
  return code;
}

TEST(WaysOut, RunTimeStopsCloseGraphicsThenReport) {
  std::string err;
  int displayCloses = 0;
  const int ioCode = StopAfterOpening(
      [] {
        TextFile f;
        Assign(f, "NOSUCH.FIL");
        Reset(f);
      },
      err, displayCloses);
  EXPECT_EQ(ioCode, 2);
  EXPECT_EQ(CloseGraphCalls(), 1);
  EXPECT_EQ(displayCloses, 1);
  EXPECT_EQ(err, "Runtime error 2: File not found (reset NOSUCH.FIL)\n");

  const int heapCode = StopAfterOpening(
      [] {
        SetHeapLimit(100);
        FlashButton(10, 35);
      },
      err, displayCloses);
  EXPECT_EQ(heapCode, 203);
  EXPECT_EQ(CloseGraphCalls(), 1);
  EXPECT_EQ(err, "Runtime error 203: Heap overflow error (GetMem)\n");
}

TEST(Replay, BadLinesAreRefusedWithTheirNumber) {
  // Each bad line comes after a few good ones, so the number counts every line, comments and blanks too.
  const struct {
    const char* text;
    int line;
  } bad[] = {{"move 640 0", 1},
             {"wait 5\nclick 1", 2},
             {"# keys\n\nkey 256", 3},
             {"wait 1\nwait 2\nwait 3\nwait -1", 4},
             {"jump", 1},
             {"move 1 2\nclock 2000-01-01 00:00:00", 2},
             {"clock 2000-02-30 00:00:00", 1},
             {"up\ndown\n# x\nup\ndown\ndown now", 6}};
  for (const auto& c : bad) {
    Replay replay;
    std::string error;
    EXPECT_FALSE(ParseReplay(c.text, replay, error)) << c.text;
    const std::string where = "line " + std::to_string(c.line);
    EXPECT_EQ(error.substr(0, where.size() + 1), where + ":") << c.text << " gave: " << error;
  }
  Replay replay;
  std::string error;
  ASSERT_TRUE(
      ParseReplay("# comment\nclock 2026-12-22 13:05:09\nwait 5\ntype a #b\nclick 3 4 # x\n", replay, error))
      << error;
  EXPECT_EQ(replay.clockStart.hour, 13);
  ASSERT_EQ(replay.events.size(), 5u);
  EXPECT_EQ(replay.Text(replay.events[1]), "a #b") << "type keeps the rest of its line";
  EXPECT_EQ(replay.events[4].kind, ReplayKind::Up);
}

// ---- A reset is a fresh start --------------------------------------------------------------

namespace fs = std::filesystem;

// Set in the process the test starts of itself: the folder the probe runs in, fresh.
constexpr const char* FreshProbeFolder = "TESSELIMBRA_FRESH_PROBE_FOLDER";

// What the probe has shown so far, into a file of the current directory: the window's title,
// the time the host's clock has run, the heap in use, the visual page and the cursor, the
// palette, and both the visual and the active page.
void Record(const std::string& name) {
  std::string bytes = WindowTitle() + "\n" + std::to_string(SteadyClockMs()) + " ms\n" +
                      std::to_string(HeapInUse()) + " heap bytes\n" + std::to_string(VisualPageNumber()) +
                      " visual\n" + (MouseDriverState().cursorShown ? "cursor shown\n" : "cursor hidden\n");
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
  ASSERT_EQ(names.size(), 17u)
      << "13 records, how the probe ended, the saved game, the best wins and their lock";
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
