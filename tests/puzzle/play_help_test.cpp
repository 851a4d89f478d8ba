// Help in PLAY: undo and redo against a model's board and screen, the look at the goal and its
// exact restoring, and the solution played to the win or stopped and then finished by hand.
#include "puzzle/play_help.h"

#include <regex>

#include "files/selector_support.h"
#include "keeper/score_keeper.h"
#include "mouse/mouse.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"
#include "platform/keyboard.h"
#include "platform/testing/platform_state.h"
#include "puzzle/build.h"
#include "puzzle/numbers.h"
#include "puzzle/play.h"
#include "puzzle/puzzle_fixture.h"
#include "puzzle/slide_solver.h"
#include "puzzle/solver.h"
#include "shell/main_screen.h"
#include "shell/panels.h"

namespace {

using namespace puzzle_test;

// Whether the whole rectangle of cell a on page p, border lines included, is that of cell b on q.
bool SameCell(const Page& p, Cell a, const Page& q, Cell b, const BoardKind& kind) {
  const Point pa = CellOrigin(kind, a.c, a.r), pb = CellOrigin(kind, b.c, b.r);
  for (int dy = 0; dy <= kind.H; ++dy)
    for (int dx = 0; dx <= kind.W; ++dx)
      if (PageAt(p, pa.x + dx, pa.y + dy) != PageAt(q, pb.x + dx, pb.y + dy)) return false;
  return true;
}

// Cells of the page that do not show the image of their piece as the reference page showed it:
// the piece of each cell, by `board`, stood in the reference at its cell by `reference_board`.
int CellsAmiss(const Page& page, const std::vector<int16_t>& board, const Page& reference,
               const std::vector<int16_t>& reference_board, const BoardKind& kind) {
  int amiss = 0;
  for (int i = 0; i < kind.Pieces(); ++i) {
    const auto at = std::find(reference_board.begin(), reference_board.end(), board[static_cast<size_t>(i)]);
    const int j = static_cast<int>(at - reference_board.begin());
    const Cell cell{static_cast<int16_t>(i % kind.N), static_cast<int16_t>(i / kind.N)};
    const Cell was{static_cast<int16_t>(j % kind.N), static_cast<int16_t>(j / kind.N)};
    amiss += !SameCell(page, cell, reference, was, kind);
  }
  return amiss;
}

// Pixels below the title bar (whose clock may tick) that differ.
int BelowTitleMismatches(const Page& a, const Page& b) {
  int n = 0;
  for (int i = 25 * ScreenWidth; i < ScreenWidth * ScreenHeight; ++i)
    n += a[static_cast<size_t>(i)] != b[static_cast<size_t>(i)];
  return n;
}

std::string CellClick(const BoardKind& kind, int cell) {
  const Point at = CellOrigin(kind, cell % kind.N, cell / kind.N);
  return "click " + std::to_string(at.x + kind.W / 2) + " " + std::to_string(at.y + kind.H / 2) + "\n";
}

// The moves of a "TESSELIMBRA - N moves - ..." or "... solved in N moves ..." title; -1 for none.
int TitleMoves(const std::string& title) {
  std::smatch m;
  if (!std::regex_search(title, m, std::regex(R"(^TESSELIMBRA - (solved in )?(\d+) moves? - )"))) return -1;
  return std::stoi(m[2]);
}

// ---- PLAY on a painted board ----------------------------------------------------------------

class PlayHelpTest : public PuzzleTest {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    ResetPanels();
    DrawMainScreen();
    DrawButtons();
    DrawMenuLabels(0);
    DrawTimePanel(540, 4, 13, 15, 14, 0);
    ResetScoreKeeper();
    AttachScoreKeeper();
  }
  void TearDown() override {
    ResetScoreKeeper();
    PuzzleTest::TearDown();
  }

