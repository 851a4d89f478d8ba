/*
 * Runs the whole program on replay scripts and checks how the menu loop reads a click, how each
 * way out leaves the graphics and the output, and which scripts the replay reader refuses. The
 * game keeps its state in globals, and the menu tests read them after a run has ended, so those
 * checks must come before the next run starts. The tests of run-time errors skip RunReplay and set
 * up their own host and output streams, because they need a failure just after graphics open. The
 * replay reader is tested by itself, with no game running.
 */
#include "main/main_program.h"

#include "mouse/mouse.h"
#include "platform/dos_files.h"
#include "platform/hosting/display.h"
#include "platform/hosting/standard_streams.h"
#include "platform/testing/platform_state.h"
#include "shell/main_screen.h"
#include "shell/shell_state.h"
#include "support/test_host.h"

namespace {

// Start-up takes its 100 ms delay first; clicks after this land in the menu loop.
const std::string AfterStartUp = "wait 200\n";

// A click and the two globals it must leave behind. Checking both tells a miss beside the column
// from a miss between two bands.
struct BandCase {
  const char* name;
  int x, y;
  int column;  // ColumnOffset as the loop leaves it
  // This is the band's number plus the column offset. Row 120 is band 5, so at x 400 it gives 5 -
  // 9 = -4. EXIT is band 9, so beside the column it gives 0, the same as no band at all.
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

// Each case gets a run of its own, and the globals are read once it is over. EXIT inside the
// column is missing from the table because it would end the run; the next test covers it.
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

// Rows 195 and 215 both belong to EXIT, and the rows just outside, 194 and 216, do not.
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
    // The shot comes 500 ms after the click, so it exists only if the program was still running.
    // The exit code and the close count cannot tell the cases apart, as the end of the script also
    // closes graphics once.
    EXPECT_EQ(run.shots.size(), c.exits ? 0u : 1u)
        << "y " << c.y << (c.exits ? " should exit" : " should not");
  }
}

TEST(MenuLoop, TheReleaseActsWhereThePointerIsWhenTheLoopSeesIt) {
  // Pressed and released over PLAY, but the pointer is over SAVE before the loop asks.
  const GameRun run = RunReplay(AfterStartUp + "move 50 80\ndown\nup\nmove 50 120\nwait 500\nmove 50 120\n");
  // Choice 5 is SAVE, the band under the pointer at the last move, and not PLAY's 3, where the
  // button went down and up.
  EXPECT_EQ(MenuChoice, 5);
  EXPECT_EQ(run.exitCode, 0);
}

TEST(MenuLoop, StartUpPlacesThePointerAndShowsTheHand) {
  const GameRun run = RunReplay(AfterStartUp + "shot s.png\n");
  // The script never moves the mouse, so this position is the one start-up set.
  EXPECT_EQ(MouseDriverState().x, 105);
  EXPECT_EQ(MouseDriverState().y, 85);
  EXPECT_EQ(CursorMasks, &HandCursor);
  // The text is three bytes of value 219, the full block in the PC's code page 437, and not a
  // UTF-8 character.
  EXPECT_EQ(BlockText, std::string(3, char(219)));
  ASSERT_EQ(run.shots.size(), 1u);
}

// An empty script ends at once, which the game meets as its window being closed.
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
  // The script goes on for 10 seconds after the click, so an end time under one second shows that
  // EXIT did not wait for the rest of it.
  EXPECT_LT(run.endTime_ms, 1000);
  EXPECT_FALSE(GraphicsOpen());
}

TEST(WaysOut, NoMouseStopsBeforeGraphics) {
  const GameRun run = RunReplay("nomouse\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "Sorry - Requires mouse.\n");
  // No close is counted because the mouse is checked before graphics are opened.
  EXPECT_EQ(run.closeGraphCalls, 0);
}

// The program's own message goes to standard output and the host's reason to the error stream, so
// each is looked for in its own place. The exit code stays 0.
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
  // The lambda passed to RunDosProgram captures nothing, so the failure reaches it through this
  // static, which must be set before the run.
  static void (*Failure)() = nullptr;
  Failure = failure;
  QuietHost host;
  std::ostringstream out, errors;
  SetStandardStreams(&out, &errors);
  // State left by an earlier run would otherwise leak into this one.
  ResetGameState();
  const int code = RunDosProgram(host, [] {
    RegisterGraphicsDriver();
    OpenGraphics();
    Failure();
  });
  // The two streams are locals, so the program must let go of them before this function returns.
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
  // Two counts are compared: the game's own calls to close graphics and the closes that reached
  // the display.
  EXPECT_EQ(displayCloses, 1);
  EXPECT_EQ(err, "Runtime error 2: File not found (reset NOSUCH.FIL)\n");

  const int heapCode = StopAfterOpening(
      [] {
        // With only 100 bytes allowed, the memory FlashButton asks for cannot be had, which gives
        // error 203.
        SetHeapLimit(100);
        FlashButton(10, 35);
      },
      err, displayCloses);
  EXPECT_EQ(heapCode, 203);
  // Still 1 and not 2, as the count starts again with each run.
  EXPECT_EQ(CloseGraphCalls(), 1);
  EXPECT_EQ(err, "Runtime error 203: Heap overflow error (GetMem)\n");
}

TEST(Replay, BadLinesAreRefusedWithTheirNumber) {
  // Each bad line comes after a few good ones, so the number counts every line, comments and blanks too.
  const struct {
    // The texts cover a value past its range, a missing argument, an unknown word, a clock after
    // an event, a date that does not exist and a word too many.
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
  // The comment and the clock make no events. The wait and the type make one each, which leaves
  // three for the click, the last of them the release.
  ASSERT_EQ(replay.events.size(), 5u);
  EXPECT_EQ(replay.Text(replay.events[1]), "a #b") << "type keeps the rest of its line";
  EXPECT_EQ(replay.events[4].kind, ReplayKind::Up);
}

}  // namespace
