// Moves and time played in the window's title and the win, through the rules and through whole
// games.
#include "keeper/score_keeper.h"

#include <sys/wait.h>

#include <regex>

#include "files/selector_support.h"
#include "platform/desktop.h"
#include "puzzle/build.h"
#include "puzzle/play_events.h"
#include "puzzle/puzzle_fixture.h"
#include "puzzle/slide_solver.h"
#include "support/png_files.h"

namespace {

using namespace puzzle_test;

// PlayedTime drops the part of a second and shows hours only from 3600000 ms on. Minutes take a
// leading zero only when hours stand before them: 3723000 ms is 3723 s, so 1 h, 2 min and 3 s give
// "1:02:03", while 134000 ms gives "2:14".
TEST(ScoreKeeper, TimesReadAsMinutesAndSecondsThenHours) {
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {{0, "0:00"},          {999, "0:00"},         {1000, "0:01"},     {134000, "2:14"},
               {599999, "9:59"},     {600000, "10:00"},     {3599999, "59:59"}, {3600000, "1:00:00"},
               {3723000, "1:02:03"}, {36000000, "10:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(PlayedTime(c.ms), c.text) << c.ms;
}

// ScoreTitle is checked as a function of the ScoreState alone, with no game running. A win shows
// its score both in PLAY and in the menu; without a win the score shows only while playing, so
// moves and hints in the menu leave the bare name.
TEST(ScoreKeeper, TheTitleOfEachState) {
  // Builds a state from positional flags: playing, solved, new best. The fields it leaves alone
  // (best, firstBest, solutionShown) keep ScoreState's defaults, so none of these cases tests
  // them.
  const auto state = [](int32_t moves, int64_t ms, bool playing, bool solved, bool best, int32_t hints = 0) {
    ScoreState s;
    s.moves = moves;
    s.hints = hints;
    s.playedMs = ms;
    s.playing = playing;
    s.solved = solved;
    s.newBest = best;
    return s;
  };
  // The singular forms have cases of their own: 1 gives "1 move" and "1 hint", while 0 moves still
  // reads "0 moves". No hints at all leaves the hint part out instead of writing "0 hints".
  const struct {
    const char* name;
    ScoreState state;
    const char* title;
  } cases[] = {
      {"in the menu", state(37, 134000, false, false, false), "TESSELIMBRA"},
      {"playing", state(37, 134000, true, false, false), "TESSELIMBRA - 37 moves - 2:14"},
      {"one move", state(1, 5000, true, false, false), "TESSELIMBRA - 1 move - 0:05"},
      {"none yet", state(0, 0, true, false, false), "TESSELIMBRA - 0 moves - 0:00"},
      {"won, playing", state(37, 134000, true, true, false), "TESSELIMBRA - solved in 37 moves - 2:14"},
      {"won, in the menu", state(37, 134000, false, true, false), "TESSELIMBRA - solved in 37 moves - 2:14"},
      {"a new best", state(37, 134000, false, true, true),
       "TESSELIMBRA - solved in 37 moves - 2:14 - a new best"},
      {"playing with hints", state(37, 134000, true, false, false, 3),
       "TESSELIMBRA - 37 moves - 2:14 - 3 hints"},
      {"one hint", state(2, 5000, true, false, false, 1), "TESSELIMBRA - 2 moves - 0:05 - 1 hint"},
      {"won with hints", state(37, 134000, true, true, false, 3),
       "TESSELIMBRA - solved in 37 moves - 2:14 - 3 hints"},
      {"won with one hint, in the menu", state(37, 134000, false, true, false, 1),
       "TESSELIMBRA - solved in 37 moves - 2:14 - 1 hint"},
      {"hints in the menu", state(37, 134000, false, false, false, 3), "TESSELIMBRA"},
  };
  for (const auto& c : cases) EXPECT_EQ(ScoreTitle(c.state), c.title) << c.name;
}

// The best kept is named only while a game is being played. Once the game is won its place goes to
// "a first best" or "solution shown", even though the state still holds a best.
TEST(ScoreKeeper, TheTitleNamesTheBestTheFirstBestAndTheSolutionShown) {
  const auto state = [](bool playing, bool solved, bool firstBest, bool solutionShown, bool best) {
    ScoreState s;
    s.moves = 37;
    s.playedMs = 134000;
    s.playing = playing;
    s.solved = solved;
    s.firstBest = firstBest;
    s.solutionShown = solutionShown;
    // The numbers are pieces, moves and seconds, in the order of a record in the best wins file.
    // 30 moves and 110 s become "best 30 moves 1:50". Without the flag best stays unset, and the
    // title has no such part.
    if (best) s.best = BestWin{"COFFEE", 25, 30, 110};
    return s;
  };
  const struct {
    const char* name;
    ScoreState state;
    const char* title;
  } cases[] = {
      {"playing with a best kept", state(true, false, false, false, true),
       "TESSELIMBRA - 37 moves - 2:14 - best 30 moves 1:50"},
      {"the solution shown while playing", state(true, false, false, true, false),
       "TESSELIMBRA - 37 moves - 2:14 - solution shown"},
      {"won by the solution", state(true, true, false, true, true),
       "TESSELIMBRA - solved in 37 moves - 2:14 - solution shown"},
      {"a first best", state(false, true, true, false, true),
       "TESSELIMBRA - solved in 37 moves - 2:14 - a first best"},
      {"the best in the menu", state(false, false, false, false, true), "TESSELIMBRA"},
  };
  for (const auto& c : cases) EXPECT_EQ(ScoreTitle(c.state), c.title) << c.name;
}

// ---- Whole games ----------------------------------------------------------------------------

std::string Press(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown\nwait 80\nup\nwait 80\n";
}
// The replay pieces from here on each end in a newline, so tests can join them with + in any order
// the game itself allows. Their waits add to the virtual time, which the expected seconds in the
// titles depend on.
const std::string Start = "wait 200\n";
// PATTERNS with the one picture of the folder, BUILD of the 25-piece board (second in the list).
const std::string Patterns =
    "click 50 40\nwait 200\n" + Press(240 + 40, 70 + 62) + Press(240 + 145, 70 + 41) + "wait 300\n";
const std::string Build25 = "click 50 60\nwait 200\n" + PressAt(40, 76) + PressAt(140, 40) + "wait 200\n";
// Play's 200 ms wait is already time in PLAY, apart from the button's flash. A test that expects
// an exact second has to count it in.
const std::string Play = "click 50 80\nwait 200\n", StopPlay = "click 50 320\nwait 300\n";
const std::string Load = "click 50 100\nwait 300\n", Save = "click 50 120\nwait 300\n";

std::string Wait(int ms) { return "wait " + std::to_string(ms) + "\n"; }
std::string Shot(const std::string& name) { return "shot " + name + "\n"; }

// Clicks the cells from index from up to but not including to, and stops at the end of the list if
// to is larger. Each click costs 50 ms of replay time, the figure the time checks below build on.
std::string ClickCells(const std::vector<int>& cells, size_t from, size_t to) {
  std::string replay;
  for (size_t i = from; i < to && i < cells.size(); ++i) {
    // Cells are numbered row by row on the 5 by 5 board: cell 13 is column 13 % 5 = 3, row 13 / 5
    // = 2. The offsets 50 and 30 move the click from the cell's corner into the piece.
    const Point at = CellOrigin(Kind25(), cells[i] % 5, cells[i] / 5);
    replay += "click " + std::to_string(at.x + 50) + " " + std::to_string(at.y + 30) + "\nwait 50\n";
  }
  return replay;
}

// The -1 defaults can't equal a real count, so a title that isn't a plain win fails the
// comparisons on moves instead of passing as zero.
struct SolvedTitle {
  int moves = -1;
  int seconds = -1;
  bool newBest = false;
  bool firstBest = false;
};
// The moves and seconds of a "solved in" title; moves -1 when it is not one.
SolvedTitle ReadSolved(const std::string& title) {
  std::smatch m;
  SolvedTitle t;
  // The whole title must match. A win with hints, with the solution shown or with a time of an
  // hour or more therefore counts as no match and returns the defaults.
  if (!std::regex_match(
          title, m,
          std::regex(
              R"(TESSELIMBRA - solved in (\d+) moves - (\d+):(\d\d)( - a new best)?( - a first best)?)")))
    return t;
  t.moves = std::stoi(m[1]);
  // "2:14" becomes 2 * 60 + 14 = 134, the unit the best wins file uses, so the result can go
  // straight into an expected record.
  t.seconds = std::stoi(m[2]) * 60 + std::stoi(m[3]);
  // The two endings are optional groups: one that took no part in the match has matched false,
  // which is not an error.
  t.newBest = m[4].matched;
  t.firstBest = m[5].matched;
  return t;
}

// Each test gets the COFFEE picture and a ready solution, then starts its own runs from the
// beginning. The run in SetUp only builds the board and never plays it, so it leaves no win
// behind.
class ScoreKeeperGame : public PuzzleTest {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    // The target is a relative path, so the copy lands in the current directory, and copy_file
    // throws if the file is already there. The base SetUp has to run before it.
    fs::copy_file(fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures/COFFEE.PCX", "COFFEE.PCX");
    // Every run builds the same board: the generator starts from seed 0.
    RunReplay(Start + Patterns + Build25);
    // A failed assertion in SetUp keeps the test body from running, so no test plays with an empty
    // or wrong solution.
    ASSERT_TRUE(Built25);
    solution = SolveBySliding(5, ReadingOrder(Kind25()));
    // The tests cut the solution into slices such as the first three moves or the last but one.
    // More than ten moves keeps these slices inside the list and clear of the win.
    ASSERT_GT(solution.size(), 10u);
  }
  // The cells to click in order, one move each. They fit only the board as built, so a run that
  // has already made some of the moves must go on from the matching index.
  std::vector<int> solution;
};

TEST_F(ScoreKeeperGame, MovesAndSecondsCountOnlyWhilePlayRuns) {
  // The shots fall well inside a second. By p2.png about 2.7 s have passed since the PLAY click,
  // and three clicks of 50 ms bring m3.png to about 2.85 s, still 0:02.
  const GameRun run = RunReplay(Start + Shot("start.png") + Patterns + Build25 + Shot("built.png") + Play +
                                Wait(500) + Shot("p0.png") + Wait(1000) + Shot("p1.png") + Wait(1000) +
                                Shot("p2.png") + ClickCells(solution, 0, 1) + Shot("m1.png") +
                                ClickCells(solution, 1, 3) + Shot("m3.png") + StopPlay + Shot("menu.png") +
                                Wait(10000) + Shot("later.png") + Play + Wait(1300) + Shot("again.png"));
  EXPECT_EQ(run.ShotNamed("start.png").title, "TESSELIMBRA");
  EXPECT_EQ(run.ShotNamed("built.png").title, "TESSELIMBRA");
  // Each second shows, from PLAY's start.
  EXPECT_EQ(run.ShotNamed("p0.png").title, "TESSELIMBRA - 0 moves - 0:00");
  EXPECT_EQ(run.ShotNamed("p1.png").title, "TESSELIMBRA - 0 moves - 0:01");
  EXPECT_EQ(run.ShotNamed("p2.png").title, "TESSELIMBRA - 0 moves - 0:02");
  // Each move shows at once.
  EXPECT_EQ(run.ShotNamed("m1.png").title, "TESSELIMBRA - 1 move - 0:02");
  EXPECT_EQ(run.ShotNamed("m3.png").title, "TESSELIMBRA - 3 moves - 0:02");
  // The menu hides the score but doesn't drop it: again.png further on still shows the 3 moves.
  EXPECT_EQ(run.ShotNamed("menu.png").title, "TESSELIMBRA");
  EXPECT_EQ(run.ShotNamed("later.png").title, "TESSELIMBRA");
  // About 2.75 s in PLAY before (its start after the button flash, its end after STOP-PLAY's) and
  // 1.45 s now; the 10 s in the menu did not count.
  EXPECT_EQ(run.ShotNamed("again.png").title, "TESSELIMBRA - 3 moves - 0:04");
}

TEST_F(ScoreKeeperGame, AWinStandsUntilTheNextBuildAndIsKeptAsTheBestWhenItBeatsIt) {
  // A first win, slowly: kept, but there was nothing to beat.
  const std::string solve = Play + ClickCells(solution, 0, solution.size()) + Wait(500) + Shot("won.png");
  // The 3 s of PLAY at the start make this win slow enough for the second run to beat. The click
  // for moved.png takes the last cell but one of the solution: the final move slid a piece into
  // that cell and left the hole beside it.
  const GameRun first = RunReplay(
      Start + Patterns + Build25 + Play + Wait(3000) + StopPlay + solve + StopPlay + Wait(5000) +
      Shot("menu.png") + Play + Wait(3000) + Shot("replay.png") +
      ClickCells(solution, solution.size() - 2, solution.size() - 1) + Shot("moved.png") + StopPlay +
      Patterns + Shot("pattern.png") + Build25 + Shot("rebuilt.png") + Play + Wait(200) + Shot("fresh.png"));
  const SolvedTitle won = ReadSolved(first.ShotNamed("won.png").title);
  EXPECT_EQ(won.moves, static_cast<int>(solution.size())) << first.ShotNamed("won.png").title;
  // 3 s before, then the clicks 50 ms apart, the win popup's 2 s coming after the time stopped.
  const int clicking_ms = static_cast<int>(solution.size()) * 50;
  // The bounds allow a second either way for the button flashes and the dropped part of a second.
  // With 40 moves the clicks take 2000 ms, so 4 to 6 seconds pass.
  EXPECT_GE(won.seconds, (3000 + clicking_ms - 1000) / 1000);
  EXPECT_LE(won.seconds, (3000 + clicking_ms + 1000) / 1000);
  EXPECT_FALSE(won.newBest);
  EXPECT_TRUE(won.firstBest) << first.ShotNamed("won.png").title;
  // The score stands through the menu, PLAY again and PATTERNS; BUILD starts a new one.
  EXPECT_EQ(first.ShotNamed("menu.png").title, first.ShotNamed("won.png").title);
  EXPECT_EQ(first.ShotNamed("replay.png").title, first.ShotNamed("won.png").title);
  // A move after the win (the piece beside the hole slid back) leaves the count of the win.
  EXPECT_EQ(first.ShotNamed("moved.png").title, first.ShotNamed("won.png").title);
  EXPECT_EQ(first.ShotNamed("pattern.png").title, first.ShotNamed("won.png").title);
  EXPECT_EQ(first.ShotNamed("rebuilt.png").title, "TESSELIMBRA");
  // PLAY names the best kept for the picture and board.
  EXPECT_EQ(first.ShotNamed("fresh.png").title, "TESSELIMBRA - 0 moves - 0:00 - best " +
                                                    std::to_string(won.moves) + " moves " +
                                                    PlayedTime(won.seconds * 1000));
  // A record is the picture's name, the number of pieces, the moves and the seconds, closed by CR
  // and LF. Comparing the whole file also shows that it holds this one record and no more.
  const std::string kept =
      "COFFEE 25 " + std::to_string(won.moves) + " " + std::to_string(won.seconds) + "\r\n";
  EXPECT_EQ(ReadHostFile(BestWinsFile), kept);

  // The same moves without the wait: a new best, and the file holds it instead.
  const GameRun second = RunReplay(Start + Patterns + Build25 + solve);
  const SolvedTitle faster = ReadSolved(second.ShotNamed("won.png").title);
  // With the move count equal, only the seconds can make this win the better one. The run finds
  // the first record because both use the same directory.
  EXPECT_EQ(faster.moves, won.moves);
  EXPECT_LT(faster.seconds, won.seconds);
  EXPECT_TRUE(faster.newBest) << second.ShotNamed("won.png").title;
  EXPECT_FALSE(faster.firstBest);
  const std::string best =
      "COFFEE 25 " + std::to_string(faster.moves) + " " + std::to_string(faster.seconds) + "\r\n";
  EXPECT_EQ(ReadHostFile(BestWinsFile), best);

  // Slower again: no new best, the file as it was.
  const GameRun third = RunReplay(Start + Patterns + Build25 + Play + Wait(2000) + StopPlay + solve);
  EXPECT_FALSE(ReadSolved(third.ShotNamed("won.png").title).newBest);
  EXPECT_FALSE(ReadSolved(third.ShotNamed("won.png").title).firstBest);
  // Proves the third win really was slower, so the missing "a new best" can't come from a tie.
  EXPECT_GT(ReadSolved(third.ShotNamed("won.png").title).seconds, faster.seconds);
  EXPECT_EQ(ReadHostFile(BestWinsFile), best);
}

// Hints are taken on both sides of a save, so the count has to last through STOP-PLAY and SAVE to
// reach 2 at the win.
TEST_F(ScoreKeeperGame, AWinAfterAHintIsNeverKeptAndBuildOrLoadStartsTheHintsAgain) {
  const size_t half = 2;
  // Two different key codes ask for a hint, and each use counts: the title shows 1 hint after the
  // first and the win shows 2.
  const std::string hint = "key 104\nwait 400\n", hintAgain = "key 72\nwait 400\n";
  const GameRun run = RunReplay(Start + Patterns + Build25 + Play + hint + Shot("hinted.png") +
                                ClickCells(solution, 0, half) + StopPlay + Save + Play + hintAgain +
                                ClickCells(solution, half, solution.size()) + Wait(500) + Shot("won.png") +
                                Wait(2000) + StopPlay + Load + Play + Wait(100) + Shot("loaded.png") +
                                StopPlay + Patterns + Build25 + Play + Wait(100) + Shot("rebuilt.png"));
  // A hint counts as a hint only and leaves the moves at 0.
  EXPECT_EQ(run.ShotNamed("hinted.png").title, "TESSELIMBRA - 0 moves - 0:00 - 1 hint");
  const std::string won = run.ShotNamed("won.png").title;
  // The match covers the whole title, so a "first best" ending after the hints would fail here
  // too.
  EXPECT_TRUE(std::regex_match(won, std::regex("TESSELIMBRA - solved in " + std::to_string(solution.size()) +
                                               R"( moves - \d+:\d\d - 2 hints)")))
      << won;
  EXPECT_FALSE(fs::exists(BestWinsFile)) << "a first win for the picture, but after hints";
  // The game was saved after one hint and two moves, yet it comes back with neither. No best is
  // named, since the win before it was not kept.
  EXPECT_EQ(run.ShotNamed("loaded.png").title, "TESSELIMBRA - 0 moves - 0:00");
  EXPECT_EQ(run.ShotNamed("rebuilt.png").title, "TESSELIMBRA - 0 moves - 0:00");
}

TEST_F(ScoreKeeperGame, LoadStartsTheScoreAgainAndEndsAWin) {
  // Three moves and more than 1.5 s are spent before SAVE, so a score carried over by LOAD would
  // show in the later titles.
  const size_t half = 3;
  // Saved after three moves, then solved; the STOP-PLAY click waits for the win popup to go.
  const GameRun run =
      RunReplay(Start + Patterns + Build25 + Play + ClickCells(solution, 0, half) + Wait(1500) + StopPlay +
                Save + Play + ClickCells(solution, half, solution.size()) + Wait(500) + Shot("won.png") +
                Wait(2000) + StopPlay + Load + Shot("loaded.png") + Play + Wait(1200) + Shot("playing.png") +
                ClickCells(solution, half, half + 1) + Shot("moved.png"));
  const SolvedTitle won = ReadSolved(run.ShotNamed("won.png").title);
  // The win counts the moves from before SAVE as well: saving and returning to PLAY goes on with
  // the same score.
  EXPECT_EQ(won.moves, static_cast<int>(solution.size()));
  EXPECT_EQ(run.ShotNamed("loaded.png").title, "TESSELIMBRA");
  // A game saved in this run is counted under its picture, whose best the win made.
  const std::string best =
      " - best " + std::to_string(won.moves) + " moves " + PlayedTime(won.seconds * 1000);
  // Play's 200 ms and the 1200 ms wait make about 1.4 s, hence 0:01. Had the time before the save
  // come back, it would read more.
  EXPECT_EQ(run.ShotNamed("playing.png").title, "TESSELIMBRA - 0 moves - 0:01" + best);
  // The loaded board is the saved one: the next move of the solution is a move.
  EXPECT_EQ(run.ShotNamed("moved.png").title, "TESSELIMBRA - 1 move - 0:01" + best);
}

TEST_F(ScoreKeeperGame, AWinIsKeptUnderTheNameOfThePictureItsBoardWasCutFrom) {
  // A picture that cannot be read, listed before COFFEE.
  WriteHostFile("BROKEN.PCX", "not a picture");
  // BROKEN.PCX takes the first row of the list and moves COFFEE to the second, 14 pixels lower.
  // The shared Patterns fragment clicks the first row, so it can't be used here.
  const std::string coffee = "click 50 40\nwait 200\n" + PressAt(40, 76) + PressAt(145, 41) + Wait(300);
  const std::string broken = "click 50 40\nwait 200\n" + PressAt(40, 62) + PressAt(145, 41) + Wait(2500);
  // The wait after the last move outlasts the 2 s win popup, so that the STOP-PLAY click is taken.
  const std::string solve = Play + ClickCells(solution, 0, solution.size()) + Wait(2500) + StopPlay;
  // The order matters: the last case loads the game that the case before it saved in the same
  // directory. One solution serves them all because every board starts out the same.
  const struct {
    const char* name;
    std::string replay;
    const char* picture;
  } cases[] = {
      {"the picture PATTERNS drew", Start + coffee + Build25 + solve, "COFFEE"},
      {"none once a later picture failed", Start + coffee + broken + Build25 + solve, NoPictureName},
      {"a game this run saved, loaded after another picture",
       Start + coffee + Build25 + Save + broken + Load + solve, "COFFEE"},
      {"the game another run saved", Start + Load + solve, SavedGamePictureName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the record of an earlier case could stand and pass for this one's. Removing a
    // file that isn't there, as in the first round, is no error.
    fs::remove(BestWinsFile);
    RunReplay(c.replay);
    // The seconds are left out because they depend on each replay's timing. The closing space
    // keeps a longer move count from matching: "40 " is not the start of "401 ".
    const std::string record = std::string(c.picture) + " 25 " + std::to_string(solution.size()) + " ";
    EXPECT_EQ(ReadHostFile(BestWinsFile).substr(0, record.size()), record) << ReadHostFile(BestWinsFile);
  }
}

TEST_F(ScoreKeeperGame, AShotFileOfTheProgramCarriesTheTitle) {
  WriteHostFile("run.rep",
                Start + Patterns + Build25 + Play + Wait(1500) + ClickCells(solution, 0, 2) + Shot("a.png"));
  // Runs the real program in a process of its own. The quotes keep a path with spaces in one
  // piece, and both output streams go to out.txt, which is printed if the run fails.
  const std::string command =
      "'" + std::string(TESSELIMBRA_BINARY) + "' --headless --replay run.rep >out.txt 2>&1";
  const int status = std::system(command.c_str());
  // std::system returns a wait status here, not the exit code, and WEXITSTATUS means something
  // only after a normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << ReadHostFile("out.txt");
  const IndexedPng shot = ReadIndexedPng("a.png");
  ASSERT_NE(shot.width, 0);
  const std::vector<std::pair<std::string, std::string>>& texts = shot.texts;
  // The full list is compared, so the title must be the only text in the PNG. The 200 ms of Play,
  // 1500 ms of waiting and two clicks make about 1.8 s, hence 0:01.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Title", "TESSELIMBRA - 2 moves - 0:01"}};
  EXPECT_EQ(texts, expected);
}

// The host hears when PLAY starts and when it stops, once each, and nothing from the other events.
class ScoreKeeperDesktop : public GameTest {};

// Sends the events by hand instead of playing a game. host.playRunning gathers what the host was
// told, in order, so a repeated or missing call shows up as a different list.
TEST_F(ScoreKeeperDesktop, TellsTheHostWhenPlayStartsAndStops) {
  // Has to come before the first event, since it is what puts the score keeper behind
  // PlayListener().
  AttachScoreKeeper();
  PlayEvents& events = PlayListener();
  events.Built();
  EXPECT_TRUE(host.playRunning.empty()) << "nothing before PLAY";
  events.PlayStarted();
  EXPECT_EQ(host.playRunning, std::vector<bool>{true});
  EXPECT_TRUE(PlayRunning());
  events.PlayPassed();
  events.Moved();
  events.Hinted();
  events.Solved(Kind25());
  events.PlayPassed();
  EXPECT_EQ(host.playRunning, std::vector<bool>{true}) << "passes, moves, hints and the win change nothing";
  events.PlayStopped();
  events.Loaded();
  events.PlayStarted();
  events.PlayStopped();
  // One true and one false for each of the two rounds of PLAY; the Loaded between them adds
  // nothing.
  EXPECT_EQ(host.playRunning, (std::vector<bool>{true, false, true, false}));
  EXPECT_FALSE(PlayRunning());
  // The keeper is reached through free functions and outlives this test, so it is reset for the
  // next one. The checks above are all EXPECTs, so a failed one still gets here.
  ResetScoreKeeper();
}

}  // namespace