  // Runs PLAY on a replay that ends with a click on STOP-PLAY; true when PLAY ended on it.
  bool Play(const std::string& text) {
    Replay replay;
    std::string error;
    EXPECT_TRUE(ParseReplay(text + "wait 100\nclick 50 320\nwait 5000\nmove 5 5\n", replay, error)) << error;
    shots.clear();
    HeadlessHost headless(std::move(replay), KeepShotsIn(shots));
    InstallHost(&headless);
    bool ended = true;
    try {
      PlayPuzzle();
    } catch (const ProgramHalt&) {
      ended = false;
    }
    InstallHost(&host);
    return ended;
  }

  const Shot& ShotNamed(const std::string& file) const {
    for (const Shot& s : shots)
      if (s.file == file) return s;
    ADD_FAILURE() << "no shot named " << file;
    static const Shot none{};
    return none;
  }

  // The board of the reading order, flags and all, painted.
  void SetUpBoard(const BoardKind& kind, const std::vector<int16_t>& board, unsigned seed) {
    Built25 = Built100 = false;
    for (int i = 0; i < kind.Pieces(); ++i) {
      kind.Board(i % kind.N, i / kind.N) = board[static_cast<size_t>(i)];
      kind.Hole(i % kind.N, i / kind.N) = board[static_cast<size_t>(i)] == 1;
    }
    kind.Built() = true;
    PaintBoard(kind, seed);
  }

  std::vector<Shot> shots;
};

TEST_F(PlayHelpTest, TheGoalShowsEveryPieceAtHomeUntilAKeyOrClickThenTheBoardExactlyAsItWas) {
  const struct {
    const char* name;
    bool big, numbers, byClick;
  } cases[] = {
      {"25, ended by an arrow key", false, false, false},
      {"25 labelled, ended by a click beside the hole", false, true, true},
      {"100 labelled, ended by an arrow key", true, true, false},
      {"100, ended by a click beside the hole", true, false, true},
  };
  unsigned seed = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardKind& kind = c.big ? Kind100() : Kind25();
    ResetPuzzleState();
    Score = ScoreState{};
    SetBoard(kind, c.big ? 3 : 7, c.big ? 11 : 3);
    PaintBoard(kind, seed++);
    const Page plain = ActivePageData();
    if (c.numbers) ShowNumbers(kind);
    const Page before = ActivePageData();
    const std::vector<int16_t> board = ReadingOrder(kind);
    const Cell hole = HoleCell(kind);
    // The piece right of the hole would move on the Left arrow or on a click, were they acted on.
    ASSERT_LT(hole.c, kind.N - 1);
    const std::string end = c.byClick ? CellClick(kind, hole.r * kind.N + hole.c + 1) : "key 0\nkey 75\n";
    const size_t heap = HeapInUse();

    ASSERT_TRUE(
        Play("wait 50\nshot playing.png\nkey 32\nwait 300\nshot goal.png\nwait 700\nshot still.png\n" + end +
             "wait 100\nshot after.png\n"));

    // PLAY's own face: the menu's labels hidden, STOP-PLAY's shown; the board as it was.
    const Page& playing = ShotNamed("playing.png").pixels;
    EXPECT_EQ(CellsAmiss(playing, board, before, board, kind), 0);
    const Page& goal = ShotNamed("goal.png").pixels;
    // Each piece at its home, as it looked before the labels went on.
    for (int i = 0; i < kind.Pieces(); ++i) {
      const Cell from{static_cast<int16_t>(i % kind.N), static_cast<int16_t>(i / kind.N)};
      EXPECT_TRUE(SameCell(goal, HomeCell(kind, board[static_cast<size_t>(i)]), plain, from, kind))
          << "piece " << board[static_cast<size_t>(i)];
    }
    int outside = 0;
    for (int y = 25; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x)
        if (x < PictureLeft || x > PictureRight || y < PictureTop || y > PictureBottom)
          outside += PageAt(goal, x, y) != PageAt(playing, x, y);
    EXPECT_EQ(outside, 0) << "only the board changes";
    EXPECT_EQ(BelowTitleMismatches(ShotNamed("still.png").pixels, goal), 0) << "the goal stays until a key";
    EXPECT_EQ(BelowTitleMismatches(ShotNamed("after.png").pixels, playing), 0) << "the board back exactly";
    EXPECT_EQ(ReadingOrder(kind), board);
    EXPECT_EQ(Score.moves, 0);
    EXPECT_TRUE(MoveHistory.done.empty());
    EXPECT_EQ(HeapInUse(), heap);
    if (c.numbers) {
      EXPECT_EQ(BoardLabelMismatches(ActivePageData(), kind), 0);
    }
  }
}

