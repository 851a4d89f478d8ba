// A whole game by keys alone: Tab, Up and Down over the menu's buttons and the selector's rows,
// Enter and Space to click, F1 for the line of how to play, the arrows in PLAY.
#include <fstream>
#include <sstream>

#include "files/selector_support.h"
#include "keeper/best_wins.h"
#include "keeper/score_keeper.h"
#include "platform/keyboard.h"
#include "puzzle/build.h"
#include "puzzle/puzzle_fixture.h"
#include "puzzle/slide_solver.h"

namespace {

using namespace puzzle_test;

std::string Key(int code) { return "key " + std::to_string(code) + "\nwait 40\n"; }
std::string Scan(int scan) { return "key 0\nkey " + std::to_string(scan) + "\nwait 40\n"; }
const std::string Tab = Key(9), Enter = Key(13), Space = Key(' ');
const std::string Up = Scan(ScanUp), Down = Scan(ScanDown), F1 = Scan(ScanF1);

// The arrows that slide the pieces of these cells, one after the other, into the hole.
std::string Arrows(int N, std::vector<int16_t> board, const std::vector<int>& cells) {
  std::string keys;
  for (const int cell : cells) {
    const int hole = static_cast<int>(std::find(board.begin(), board.end(), 1) - board.begin());
    // The arrow points from the piece to the hole.
    const int d = cell - hole;
    keys += Scan(d == 1 ? ScanLeft : d == -1 ? ScanRight : d > 0 ? ScanUp : ScanDown);
    board = AfterClicks(N, board, {cell});
  }
  return keys;
}

class KeyboardGame : public PuzzleTest {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    fs::copy_file(fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures/COFFEE.PCX", "COFFEE.PCX");
  }
};

TEST_F(KeyboardGame, FromPatternsToTheWinByKeysAlone) {
  // From the start-up pointer, beside the column: Tab goes to PATTERNS and Enter opens it. In
  // the selector Down goes to the name box, then to COFFEE, Space takes it, Tab goes on to ENTER.
  const std::string patterns = Tab + Enter + "wait 200\n" + Down + Down + Space + Tab + Enter + "wait 400\n";
  // Back in the menu the pointer is where ENTER was: Up goes round to EXIT, Down to PATTERNS and
  // BUILD. The selector lists 100PIECE and 25PIECE.
  const std::string build =
      Up + Down + Down + Enter + "wait 200\n" + Tab + Tab + Tab + Enter + Tab + Enter + "wait 400\n";
  const std::string play = Tab + Tab + Tab + Enter + "wait 300\n";
  const GameRun built = RunReplay("wait 200\n" + patterns + build + "shot built.png\n");
  ASSERT_TRUE(Built25) << "the keys built the 25-piece board";
  const std::vector<int16_t> board = ReadingOrder(Kind25());
  const std::vector<int> solution = SolveBySliding(5, board);
  ASSERT_GT(solution.size(), 10u);

  const GameRun run = RunReplay("wait 200\n" + F1 + "wait 100\nshot help.png\nwait 4500\nshot later.png\n" +
                                patterns + build + play + "shot playing.png\n" + Arrows(5, board, solution) +
                                "wait 500\nshot won.png\n");
  EXPECT_EQ(run.ShotNamed("help.png").title, std::string("TESSELIMBRA - ") + HowToPlayLine);
  EXPECT_EQ(run.ShotNamed("later.png").title, "TESSELIMBRA") << "the line stays a few seconds";
  EXPECT_EQ(run.ShotNamed("playing.png").title, "TESSELIMBRA - 0 moves - 0:00");
  EXPECT_EQ(ReadingOrder(Kind25()), SolvedBoard(5));
  const std::string won = run.ShotNamed("won.png").title;
  const std::string moves = std::to_string(solution.size());
  EXPECT_TRUE(won.starts_with("TESSELIMBRA - solved in " + moves + " moves - ")) << won;
  EXPECT_TRUE(won.ends_with(" - a first best")) << won;
  EXPECT_EQ(ReadHostFile(BestWinsFile).substr(0, 11 + moves.size()), "COFFEE 25 " + moves + " ");
  EXPECT_EQ(run.exitCode, 0);
}

TEST(HowToPlay, TheReadmesSectionOpensWithTheLineThatF1Shows) {
  std::ifstream readme(fs::path(TESSELIMBRA_SOURCE_DIR) / "README.md");
  std::stringstream text;
  text << readme.rdbuf();
  const std::string all = text.str();
  const size_t section = all.find("## How to play\n\n");
  ASSERT_NE(section, std::string::npos);
  const size_t start = section + 16;
  EXPECT_EQ(all.substr(start, all.find('\n', start) - start), std::string(HowToPlayLine) + ".");
}

}  // namespace
