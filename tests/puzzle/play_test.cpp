#include "puzzle/play.h"

#include <numeric>

#include "files/selector_support.h"
#include "keeper/score_keeper.h"
#include "mouse/mouse.h"
#include "platform/glyphs.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"
#include "puzzle/build.h"
#include "puzzle/hint.h"
#include "puzzle/play_events.h"
#include "puzzle/puzzle_fixture.h"
#include "puzzle/slide_solver.h"
#include "shell/main_screen.h"
#include "shell/panels.h"
#include "support/glyph_check.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace {

uint8_t At(const Page& p, int x, int y) { return p[y * ScreenWidth + x]; }

// Asks for a pixel of the popup's colour as well as both lines of text, so neither matches on its
// own.
bool ShowsWinPopup(const Page& p) {
  return At(p, 220, 150) == 12 && ShowsText(p, 30, 12, "YOU WIN:", 15) &&
         ShowsText(p, 30, 13, "You lucky dog.", 15);
}

// Pixels of colour 0 inside a button's face, where only its label can put them.
int LabelPixels(const Page& p, int x, int y) {
  // Covers x + 1 to x + 89 and y + 1 to y + 14, leaving out the border. For STOP-PLAY at (10, 312)
  // that is 11..99 by 313..326, the same area in which the button reacts to a click.
  int n = 0;
  for (int yy = y + 1; yy < y + 15; ++yy)
    for (int xx = x + 1; xx < x + 90; ++xx) n += At(p, xx, yy) == 0;
  return n;
}

class PlayTest : public puzzle_test::PuzzleScreenTest {
 protected:
  // The base class opens the graphics first, since everything after it draws. The menu is drawn as
  // it stands before PLAY is chosen, with the STOP-PLAY label hidden.
  void SetUp() override {
    PuzzleScreenTest::SetUp();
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
    PuzzleScreenTest::TearDown();
  }

  // The solved board of a kind over a striped picture, with the hole blanked and flagged.
  static void SetUpSolved(const BoardKind& kind) {
    // The stripes take colours 1 to 11 and never 0, so picture pixels can't be mistaken for the
    // blanked hole.
    for (int y = 35; y <= 335; ++y)
      for (int x = 125; x <= 625; ++x) PutPixel(x, y, 1 + (x / 3 + y / 2) % 11);
    DrawGrid(kind);
    // The view port limits the clearing to the first cell, borders included. It must go back to
    // the full screen before anything else is drawn. Tests that set up several boards reset the
    // puzzle state before each one.
    SetViewPort(125, 35, 125 + kind.W, 35 + kind.H, true);
    ClearViewPort();
    SetViewPort(0, 0, MaxX, MaxY, true);
    MarkHole(kind);
    kind.Built() = true;
  }

  // Runs PLAY on a replay; true when PLAY ended on its own, false when the replay ran out first.
  // A last pointer move, later than any popup lasts, keeps the replay going until PLAY has seen
  // its last click.
  bool Play(const std::string& text) {
    Replay replay;
    std::string error;
    EXPECT_TRUE(ParseReplay(text + "wait 5000\nmove 5 5\n", replay, error)) << error;
    shots.clear();
    HeadlessHost headless(std::move(replay), KeepShotsIn(shots));
    InstallHost(&headless);
    bool ended = true;
    try {
      PlayPuzzle();
    } catch (const ProgramHalt&) {
      ended = false;
    }
    endedAt_ms = headless.VirtualTime();
    InstallHost(&host);
    return ended;
  }

  // The solved board with its hole walked to `hole`, along the top row and then down, and the
  // score started afresh as for a new board.
  static void SetUpHoleAt(const BoardKind& kind, Cell hole) {
    // For hole (2, 2) on the 25-piece board, pieces 2 and 3 slide left along the top row, then 8
    // and 13 slide up column 2. Built comes last, so the move counts checked later start from 0
    // whatever the walk did.
    SetUpSolved(kind);
    for (int16_t c = 0; c < hole.c; ++c) MovePiece(kind, static_cast<int16_t>(c + 1), 0, c, 0);
    for (int16_t r = 0; r < hole.r; ++r) MovePiece(kind, hole.c, static_cast<int16_t>(r + 1), hole.c, r);
    PlayListener().Built();
  }

  // Returns the first shot of that name. A missing one fails the test but still yields a reference
  // to an empty static shot, so the caller can go on.
  const Shot& ShotNamed(const std::string& file) const {
    for (const Shot& s : shots)
      if (s.file == file) return s;
    ADD_FAILURE() << "no shot named " << file;
    static const Shot none{};
    return none;
  }

  std::vector<Shot> shots;
  int64_t endedAt_ms = -1;  // the virtual time when the last Play returned
};

