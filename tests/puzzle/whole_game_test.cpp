// Whole games through the menu: a picture, a build, labels, moves, SAVE and EXIT; then LOAD
// in a fresh run, VIEW, NUMBER and more moves.
#include <sys/wait.h>

#include "platform/hosting/display.h"
#include "puzzle/numbers.h"
#include "puzzle/puzzle_fixture.h"
#include "puzzle/saved_game.h"

namespace {

using namespace puzzle_test;

// Menu buttons and the selector's first list row and ENTER button (dialog at (240, 70)), held
// as a player holds them.
std::string Press(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown\nwait 80\nup\nwait 80\n";
}
const std::string Start = "wait 200\n";
const std::string ChooseFirst =
    "wait 200\n" + Press(240 + 40, 70 + 62) + Press(240 + 145, 70 + 41) + "wait 300\n";
const std::string Patterns = "click 50 40\n" + ChooseFirst;
const std::string Build100 = "click 50 60\n" + ChooseFirst;  // 100PIECE lists before 25PIECE
const std::string Play = "click 50 80\nwait 200\n", StopPlay = "click 50 320\nwait 300\n";
const std::string Load = "click 50 100\nwait 300\n", Save = "click 50 120\nwait 300\n";
const std::string View = "click 50 140\nwait 300\n", Number = "click 50 165\nwait 300\n";
const std::string Exit = "click 50 205\nwait 300\n";

std::string ShotLine(const std::string& name) { return "shot " + name + "\n"; }

class WholeGameTest : public PuzzleTest {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    fs::copy_file(fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures/COFFEE.PCX", "COFFEE.PCX");
  }
  // Moves that slide pieces into the hole of the built board, right or left first, then down or
  // up, in turn; the clicks for PLAY, with the model board and picture moved alike.
  std::string SomeMoves(const BoardKind& kind, int count, Page& picture) {
    std::string clicks;
    for (int i = 0; i < count; ++i) {
      Cell hole{};
      for (int r = 0; r < kind.N; ++r)
        for (int c = 0; c < kind.N; ++c)
          if (kind.Board(c, r) == 1) hole = {static_cast<int16_t>(c), static_cast<int16_t>(r)};
      const int dc = i % 2 == 0 ? (hole.c + 1 < kind.N ? 1 : -1) : 0;
      const int dr = i % 2 == 1 ? (hole.r + 1 < kind.N ? 1 : -1) : 0;
      const Cell from{static_cast<int16_t>(hole.c + dc), static_cast<int16_t>(hole.r + dr)};
      const Point a = CellOrigin(kind, from.c, from.r), b = CellOrigin(kind, hole.c, hole.r);
      clicks += "click " + std::to_string(a.x + kind.W / 2) + " " + std::to_string(a.y + kind.H / 2) +
                "\nwait 50\n";
      // The two whole cell rectangles change places; their shared border line is colour 0 in both.
      for (int y = 0; y <= kind.H; ++y)
        for (int x = 0; x <= kind.W; ++x)
          std::swap(picture[(a.y + y) * ScreenWidth + a.x + x], picture[(b.y + y) * ScreenWidth + b.x + x]);
      std::swap(kind.Board(from.c, from.r), kind.Board(hole.c, hole.r));
    }
    return clicks;
  }
};

TEST_F(WholeGameTest, PatternsBuildNumberMovesSaveThenLoadViewNumberPlayInANewRun) {
  // The first build is always the same: the generator starts from seed 0 in every run.
  const GameRun built = RunReplay(Start + Patterns + Build100 + ShotLine("built.png"));
  ASSERT_TRUE(Built100);
  Page model = built.ShotNamed("built.png").pixels;
  const std::string moves = SomeMoves(Kind100(), 4, model);
  const BoardArray<10> afterMoves = Board100;

  const GameRun first = RunReplay(Start + Patterns + Build100 + Number + Play + moves + StopPlay +
                                  ShotLine("saved.png") + Save + Exit);
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_TRUE(Board100 == afterMoves);
  const Page& saved = first.ShotNamed("saved.png").pixels;
  EXPECT_EQ(BoardLabelMismatches(saved, Kind100()), 0) << "labels travelled with their pieces";
  const std::string file = ReadHostFile("LASTGAME.MOS");
  EXPECT_EQ(file.size(), 156003u);
  EXPECT_TRUE(file == LaidOut(Kind100(), saved));
  const ThumbnailPixels thumbnail = Thumbnail;

  // A fresh run: LOAD, VIEW, NUMBER, PLAY a few moves, NUMBER again, SAVE.
  Page second = saved;
  const std::string moreMoves = SomeMoves(Kind100(), 3, second);
  const BoardArray<10> afterMoreMoves = Board100;
  const std::string replay = Start + Load + View + ShotLine("viewed.png") + Number + Play + moreMoves +
                             StopPlay + ShotLine("played.png") + Number + ShotLine("plain.png") + Save + Exit;
  const GameRun next = RunReplay(replay);
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_TRUE(Board100 == afterMoreMoves);
  const Page& viewed = next.ShotNamed("viewed.png").pixels;
  int thumbnailWrong = 0;
  for (int y = 236; y <= 294; ++y)
    for (int x = 14; x <= 96; ++x) thumbnailWrong += PageAt(viewed, x, y) != thumbnail.At(x, y);
  EXPECT_EQ(thumbnailWrong, 0) << "VIEW shows the saved game's thumbnail";
  EXPECT_EQ(BoardLabelMismatches(next.ShotNamed("played.png").pixels, Kind100()), 0);
  EXPECT_TRUE(PictureOf(next.ShotNamed("plain.png").pixels) == PictureOf(second))
      << "the loaded picture, moved, with the labels it was saved with";
  const std::string secondFile = ReadHostFile("LASTGAME.MOS");
  EXPECT_TRUE(secondFile == LaidOut(Kind100(), second));

  // The same second run by the program itself, in a process of its own, writes the same file.
  WriteHostFile("LASTGAME.MOS", file);
  WriteHostFile("run.rep", replay);
  const std::string command =
      "'" + std::string(TESSELIMBRA_BINARY) + "' --headless --replay run.rep >out.txt 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadHostFile("out.txt");
  EXPECT_TRUE(ReadHostFile("LASTGAME.MOS") == secondFile);
}

TEST_F(WholeGameTest, PatternsAfterNumberLeavesNoOldLabelsForTheNextBoard) {
  const GameRun run = RunReplay(Start + Patterns + Build100 + Number + Patterns + Build100 + Number +
                                ShotLine("labelled.png"));
  EXPECT_TRUE(Numbers100Shown);
  EXPECT_EQ(BoardLabelMismatches(run.ShotNamed("labelled.png").pixels, Kind100()), 0);
}

}  // namespace
