// The game in progress kept beside the saved game and brought back at the next start: the ways
// out, what leaves nothing kept, what is set aside, and how often a changing game is written.
#include "keeper/game_keeper.h"

#include <regex>

#include "files/selector_support.h"
#include "keeper/score_keeper.h"
#include "main/main_program.h"
#include "puzzle/build.h"
#include "puzzle/puzzle_fixture.h"
#include "puzzle/saved_game.h"
#include "puzzle/slide_solver.h"

namespace {

using namespace puzzle_test;

std::string Press(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown\nwait 80\nup\nwait 80\n";
}
std::string Wait(int ms) { return "wait " + std::to_string(ms) + "\n"; }
std::string TakeShot(const std::string& name) { return "shot " + name + "\n"; }
const std::string Start = "wait 200\n";
const std::string Patterns =
    "click 50 40\nwait 200\n" + Press(240 + 40, 70 + 62) + Press(240 + 145, 70 + 41) + "wait 300\n";
const std::string Build25 = "click 50 60\nwait 200\n" + PressAt(40, 76) + PressAt(140, 40) + "wait 200\n";
const std::string Play = "click 50 80\nwait 200\n", StopPlay = "click 50 320\nwait 300\n";
const std::string Load = "click 50 100\nwait 300\n", Save = "click 50 120\nwait 300\n";
const std::string View = "click 50 140\nwait 300\n", Number = "click 50 165\nwait 300\n";
const std::string Exit = "click 50 205\nwait 300\n", Hint = "key 104\nwait 400\n";

std::string ClickCells(const std::vector<int>& cells, size_t from, size_t to) {
  std::string replay;
  for (size_t i = from; i < to && i < cells.size(); ++i) {
    const Point at = CellOrigin(Kind25(), cells[i] % 5, cells[i] / 5);
    replay += "click " + std::to_string(at.x + 50) + " " + std::to_string(at.y + 30) + "\nwait 50\n";
  }
  return replay;
}

// The screen but for the date and time panels at its top corners.
bool SameOutsideTheClocks(const Shot& a, const Shot& b, std::string& where) {
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      if (y < 30 && (x < 125 || x >= 535)) continue;
      if (At(a, x, y) != At(b, x, y)) {
        where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return false;
      }
    }
  return a.palette == b.palette || (where = "the palette", false);
}

// Moves and seconds of a title in PLAY, with its hints; moves -1 when it is no such title.
struct PlayTitle {
  int moves = -1, seconds = -1, hints = 0;
};
PlayTitle ReadPlayTitle(const std::string& title) {
  std::smatch m;
  PlayTitle t;
  if (!std::regex_match(title, m,
                        std::regex(R"(TESSELIMBRA - (\d+) moves? - (\d+):(\d\d)(?: - (\d+) hints?)?)")))
    return t;
  t.moves = std::stoi(m[1]);
  t.seconds = std::stoi(m[2]) * 60 + std::stoi(m[3]);
  t.hints = m[4].matched ? std::stoi(m[4]) : 0;
  return t;
}

class GameKeeperGame : public PuzzleTest {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    fs::copy_file(fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures/COFFEE.PCX", "COFFEE.PCX");
    // Every run builds the same board: the generator starts from seed 0.
    const GameRun fresh = RunReplay(Start + TakeShot("start.png") + Patterns + Build25);
    startUp = fresh.ShotNamed("start.png");
    solution = SolveBySliding(5, ReadingOrder(Kind25()));
    ASSERT_GT(solution.size(), 10u);
    KeepGamesInProgress(true);
  }
  void TearDown() override {
    KeepGamesInProgress(false);
    PuzzleTest::TearDown();
  }
  // The folder as at the start: the picture only.
  static void ClearFolder() {
    for (const std::string& name : HostNames())
      if (name != "COFFEE.PCX") fs::remove_all(name);
  }
  Shot startUp;
  std::vector<int> solution;
};