TEST_F(PlayHelpTest, TheSolutionPlaysToTheWinOrStopsOnAKeyOrAClickAndTheHandFinishes) {
  const struct {
    const char* name;
    int N;
    uint32_t seed;
    const char* stop;  // nothing: the solution plays to the end
  } cases[] = {
      {"25 to the win", 5, 1, nullptr},
      {"100 to the win", 10, 2, nullptr},
      {"25 stopped by a key", 5, 3, "key 97\n"},
      {"100 stopped by a click", 10, 4, "click 375 185\n"},
      {"100 stopped by an arrow key", 10, 5, "key 0\nkey 72\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardKind& kind = c.N == 5 ? Kind25() : Kind100();
    ResetPuzzleState();
    Score = ScoreState{};
    std::filesystem::remove(BestWinsFile);
    const std::vector<int16_t> start = ScrambledBoard(c.N, c.seed, 400);
    SetUpBoard(kind, start, c.seed);
    const Page before = ActivePageData();
    const std::optional<std::vector<int>> plan = PlanSlides(c.N, start);
    ASSERT_TRUE(plan && plan->size() > 20);

    if (c.stop == nullptr) {
      ASSERT_TRUE(Play("wait 50\nkey 115\nwait 60000\nshot won.png\n"));
    } else {
      // A few moves' time, then the stop, and a while later nothing more has moved.
      ASSERT_TRUE(Play("wait 50\nkey 83\nwait 500\n" + std::string(c.stop) +
                       "wait 100\nshot stopped.png\nwait 1000\nshot later.png\n"));
      const std::vector<int16_t> stopped = ReadingOrder(kind);
      size_t made = 0;
      while (made < plan->size() &&
             AfterClicks(c.N, start,
                         std::vector<int>(plan->begin(), plan->begin() + static_cast<long>(made))) != stopped)
        ++made;
      ASSERT_LT(made, plan->size()) << "the board is no prefix of the solution, or it was solved";
      EXPECT_GT(made, 0u);
      EXPECT_EQ(CellsAmiss(ShotNamed("stopped.png").pixels, stopped, before, start, kind), 0);
      EXPECT_EQ(BelowTitleMismatches(ShotNamed("later.png").pixels, ShotNamed("stopped.png").pixels), 0);
      EXPECT_EQ(Score.moves, static_cast<int>(made));
      EXPECT_EQ(TitleMoves(ShotNamed("stopped.png").title), static_cast<int>(made));
      EXPECT_NE(ShotNamed("stopped.png").title.find(" - solution shown"), std::string::npos)
          << ShotNamed("stopped.png").title;
      EXPECT_NE(CursorMasks, &SmileCursor);
      // The hand finishes it, in a later PLAY.
      std::string clicks = "wait 50\n";
      for (const int cell : SolveBySliding(c.N, stopped)) clicks += CellClick(kind, cell) + "wait 20\n";
      ASSERT_TRUE(Play(clicks + "wait 2500\nshot won.png\n"));
    }
    EXPECT_EQ(ReadingOrder(kind), SolvedBoard(c.N));
    EXPECT_EQ(CellsAmiss(ShotNamed("won.png").pixels, SolvedBoard(c.N), before, start, kind), 0);
    EXPECT_EQ(CursorMasks, &SmileCursor) << "the win was announced";
    const std::string title = ShotNamed("won.png").title;
    EXPECT_TRUE(std::regex_match(
        title, std::regex(R"(TESSELIMBRA - solved in \d+ moves - \d+:\d\d - solution shown)")))
        << title;
    if (c.stop == nullptr) {
      EXPECT_EQ(TitleMoves(title), static_cast<int>(plan->size())) << title;
    }
    EXPECT_FALSE(std::filesystem::exists(BestWinsFile)) << "a win the solution helped is never a best";
  }
}

TEST_F(PlayHelpTest, ANewBoardEndsTheHistory) {
  for (const BoardKind* kind : {&Kind25(), &Kind100()}) {
    ResetPuzzleState();
    MoveHistory.done = {Slide{{1, 0}, {0, 0}}};
    MoveHistory.undone = {Slide{{0, 1}, {0, 0}}};
    BuildBoard(*kind);
    EXPECT_TRUE(MoveHistory.done.empty()) << kind->boardName;
    EXPECT_TRUE(MoveHistory.undone.empty()) << kind->boardName;
  }
}

// ---- Undo and redo in whole games -----------------------------------------------------------

std::string Press(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown\nwait 80\nup\nwait 80\n";
}
const std::string Start = "wait 200\n";
const std::string Patterns =
    "click 50 40\nwait 200\n" + Press(240 + 40, 70 + 62) + Press(240 + 145, 70 + 41) + "wait 300\n";
const std::string Build25 = "click 50 60\nwait 200\n" + PressAt(40, 76) + PressAt(145, 41) + "wait 200\n";
const std::string Build100 = "click 50 60\nwait 200\n" + PressAt(40, 62) + PressAt(145, 41) + "wait 200\n";
const std::string PlayClick = "click 50 80\nwait 200\n", StopPlay = "click 50 320\nwait 300\n";
const std::string Load = "click 50 100\nwait 300\n", Save = "click 50 120\nwait 300\n";

// The model of the history: what the player did, as clicks on the model's board.
struct HistoryModel {
  int N = 5;
  std::vector<int16_t> board;
  std::vector<std::pair<int, int>> done, undone;  // (the cell the piece came from, the hole it went to)
  int moves = 0;
  int holeCameFrom = -1;

  int Hole() const { return static_cast<int>(std::find(board.begin(), board.end(), 1) - board.begin()); }
  // The piece to move next: the first neighbour of the hole, right, down, left, up, that is not
  // where the hole just came from.
  int NextPiece() const {
    const int h = Hole(), c = h % N, r = h / N;
    const int options[][2] = {{c + 1, r}, {c, r + 1}, {c - 1, r}, {c, r - 1}};
    for (const auto& o : options)
      if (o[0] >= 0 && o[0] < N && o[1] >= 0 && o[1] < N && o[1] * N + o[0] != holeCameFrom)
        return o[1] * N + o[0];
    return -1;
  }
  void Slide(int from) {
    holeCameFrom = Hole();
    board = AfterClicks(N, board, {from});
    ++moves;
  }
  void Reset(const std::vector<int16_t>& b) {
    board = b;
    done.clear();
    undone.clear();
    moves = 0;
    holeCameFrom = -1;
  }
};

class HistoryGame : public PuzzleTest {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    fs::copy_file(fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures/COFFEE.PCX", "COFFEE.PCX");
    // Every run builds the same boards: the generator starts from seed 0 and only BUILD draws.
    for (const bool big : {false, true}) {
      const BoardKind& kind = big ? Kind100() : Kind25();
      const std::string& build = big ? Build100 : Build25;
      RunReplay(Start + Patterns + build + Patterns + build);
      rebuilt[big] = ReadingOrder(kind);
      RunReplay(Start + Patterns + build);
      first[big] = ReadingOrder(kind);
    }
  }
  std::vector<int16_t> first[2], rebuilt[2];
};

TEST_F(HistoryGame, UndoAndRedoFollowTheModelThroughPlayAndEndWithANewBoard) {
  // m a hand move (a click, every other one an arrow key), u Backspace, z Ctrl+Z, y Ctrl+Y,
  // p STOP-PLAY and PLAY, s STOP-PLAY, SAVE and PLAY, l STOP-PLAY, LOAD and PLAY,
  // b STOP-PLAY, PATTERNS, BUILD of the same kind and PLAY.
  const struct {
    const char* name;
    const char* steps;
  } cases[] = {
      {"undo to the start, and once more for nothing", "mmmmuzuzu"},
      {"redo to the end, and once more for nothing", "mmmmuuuuyyyyy"},
      {"a new move drops what could be redone", "mmmuumy"},
      {"the history lasts over STOP-PLAY and PLAY", "mmmpuupyu"},
      {"gone after BUILD", "mmmbmuzy"},
      {"gone after LOAD", "mmsmmlmuy"},
      {"undo and redo by turns", "mmuyuymuy"},
  };
  for (const bool big : {false, true}) {
    const BoardKind& kind = big ? Kind100() : Kind25();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.boardName) + ": " + c.name);
      HistoryModel model;
      model.N = kind.N;
      model.Reset(first[big]);
      std::vector<int16_t> saved, reference = first[big];
      std::string reference_shot = "start.png";
      std::string replay = Start + Patterns + (big ? Build100 : Build25) + PlayClick + "shot start.png\n";
      int hand = 0;
      for (const char* s = c.steps; *s != '\0'; ++s) {
        switch (*s) {
          case 'm': {
            const int from = model.NextPiece(), hole = model.Hole();
            if (hand++ % 2 == 0) {
              replay += CellClick(kind, from);
            } else {
              // The arrow points from the piece to the hole.
              const int d = from - hole;
              const int scan = d == 1 ? ScanLeft : d == -1 ? ScanRight : d > 0 ? ScanUp : ScanDown;
              replay += "key 0\nkey " + std::to_string(scan) + "\n";
            }
            model.Slide(from);
            model.done.emplace_back(from, hole);
            model.undone.clear();
            break;
          }
          case 'u':
          case 'z':
            replay += *s == 'u' ? "key 8\n" : "key 26\n";
            if (!model.done.empty()) {
              const auto move = model.done.back();
              model.done.pop_back();
              model.Slide(move.second);
              model.undone.push_back(move);
            }
            break;
          case 'y':
            replay += "key 25\n";
            if (!model.undone.empty()) {
              const auto move = model.undone.back();
              model.undone.pop_back();
              model.Slide(move.first);
              model.done.push_back(move);
            }
            break;
          case 'p': replay += StopPlay + PlayClick; break;
          case 's':
            replay += StopPlay + Save + PlayClick;
            saved = model.board;
            break;
          case 'l':
            replay += StopPlay + Load + PlayClick + "shot loaded.png\n";
            model.Reset(saved);
            reference = saved;
            reference_shot = "loaded.png";
            break;
          case 'b':
            replay += StopPlay + Patterns + (big ? Build100 : Build25) + PlayClick + "shot rebuilt.png\n";
            model.Reset(rebuilt[big]);
            reference = rebuilt[big];
            reference_shot = "rebuilt.png";
            break;
          default: FAIL() << "no step " << *s;
        }
        replay += "wait 60\n";
      }
      const GameRun run = RunReplay(replay + "wait 100\nshot end.png\n");
      EXPECT_EQ(ReadingOrder(kind), model.board);
      EXPECT_EQ(CellsAmiss(run.ShotNamed("end.png").pixels, model.board, run.ShotNamed(reference_shot).pixels,
                           reference, kind),
                0);
      // The game's history holds what the model's does.
      const auto cells = [&](const std::vector<Slide>& slides) {
        std::vector<std::pair<int, int>> pairs;
        for (const Slide& m : slides)
          pairs.emplace_back(m.from.r * kind.N + m.from.c, m.to.r * kind.N + m.to.c);
        return pairs;
      };
      EXPECT_EQ(cells(MoveHistory.done), model.done);
      EXPECT_EQ(cells(MoveHistory.undone), model.undone);
      // Every move, undo and redo that moved a piece is a move of the title.
      EXPECT_EQ(TitleMoves(run.ShotNamed("end.png").title), model.moves) << run.ShotNamed("end.png").title;
    }
  }
}

}  // namespace