// The page with the whole rectangles of two cells exchanged.
Page WithCellsExchanged(const Page& before, const BoardKind& kind, Cell a, Cell b) {
  // Reads only from the untouched page, so the swap needs no temporary. The loops run to W and H
  // inclusive to take both border lines. Neighbours share a line: for (1, 0) and (2, 0) on the
  // 25-piece board, x 325 is written twice, each time from another grid line.
  Page after = before;
  const Point pa = CellOrigin(kind, a.c, a.r), pb = CellOrigin(kind, b.c, b.r);
  for (int dy = 0; dy <= kind.H; ++dy)
    for (int dx = 0; dx <= kind.W; ++dx) {
      after[(pa.y + dy) * ScreenWidth + pa.x + dx] = At(before, pb.x + dx, pb.y + dy);
      after[(pb.y + dy) * ScreenWidth + pb.x + dx] = At(before, pa.x + dx, pa.y + dy);
    }
  return after;
}

// Everything below the title bar, whose clock may tick.
void ExpectSameBelowTitle(const Page& expected, const char* name) {
  const Page& page = ActivePageData();
  const auto below = static_cast<std::ptrdiff_t>(25 * ScreenWidth);
  // The quick comparison settles the usual case; the loops below only serve to name the first
  // differing pixel. An ASSERT failing here leaves this helper, not the test that called it.
  if (std::equal(page.begin() + below, page.end(), expected.begin() + below)) return;
  // Where they differ first.
  for (int y = 25; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      ASSERT_EQ(At(page, x, y), At(expected, x, y)) << name << " at " << x << "," << y;
}

// Positions are screen pixels. Cells start at 125 + W * c and 35 + H * r, with W x H being 100 x
// 60 for 25 pieces and 50 x 30 for 100. So x 325 is the line before column 2 of the small board,
// and y 66 is the first row past the line at 65 on the large one.
struct ClickCase {
  const char* name;
  bool big;  // the 100-piece board
  int x, y;
  std::optional<Cell> moved;  // the cell whose piece moves into the hole, if any
};

// The hole is at (1, 0) in every case.
const ClickCase ClickCases[] = {
    {"25: right neighbour, first pixel past the border", false, 326, 50, Cell{2, 0}},
    {"25: the border line between (1,0) and (2,0)", false, 325, 50, std::nullopt},
    {"25: left neighbour", false, 175, 65, Cell{0, 0}},
    {"25: the neighbour below", false, 275, 125, Cell{1, 1}},
    {"25: corner neighbour down-right", false, 375, 125, std::nullopt},
    {"25: corner neighbour down-left", false, 175, 125, std::nullopt},
    {"25: the hole itself", false, 275, 65, std::nullopt},
    {"25: two cells away", false, 426, 50, std::nullopt},
    {"25: outside the picture area", false, 630, 50, std::nullopt},
    {"25: the PATTERNS button", false, 50, 40, std::nullopt},
    {"25: the EXIT button", false, 50, 205, std::nullopt},
    {"100: right neighbour", true, 226, 50, Cell{2, 0}},
    {"100: the border line x 225", true, 225, 50, std::nullopt},
    {"100: the neighbour below", true, 200, 66, Cell{1, 1}},
    {"100: corner neighbour", true, 230, 66, std::nullopt},
};

TEST_F(PlayTest, AClickMovesThePieceBesideTheHoleAndNothingElse) {
  // The menu page without a board. Each case starts from it, because the one before leaves its
  // board on the screen.
  const Page face = ActivePageData();
  for (const ClickCase& c : ClickCases) {
    const BoardKind& kind = c.big ? Kind100() : Kind25();
    ResetPuzzleState();
    ActivePageForWriting() = face;
    SetUpSolved(kind);
    // Slides piece 2 into (0, 0), which leaves the hole at (1, 0), one move short of solved.
    MovePiece(kind, 1, 0, 0, 0);
    const Page before = ActivePageData();
    // Read before the run, since a move overwrites this entry. The 0 is never compared, as it
    // stands for the cases where nothing moves.
    const int16_t piece = c.moved ? kind.Board(c.moved->c, c.moved->r) : 0;
    const std::string at = std::to_string(c.x) + " " + std::to_string(c.y);
    // The last click lands on STOP-PLAY, so a true result also shows that PLAY was still reacting
    // after the click under test.
    ASSERT_TRUE(Play("wait 10\nclick " + at + "\nwait 10\nclick 50 320\n")) << c.name;

    // After a move the hole is where the piece stood; otherwise it has stayed at (1, 0).
    const Cell hole = c.moved.value_or(Cell{1, 0});
    for (int col = 0; col < kind.N; ++col)
      for (int row = 0; row < kind.N; ++row)
        ASSERT_EQ(kind.Hole(col, row), col == hole.c && row == hole.r) << c.name;
    EXPECT_EQ(kind.Board(hole.c, hole.r), 1) << c.name;
    if (c.moved) {
      EXPECT_EQ(kind.Board(1, 0), piece) << c.name;
      // The left neighbour of the 25-piece board also solves it, so this comparison needs the win
      // popup to have been taken off the page again.
      ExpectSameBelowTitle(WithCellsExchanged(before, kind, Cell{1, 0}, *c.moved), c.name);
    } else {
      EXPECT_EQ(kind.Board(0, 0), 2) << c.name;
      ExpectSameBelowTitle(before, c.name);
    }
  }
}

// Every state two runs compare: the board, the hole flags, the screen and the score.
struct PlayState {
  // Both sizes are held, so a move on one board that disturbs the other shows up too. The Built
  // flags and the cursor are not part of the state.
  BoardArray<5> board25;
  BoardArray<10> board100;
  HoleArray<5> hole25;
  HoleArray<10> hole100;
  Page page;
  ScoreState score;

  // The values are matched to the members by position, so the two lists must keep the same order.
  static PlayState Now() { return {Board25, Board100, Hole25, Hole100, ActivePageData(), Score}; }
  // The best wins kept go too: both runs find none.
  void Restore() const {
    // Removing a file that isn't there is no error, so this also works when no win has been kept
    // yet.
    std::filesystem::remove(BestWinsFile);
    Board25 = board25;
    Board100 = board100;
    Hole25 = hole25;
    Hole100 = hole100;
    ActivePageForWriting() = page;
    Score = score;
  }
};

// The cells around the hole, seen from it: a piece slides in only from one of its four sides.
struct Side {
  const char* name;
  // Added to the hole's column and row; the result may lie off the board.
  int dc, dr;
  bool slides;
};
const Side Sides[] = {
    {"left of the hole", -1, 0, true}, {"right of the hole", 1, 0, true}, {"above the hole", 0, -1, true},
    {"below the hole", 0, 1, true},    {"up and left", -1, -1, false},    {"up and right", 1, -1, false},
    {"down and left", -1, 1, false},   {"down and right", 1, 1, false},   {"the hole itself", 0, 0, false},
    {"two to the left", -2, 0, false}, {"two to the right", 2, 0, false}, {"two above", 0, -2, false},
    {"two below", 0, 2, false},
};

TEST_F(PlayTest, AClickedPieceSlidesInFromEachSideOfTheHoleAtEdgesAndCorners) {
  const Page face = ActivePageData();
  for (const BoardKind* kind : {&Kind25(), &Kind100()}) {
    const int16_t last = static_cast<int16_t>(kind->N - 1);
    // The four corners, a cell on each edge and one inside. With 13 sides and two board sizes that
    // makes 234 runs.
    const Cell holes[] = {{0, 0}, {last, 0}, {0, last}, {last, last}, {2, 0},
                          {0, 2}, {last, 2}, {2, last}, {2, 2}};
    for (const Cell hole : holes) {
      ResetPuzzleState();
      ActivePageForWriting() = face;
      SetUpHoleAt(*kind, hole);
      // Taken once per hole and restored before each side, which saves building the board again.
      const PlayState start = PlayState::Now();
      for (const Side& side : Sides) {
        const std::string name = std::string(kind->boardName) + " hole " + std::to_string(hole.c) + "," +
                                 std::to_string(hole.r) + ", " + side.name;
        start.Restore();
        const int c = hole.c + side.dc, r = hole.r + side.dr;
        const bool onBoard = c >= 0 && c <= last && r >= 0 && r <= last;
        // The middle of the cell; one off the board is clicked just beyond the board's edge there.
        const Point at = CellOrigin(*kind, c, r);
        // With the hole in column 0 of the 25-piece board, two to the left would be x 125 - 200 +
        // 50 = -25, off the screen. The clamp brings it to 122, just outside the picture.
        const int x = std::clamp(at.x + kind->W / 2, PictureLeft - 3, PictureRight + 3);
        const int y = std::clamp(at.y + kind->H / 2, PictureTop - 3, PictureBottom + 3);
        ASSERT_TRUE(Play("wait 10\nclick " + std::to_string(x) + " " + std::to_string(y) +
                         "\nwait 10\nclick 50 320\n"))
            << name;
        // The result is put aside so that the starting board can be read for the piece that should
        // have moved. Whichever state was restored last is the one that Board, Hole and the page
        // comparison see.
        const PlayState after = PlayState::Now();
        start.Restore();
        if (onBoard && side.slides) {
          const int16_t piece = kind->Board(c, r);
          after.Restore();
          EXPECT_EQ(kind->Board(hole.c, hole.r), piece) << name;
          EXPECT_EQ(kind->Board(c, r), 1) << name;
          for (int col = 0; col < kind->N; ++col)
            for (int row = 0; row < kind->N; ++row)
              ASSERT_EQ(kind->Hole(col, row), col == c && row == r) << name << " at " << col << "," << row;
          ExpectSameBelowTitle(WithCellsExchanged(start.page, *kind, hole,
                                                  Cell{static_cast<int16_t>(c), static_cast<int16_t>(r)}),
                               name.c_str());
          EXPECT_EQ(after.score.moves, 1) << name;
        } else {
          EXPECT_TRUE(after.board25 == start.board25 && after.board100 == start.board100) << name;
          EXPECT_TRUE(after.hole25 == start.hole25 && after.hole100 == start.hole100) << name;
          // Without this the active page would still be the starting one, and the comparison below
          // would hold whatever the run had drawn.
          after.Restore();
          ExpectSameBelowTitle(start.page, name.c_str());
          EXPECT_EQ(after.score.moves, 0) << name;
        }
      }
    }
  }
}

TEST_F(PlayTest, StopPlayReactsOnlyInsideItsBorder) {
  struct Case {
    int x, y;
    bool stops;
  } cases[] = {{10, 320, false}, {100, 320, false}, {50, 312, false}, {50, 327, false},
               {11, 313, true},  {99, 326, true},   {11, 326, true},  {99, 313, true}};
  SetUpSolved(Kind25());
  MovePiece(Kind25(), 1, 0, 0, 0);
  for (const Case& c : cases) {
    // No click here may change the board, so the cases share one without a reset. Where the button
    // doesn't react, the replay runs out and Play returns false.
    const std::vector<int16_t> board = ReadingOrder(Kind25());
    EXPECT_EQ(Play("wait 10\nclick " + std::to_string(c.x) + " " + std::to_string(c.y) + "\n"), c.stops)
        << c.x << "," << c.y;
    EXPECT_EQ(ReadingOrder(Kind25()), board) << c.x << "," << c.y;
  }
}

TEST_F(PlayTest, LabelsWhilePlayingAndAfter) {
  SetUpSolved(Kind25());
  MovePiece(Kind25(), 1, 0, 0, 0);
  const Page before = ActivePageData();
  ASSERT_EQ(LabelPixels(before, 10, 312), 0) << "STOP-PLAY is hidden in the menu";
  ASSERT_TRUE(Play("wait 10\nshot playing.png\nwait 10\nclick 50 320\n"));
  const Page& playing = ShotNamed("playing.png").pixels;
  EXPECT_GT(LabelPixels(playing, 10, 312), 0) << "STOP-PLAY is shown while playing";
  for (int k : {1, 2, 3, 4, 5, 6, 7, 9})
    EXPECT_EQ(LabelPixels(playing, 10, 15 + 20 * k), 0) << "menu label " << k << " hidden while playing";
  EXPECT_EQ(CursorMasks, &MoveCursor);
  ExpectSameBelowTitle(before, "after PLAY");
  // The label box at y 35 belongs to PATTERNS, whose text was gone in the shot taken while
  // playing.
  EXPECT_GT(LabelPixels(ActivePageData(), 10, 35), 0);
}

TEST_F(PlayTest, AReleaseActsWhereThePointerIsWhenPlaySeesIt) {
  SetUpSolved(Kind25());
  MovePiece(Kind25(), 1, 0, 0, 0);
  // Released over STOP-PLAY, but the pointer is over the piece right of the hole by the next poll.
  EXPECT_FALSE(Play("wait 10\nmove 50 320\ndown\nup\nmove 326 50\nwait 10\nmove 326 50\n"));
  EXPECT_EQ(Kind25().Hole(2, 0), 1);
}

TEST_F(PlayTest, TheWinIsAnnouncedOnEveryClickWhileTheBoardStaysSolved) {
  const BoardKind& kind = Kind25();
  SetUpSolved(kind);
  MovePiece(kind, 1, 0, 0, 0);
  // Each popup stands for 2 s of the virtual clock; the shots fall inside them.
  ASSERT_TRUE(
      Play("wait 10\nclick 175 65\nwait 1000\nshot solved.png\nwait 2000\n"
           "click 225 50\nwait 1000\nshot border.png\nwait 2000\nclick 50 320\n"));
  EXPECT_TRUE(ShowsWinPopup(ShotNamed("solved.png").pixels)) << "the last move solves the board";
  EXPECT_TRUE(ShowsWinPopup(ShotNamed("border.png").pixels))
      << "a click that moves nothing on a solved board";
  EXPECT_EQ(CursorMasks, &SmileCursor);

  // Entered again on the still solved board: the first click announces it once more; a move
  // that undoes it does not, and the smile stays.
  UseHandCursor();
  ASSERT_TRUE(
      Play("wait 10\nclick 600 345\nwait 1000\nshot again.png\nwait 2000\n"
           "click 275 65\nwait 1000\nshot undone.png\nwait 10\nclick 50 320\n"));
  EXPECT_TRUE(ShowsWinPopup(ShotNamed("again.png").pixels));
  EXPECT_FALSE(ShowsWinPopup(ShotNamed("undone.png").pixels));
  EXPECT_EQ(kind.Hole(1, 0), 1);
  EXPECT_EQ(CursorMasks, &SmileCursor);
}

TEST_F(PlayTest, OnlyTheBoardInReadingOrderOneToNSquaredIsSolved) {
  for (const BoardKind* kind : {&Kind25(), &Kind100()}) {
    // Writes 2 to N * N + 1; the last entry, 26 on the small board, is then replaced by 1. This is
    // the order with the hole at the end instead of the start.
    for (int i = 0; i < kind->Pieces(); ++i)
      kind->Board(i % kind->N, i / kind->N) = static_cast<int16_t>(i + 2);
    kind->Board(kind->N - 1, kind->N - 1) = 1;
    // A known cursor, so the check after CheckWin can tell that it was left alone.
    UseMoveCursor();
    CheckWin(*kind);
    EXPECT_TRUE(host.delays.empty()) << kind->boardName << ": 2, 3, ..., N*N, 1 is not solved";
    EXPECT_EQ(CursorMasks, &MoveCursor);

    for (int i = 0; i < kind->Pieces(); ++i)
      kind->Board(i % kind->N, i / kind->N) = static_cast<int16_t>(i + 1);
    CheckWin(*kind);
    EXPECT_EQ(host.delays, std::vector<int>{2000}) << kind->boardName;
    EXPECT_TRUE(ShowsWinPopup(host.visualAtDelay.at(0))) << kind->boardName;
    EXPECT_EQ(CursorMasks, &SmileCursor);
    // The next board size expects to start with no delays recorded.
    host.delays.clear();
    host.visualAtDelay.clear();
  }
}

TEST_F(PlayTest, PlayWithoutABuildRefusesAndLeavesTheLabels) {
  const Page before = ActivePageData();
  UseHandCursor();
  // Called without a replay: with no board built, PLAY must return by itself after the popup
  // instead of polling for input.
  PlayPuzzle();
  ASSERT_EQ(host.delays, std::vector<int>{2000});
  EXPECT_TRUE(ShowsText(host.visualAtDelay.at(0), 30, 12, "ERROR:", 15));
  EXPECT_TRUE(ShowsText(host.visualAtDelay.at(0), 30, 13, "Must first build game.", 15));
  EXPECT_TRUE(ActivePageData() == before);
  EXPECT_EQ(CursorMasks, &HandCursor);
}

TEST_F(PlayTest, AMoveToACellOffTheBoardDoesNothing) {
  SetUpSolved(Kind25());
  MovePiece(Kind25(), 1, 0, 0, 0);
  const Page before = ActivePageData();
  const std::vector<int16_t> board = ReadingOrder(Kind25());
  struct Move {
    // The piece's cell, then the cell it is to move to. Each case steps over one edge of the 5 x 5
    // board, to column or row -1 or 5.
    int16_t c, r, tc, tr;
  } offTheBoard[] = {{0, 0, -1, 0}, {0, 0, 0, -1}, {4, 4, 5, 4}, {4, 4, 4, 5}};
  for (const Move& m : offTheBoard) MovePiece(Kind25(), m.c, m.r, m.tc, m.tr);
  // A clicked cell off the board is refused as well.
  MovePiece(Kind25(), -1, 0, 1, 0);
  EXPECT_EQ(ReadingOrder(Kind25()), board);
  EXPECT_EQ(Kind25().Hole(1, 0), 1);
  EXPECT_TRUE(ActivePageData() == before);
}

// ---- Keys -----------------------------------------------------------------------------------

struct Arrow {
  const char* name;
  // An arrow arrives as two reads, a 0 and then this code, which is why the replays send "key 0"
  // before it.
  uint8_t scan;
  int dc, dr;  // where the piece that moves stands, seen from the hole
};
// Each arrow moves the piece on the side it points away from, the way it points.
const Arrow Arrows[] = {{"left", 75, 1, 0}, {"right", 77, -1, 0}, {"up", 72, 0, 1}, {"down", 80, 0, -1}};

TEST_F(PlayTest, EachArrowIsTheClickOnThePieceItMovesAtEdgesAndCorners) {
  const Page face = ActivePageData();
  for (const BoardKind* kind : {&Kind25(), &Kind100()}) {
    const int16_t last = static_cast<int16_t>(kind->N - 1);
    // Adds (1, 0) and (0, 1) to the edges and corners, as the two holes from which a single arrow
    // solves the board.
    const Cell holes[] = {{0, 0}, {1, 0},    {2, 0},    {last, 0}, {0, 1},      {0, 2},
                          {2, 2}, {last, 2}, {0, last}, {2, last}, {last, last}};
    for (const Cell hole : holes)
      for (const Arrow& arrow : Arrows) {
        const std::string name = std::string(kind->boardName) + " hole " + std::to_string(hole.c) + "," +
                                 std::to_string(hole.r) + " " + arrow.name;
        ResetPuzzleState();
        ActivePageForWriting() = face;
        SetUpHoleAt(*kind, hole);
        const PlayState start = PlayState::Now();
        // Changes nothing in the state just taken but removes the best wins of earlier rounds, so
        // the key run starts as the click run will.
        start.Restore();
        const std::string after =
            "wait 20\nshot after.png\nwait 1000\nshot later.png\nwait 2000\nclick 50 320\n";
        ASSERT_TRUE(Play("wait 10\nkey 0\nkey " + std::to_string(arrow.scan) + "\n" + after)) << name;
        const PlayState byKey = PlayState::Now();
        // Copies, because the click run below clears the shots.
        const Shot keyShot = ShotNamed("after.png"), keyLater = ShotNamed("later.png");

        const Cell piece{static_cast<int16_t>(hole.c + arrow.dc), static_cast<int16_t>(hole.r + arrow.dr)};
        if (piece.c < 0 || piece.c > last || piece.r < 0 || piece.r > last) {
          // No piece on that side: nothing changes, not even the count.
          EXPECT_TRUE(byKey.board25 == start.board25 && byKey.board100 == start.board100) << name;
          EXPECT_TRUE(byKey.hole25 == start.hole25 && byKey.hole100 == start.hole100) << name;
          ExpectSameBelowTitle(start.page, name.c_str());
          EXPECT_EQ(keyShot.title, "TESSELIMBRA - 0 moves - 0:00") << name;
          // Hole (0, 0) is the solved board, where a click that moves nothing would announce the
          // win. An arrow with no piece to move must not.
          EXPECT_FALSE(ShowsWinPopup(keyLater.pixels)) << name << ": not even the win test runs";
          continue;
        }
        // The rule: the piece and the hole change places, board, flags and screen.
        const Point at = CellOrigin(*kind, piece.c, piece.r);
        start.Restore();
        const int16_t moved = kind->Board(piece.c, piece.r);
        byKey.Restore();
        EXPECT_EQ(kind->Board(hole.c, hole.r), moved) << name;
        EXPECT_EQ(kind->Board(piece.c, piece.r), 1) << name;
        EXPECT_EQ(kind->Hole(piece.c, piece.r), 1) << name;
        EXPECT_EQ(kind->Hole(hole.c, hole.r), 0) << name;
        ExpectSameBelowTitle(WithCellsExchanged(start.page, *kind, hole, piece), name.c_str());

        // The click on the same piece from the same start.
        start.Restore();
        const std::string click =
            "click " + std::to_string(at.x + kind->W / 2) + " " + std::to_string(at.y + kind->H / 2) + "\n";
        ASSERT_TRUE(Play("wait 10\n" + click + after)) << name;
        const PlayState byClick = PlayState::Now();
        EXPECT_TRUE(byClick.board25 == byKey.board25 && byClick.board100 == byKey.board100) << name;
        EXPECT_TRUE(byClick.hole25 == byKey.hole25 && byClick.hole100 == byKey.hole100) << name;
        // The whole page this time, title bar included, as both runs follow the same timing.
        EXPECT_TRUE(byClick.page == byKey.page) << name;
        EXPECT_TRUE(ShotNamed("after.png").pixels == keyShot.pixels) << name;
        EXPECT_TRUE(ShotNamed("later.png").pixels == keyLater.pixels) << name << ": the win popup or none";
        EXPECT_EQ(ShotNamed("after.png").title, keyShot.title) << name;
        EXPECT_EQ(ShotNamed("later.png").title, keyLater.title) << name;
        EXPECT_EQ(byClick.score.moves, byKey.score.moves) << name;
        EXPECT_EQ(byKey.score.moves, 1) << name;
        // Only the right arrow from (1, 0) and the down arrow from (0, 1) bring piece 2 or N + 1 home.
        const bool wins =
            (hole == Cell{1, 0} && arrow.scan == 77) || (hole == Cell{0, 1} && arrow.scan == 80);
        EXPECT_EQ(ShowsWinPopup(keyLater.pixels), wins) << name;
        EXPECT_EQ(keyLater.title.starts_with("TESSELIMBRA - solved in 1 move"), wins)
            << name << keyLater.title;
      }
  }
}

// A held H: the H keys typed while a hint flashes or "Cannot be solved." shows are dropped, so
// STOP-PLAY ends PLAY as soon as that one hint or popup is over. Keys of another kind typed
// meanwhile still act.
TEST_F(PlayTest, HKeysTypedWhileAHintOrItsPopupShowsAreDropped) {
  std::string heldH;  // 30 H in 0.63 s, as a held key repeats
  for (int i = 0; i < 30; ++i) heldH += "key 104\nwait 21\n";
  const struct {
    const char* name;
    bool solvable;
    std::string keys;  // from 10 ms into PLAY
    int64_t keys_ms;   // how long the typing lasts
    int64_t busy_ms;   // how long the one hint or popup they bring holds PLAY
    int hints, moves;
  } cases[] = {
      {"a held H on a board that cannot be solved", false, heldH, 630, 2000, 0, 0},
      {"300 H at once on a board that can", true, "type " + std::string(300, 'h') + "\n", 0, HintFlashMs, 1,
       0},
      {"H, then H, an arrow and H while the hint flashes", true,
       "key 72\nwait 50\nkey 104\nwait 10\nkey 0\nkey 77\nwait 10\nkey 72\nwait 10\n", 80, HintFlashMs, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPuzzleState();
    ResetKeyboard();
    SetUpHoleAt(Kind25(), Cell{2, 0});
    // Two pieces exchanged: no sequence of slides brings them home.
    if (!c.solvable) std::swap(Kind25().Board(4, 4), Kind25().Board(3, 4));
    // The title is looked at once the hint or popup is over, and STOP-PLAY clicked at once.
    const int64_t over_ms = std::max<int64_t>(c.busy_ms - c.keys_ms, 0) + 50;
    if (!Play("wait 10\n" + c.keys + "wait " + std::to_string(over_ms) +
              "\nshot typed.png\nclick 50 320\n")) {
      ADD_FAILURE() << "PLAY was still busy seconds after STOP-PLAY";
      continue;
    }
    // PLAY ends after the one hint or popup and the flash of STOP-PLAY, well within a second.
    EXPECT_GE(endedAt_ms, 10 + c.busy_ms);
    EXPECT_LT(endedAt_ms, 10 + std::max(c.keys_ms, c.busy_ms) + 50 + 1000);
    EXPECT_EQ(Score.hints, c.hints);
    EXPECT_EQ(Score.moves, c.moves);
    const std::string& title = ShotNamed("typed.png").title;
    EXPECT_TRUE(title.starts_with("TESSELIMBRA - " + std::to_string(c.moves) + " move")) << title;
    if (c.hints == 0)
      EXPECT_EQ(title.find("hint"), std::string::npos) << title;
    else
      EXPECT_TRUE(title.ends_with(" - " + std::to_string(c.hints) + " hint")) << title;
  }
}

TEST_F(PlayTest, OtherKeysAreReadAndDroppedWithoutAMove) {
  // A hole inside the board has a piece on all four sides, so a key wrongly taken for an arrow
  // would change the board.
  SetUpHoleAt(Kind25(), Cell{2, 2});
  const Page before = ActivePageData();
  const std::vector<int16_t> board = ReadingOrder(Kind25());
  // Letters whose codes are the arrows' scan codes, Enter, Escape, a space; then F1, Home and
  // Delete, which come as 0 and a scan code that is no arrow's.
  ASSERT_TRUE(Play("wait 10\n" + Keys("KMPk\r\x1b ") + "key 0\nkey 59\nkey 0\nkey 71\nkey 0\nkey 83\n" +
                   "wait 20\nshot after.png\nwait 10\nclick 50 320\n"));
  EXPECT_EQ(ReadingOrder(Kind25()), board);
  ExpectSameBelowTitle(before, "after the keys");
  EXPECT_EQ(ShotNamed("after.png").title, "TESSELIMBRA - 0 moves - 0:00");
  EXPECT_TRUE(host.delays.empty()) << "no popup, no hint";
  EXPECT_FALSE(KeyPressed()) << "every key was read";
}

// ---- BUILD and PLAY through the whole game ------------------------------------------------

const std::string BuildThe25 =
    "wait 200\nclick 50 60\nwait 200\n" + PressAt(40, 76) + PressAt(140, 40) + "wait 200\n";
const std::string EnterPlay = "click 50 80\nwait 200\n";
const std::string StopPlay = "click 50 320\nwait 200\n";

// Takes a cell number in reading order from 0. Cell 7 of the 25-piece board is column 2, row 1, so
// its middle is at (375, 125).
std::string ClickAt(const BoardKind& kind, int cell) {
  const Point at = CellOrigin(kind, cell % kind.N, cell / kind.N);
  return "click " + std::to_string(at.x + kind.W / 2) + " " + std::to_string(at.y + kind.H / 2) +
         "\nwait 20\n";
}

TEST(PlayReplay, BuildThe25PieceBoardAndSolveItBySliding) {
  ScratchDirectory dir;
  // This run only serves to learn the shuffled order. The solution fits the second run only if
  // that one builds the same board, which the AfterClicks comparison below confirms.
  RunReplay(BuildThe25);
  ASSERT_TRUE(Built25);
  const std::vector<int16_t> built = ReadingOrder(Kind25());
  const std::vector<int> clicks = SolveBySliding(5, built);
  ASSERT_FALSE(clicks.empty());

  // The same first build again, then every click of the solution in PLAY.
  std::string replay = BuildThe25 + EnterPlay;
  for (int cell : clicks) replay += ClickAt(Kind25(), cell);
  // The first shot falls about 1000 after the winning click, inside the popup's 2000, and the
  // second well after it has gone.
  const GameRun run = RunReplay(replay + "wait 1000\nshot won.png\nwait 3000\nshot after.png\n");
  ASSERT_EQ(ReadingOrder(Kind25()), AfterClicks(5, built, clicks));
  std::vector<int16_t> solved(25);
  std::iota(solved.begin(), solved.end(), int16_t{1});
  EXPECT_EQ(ReadingOrder(Kind25()), solved);
  EXPECT_TRUE(ShowsWinPopup(run.ShotNamed("won.png").pixels)) << clicks.size() << " clicks";
  EXPECT_FALSE(ShowsWinPopup(run.ShotNamed("after.png").pixels));
  EXPECT_EQ(CursorMasks, &SmileCursor);
}

TEST(PlayReplay, MenuButtonsDoNothingWhilePlaying) {
  ScratchDirectory dir;
  const std::string clicks = "click 50 40\nwait 500\nclick 50 60\nwait 500\nclick 50 205\nwait 500\n";
  const GameRun run = RunReplay(BuildThe25 + EnterPlay + "shot before.png\n" + clicks + "shot playing.png\n" +
                                StopPlay + "shot menu.png\n");
  const Page& before = run.ShotNamed("before.png").pixels;
  const Page& playing = run.ShotNamed("playing.png").pixels;
  for (int y = 25; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      ASSERT_EQ(At(playing, x, y), At(before, x, y)) << "PATTERNS, BUILD and EXIT changed " << x << "," << y;
  // The click on BUILD's place must not have discarded the board.
  EXPECT_TRUE(Built25);
  const Page& menu = run.ShotNamed("menu.png").pixels;
  EXPECT_GT(LabelPixels(menu, 10, 35), 0) << "the labels are back after STOP-PLAY";
  EXPECT_EQ(LabelPixels(menu, 10, 312), 0);
  EXPECT_EQ(CursorMasks, &HandCursor);
}

TEST(PlayReplay, KeysTypedDuringPlayNeverReachALaterNameField) {
  ScratchDirectory dir;
  // Comes after the scratch directory is made, because the target is a relative path and the
  // selector is to find the picture there.
  std::filesystem::copy_file(std::filesystem::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures/COFFEE.PCX",
                             "COFFEE.PCX");
  // Typed while PLAY polls, and while the STOP-PLAY button flashes.
  const std::string typing =
      Keys("xyz\r") + "wait 50\nclick 50 320\nwait 10\n" + Keys("abc\r") + "wait 300\n";
  // PATTERNS, the name typed into the selector's name field, then ENTER.
  const std::string patterns =
      "click 50 40\nwait 200\n" + PressAt(40, 34) + Keys("COFFEE\r") + PressAt(145, 41) + "wait 300\n";
  RunReplay(BuildThe25 + EnterPlay + typing + patterns);
  // Keys left over from either burst would have ended up in front of the name, or entered it early
  // with their Enter.
  EXPECT_EQ(Score.picture, "COFFEE") << "the name field read only what was typed into it";
  // Choosing a new picture drops the built board, which also shows that the selection went
  // through.
  EXPECT_FALSE(Built25);
}

}  // namespace