// Each way out keeps the game: the next start shows the screen as it was left (the labels and the
// thumbnail with it) and PLAY goes on counting from its moves, time and hints.
TEST_F(GameKeeperGame, EveryWayOutKeepsTheGameAndTheNextStartBringsItBack) {
  const std::string game = Start + Patterns + Build25 + Number + View + Play + Hint +
                           ClickCells(solution, 0, 3) + Wait(1500) + TakeShot("counts.png") + StopPlay +
                           TakeShot("left.png");
  const struct {
    const char* name;
    std::string wayOut;
  } cases[] = {
      {"EXIT", Exit},
      // The host ends the run from a query, as a closed window, Ctrl+Q and each stop signal do.
      {"the host ends the run in the menu", Wait(500)},
      {"the host ends the run in PLAY", Play + Wait(50)},
  };
  // The same game without the labels, for the picture NUMBER gives back.
  const GameRun plain = RunReplay(Start + Patterns + Build25 + View + Play + Hint +
                                  ClickCells(solution, 0, 3) + StopPlay + TakeShot("plain.png"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearFolder();
    const GameRun left = RunReplay(game + c.wayOut);
    ASSERT_EQ(left.exitCode, 0) << left.err;
    EXPECT_EQ(HostNames(), (std::vector<std::string>{"COFFEE.PCX", KeptGameFile, KeptPaletteFile}));
    const PlayTitle before = ReadPlayTitle(left.ShotNamed("counts.png").title);
    ASSERT_EQ(before.moves, 3) << left.ShotNamed("counts.png").title;
    ASSERT_EQ(before.hints, 1);

    const GameRun back = RunReplay(Start + TakeShot("back.png") + Play + Wait(100) + TakeShot("playing.png") +
                                   StopPlay + Number + TakeShot("unnumbered.png"));
    std::string where;
    EXPECT_TRUE(SameOutsideTheClocks(back.ShotNamed("back.png"), left.ShotNamed("left.png"), where)) << where;
    const PlayTitle after = ReadPlayTitle(back.ShotNamed("playing.png").title);
    EXPECT_EQ(after.moves, before.moves) << back.ShotNamed("playing.png").title;
    EXPECT_EQ(after.hints, before.hints);
    EXPECT_GE(after.seconds, before.seconds);
    EXPECT_LE(after.seconds, before.seconds + 1);
    // The labels came back as labels: NUMBER takes them off the picture again.
    EXPECT_TRUE(PictureOf(back.ShotNamed("unnumbered.png").pixels) ==
                PictureOf(plain.ShotNamed("plain.png").pixels));
  }
}

// A won board and a new picture leave nothing kept; SAVE and LOAD leave LASTGAME.MOS as SAVE
// wrote it, and the loaded game is the one kept.
TEST_F(GameKeeperGame, AWinOrANewPictureLeavesNothingKeptAndSaveIsSaves) {
  const struct {
    const char* name;
    std::string replay;
  } cases[] = {
      {"a won board", Start + Patterns + Build25 + Play + ClickCells(solution, 0, solution.size()) +
                          Wait(2500) + StopPlay + Exit},
      {"PATTERNS after BUILD",
       Start + Patterns + Build25 + Play + ClickCells(solution, 0, 2) + StopPlay + Patterns + Exit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearFolder();
    ASSERT_EQ(RunReplay(c.replay).exitCode, 0);
    EXPECT_FALSE(fs::exists(KeptGameFile));
    EXPECT_FALSE(fs::exists(KeptPaletteFile));
    const GameRun next = RunReplay(Start + TakeShot("next.png"));
    std::string where;
    EXPECT_TRUE(SameOutsideTheClocks(next.ShotNamed("next.png"), startUp, where)) << where;
  }

  ClearFolder();
  ASSERT_EQ(RunReplay(Start + Patterns + Build25 + Save).exitCode, 0);
  const std::string saved = ReadHostFile(SavedGameFile);
  ASSERT_EQ(saved.size(), 155776u);
  ClearFolder();
  const GameRun round = RunReplay(Start + Patterns + Build25 + Save + Play + ClickCells(solution, 0, 2) +
                                  StopPlay + Load + TakeShot("loaded.png") + Exit);
  EXPECT_TRUE(ReadHostFile(SavedGameFile) == saved) << "LASTGAME.MOS as SAVE wrote it";
  EXPECT_TRUE(ReadHostFile(KeptGameFile) == saved) << "the loaded game is the one kept";
  const GameRun next = RunReplay(Start + TakeShot("next.png"));
  std::string where;
  EXPECT_TRUE(SameOutsideTheClocks(next.ShotNamed("next.png"), round.ShotNamed("loaded.png"), where))
      << where;
  EXPECT_TRUE(ReadHostFile(SavedGameFile) == saved) << "bringing the game back leaves LASTGAME.MOS alone";
}

// A kept game that is not whole is set aside under new names, byte for byte, and the game starts
// as it always did.
TEST_F(GameKeeperGame, AKeptGameThatIsNotWholeIsSetAsideAndTheGameStartsAsEver) {
  ASSERT_EQ(
      RunReplay(Start + Patterns + Build25 + Play + ClickCells(solution, 0, 2) + StopPlay + Exit).exitCode,
      0);
  const std::string game = ReadHostFile(KeptGameFile), palette = ReadHostFile(KeptPaletteFile);
  ClearFolder();
  ASSERT_EQ(
      RunReplay(Start + Patterns + Build25 + Play + ClickCells(solution, 0, 4) + StopPlay + Exit).exitCode,
      0);
  const std::string otherPalette = ReadHostFile(KeptPaletteFile);
  ASSERT_NE(otherPalette.substr(0, SavedPaletteBytes), palette.substr(0, SavedPaletteBytes));
  const struct {
    const char* name;
    std::optional<std::string> game, palette;
  } cases[] = {
      {"the game cut short", game.substr(0, 100000), palette},
      {"the game a byte too long", game + "x", palette},
      {"the colours cut short", game, palette.substr(0, 14)},
      {"the counts cut short", game, palette.substr(0, palette.size() - 3)},
      {"the counts unreadable", game, palette.substr(0, SavedPaletteBytes) + "many moves\r\n"},
      {"the colours of another game", game, otherPalette},
      {"no colours", game, std::nullopt},
      {"colours alone", std::nullopt, palette},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearFolder();
    WriteHostFile("RESUME-1.MOS", "an earlier one");
    if (c.game) WriteHostFile(KeptGameFile, *c.game);
    if (c.palette) WriteHostFile(KeptPaletteFile, *c.palette);
    const GameRun run = RunReplay(Start + TakeShot("start.png") + Play + Wait(100));
    EXPECT_EQ(run.err, "");
    std::string where;
    EXPECT_TRUE(SameOutsideTheClocks(run.ShotNamed("start.png"), startUp, where)) << where;
    EXPECT_FALSE(Built25 || Built100);
    EXPECT_EQ(ReadHostFile("RESUME-1.MOS"), "an earlier one");
    std::vector<std::string> expected = {"COFFEE.PCX", "RESUME-1.MOS"};
    if (c.game) expected.push_back("RESUME-2.MOS");
    if (c.palette) expected.push_back("RESUME-2.PAL");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(HostNames(), expected);
    if (c.game) {
      EXPECT_TRUE(ReadHostFile("RESUME-2.MOS") == *c.game);
    }
    if (c.palette) {
      EXPECT_TRUE(ReadHostFile("RESUME-2.PAL") == *c.palette);
    }
  }
}

// A write of the kept game stopped between its two files: the next start puts the colours and
// counts left in their temporary beside the game they belong to, and brings that game back.
TEST_F(GameKeeperGame, TheStartFinishesAKeptGameWhoseWriteWasStopped) {
  const auto keptAfter = [&](size_t moves) {
    ClearFolder();
    EXPECT_EQ(RunReplay(Start + Patterns + Build25 + Play + ClickCells(solution, 0, moves) + StopPlay + Exit)
                  .exitCode,
              0);
    return std::pair{ReadHostFile(KeptGameFile), ReadHostFile(KeptPaletteFile)};
  };
  const auto [twoGame, twoCounts] = keptAfter(2);
  const auto [fourGame, fourCounts] = keptAfter(4);
  ClearFolder();
  WriteHostFile(KeptGameFile, fourGame);
  WriteHostFile(KeptPaletteFile, twoCounts);
  WriteHostFile("RESUMPAL.NEW.77.1", fourCounts);
  WriteHostFile("RESUME.NEW.77.2", twoGame);
  const GameRun run = RunReplay(Start + Play + Wait(100) + TakeShot("playing.png"));
  EXPECT_EQ(ReadPlayTitle(run.ShotNamed("playing.png").title).moves, 4) << run.ShotNamed("playing.png").title;
  EXPECT_EQ(HostNames(), (std::vector<std::string>{"COFFEE.PCX", KeptGameFile, KeptPaletteFile}));
}

// While the game changes it is written at most every 10 s: a move right after a write waits,
// and is on the disk once 10 s have passed since that write.
TEST_F(GameKeeperGame, AChangingGameIsWrittenAtMostEveryTenSeconds) {
  std::vector<std::pair<std::string, std::string>> seen;  // shot, the moves RESUME.PAL counts
  Replay replay;
  std::string error;
  ASSERT_TRUE(ParseReplay(Start + Patterns + Build25 + Play + ClickCells(solution, 0, 1) + Wait(2000) +
                              TakeShot("a") + ClickCells(solution, 1, 2) + Wait(11000) + TakeShot("b") +
                              ClickCells(solution, 2, 3) + Wait(1000) + TakeShot("c"),
                          replay, error))
      << error;
  HeadlessHost host(std::move(replay), [&](const ShotPicture& shot, std::string&) {
    const std::string palette = ReadHostFile(KeptPaletteFile);
    const size_t space = palette.find(' ', SavedPaletteBytes);
    seen.emplace_back(std::string(shot.file),
                      palette.size() > SavedPaletteBytes && space != std::string::npos
                          ? palette.substr(SavedPaletteBytes, space - SavedPaletteBytes)
                          : "none");
    return true;
  });
  ASSERT_EQ(RunGame(host), 0);
  // The new board was written at once and its first move waits; the second move is written 10 s
  // after the board; the third waits for the next 10 s.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"a", "0"}, {"b", "2"}, {"c", "2"}}));
}

// A replay neither keeps a game nor brings one back: PATTERNS would have taken the kept one.
TEST_F(GameKeeperGame, AHeadlessReplayNeitherKeepsNorBringsBack) {
  ClearFolder();
  ASSERT_EQ(
      RunReplay(Start + Patterns + Build25 + Play + ClickCells(solution, 0, 2) + StopPlay + Exit).exitCode,
      0);
  const std::string game = ReadHostFile(KeptGameFile), palette = ReadHostFile(KeptPaletteFile);
  WriteHostFile("run.rep", Start + TakeShot("start.png") + Patterns + Build25 + Exit);
  const std::string command =
      // Double quotes, which both the POSIX shell and the Windows command processor take.
      "\"" + std::string(TESSELIMBRA_BINARY) + "\" --headless --replay run.rep >out.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadHostFile("out.txt");
  EXPECT_TRUE(ReadHostFile(KeptGameFile) == game);
  EXPECT_TRUE(ReadHostFile(KeptPaletteFile) == palette);
  ClearFolder();
  WriteHostFile("run.rep", Start + Patterns + Build25 + Exit);
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadHostFile("out.txt");
  EXPECT_FALSE(fs::exists(KeptGameFile));
}

}  // namespace
