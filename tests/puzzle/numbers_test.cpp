/*
 * Checks the piece labels that ToggleNumbers and ShowNumbers draw on a painted board, and the
 * saved patches that bring the picture beneath them back. KindCases supplies both board sizes, and
 * a test typically sets and paints a board, copies the active page, switches the labels and
 * compares pages pixel by pixel. The fixture's moves exchange screen rectangles together with
 * board entries, so labels already drawn have to follow their pieces. The board, the shown flags
 * and the patches are shared state, so the loops over kinds reset it before building the next
 * board.
 */
#include "puzzle/numbers.h"

#include "platform/hosting/display.h"
#include "platform/testing/platform_state.h"
#include "puzzle/puzzle_fixture.h"

namespace {

using namespace puzzle_test;

struct KindCase {
  const char* name;
  const BoardKind& kind;
  int multiplier, offset;              // the board, by PieceAt
  int labelX0, labelY0, stepX, stepY;  // label origin of cell (c, r): (labelX0 + stepX*c, labelY0 + stepY*r)
  // One label worked out by hand: the piece in this cell, its box and where its text starts.
  int cellC, cellR, piece;
  int boxLeft, boxTop, boxRight, boxBottom, textX, textY;
};

// For 25 pieces, cell (4, 4) has its label origin at x = 167 + 100*4 = 567 and y = 63 + 60*4 =
// 303. The box starts one pixel further left and up, at (566, 302), and ends at (591, 311), which
// makes it 26 by 10 pixels.
const KindCase KindCases[] = {
    {"100 pieces", Kind100(), 37, 6, 140, 47, 50, 30, 0, 0, 7, 139, 46, 164, 55, 150, 47},
    {"25 pieces", Kind25(), 7, 6, 167, 63, 100, 60, 4, 4, 25, 566, 302, 591, 311, 572, 303},
};

class NumbersTest : public PuzzleTest {
 protected:
  // Slides the piece in cell from into the hole at cell to, as a move in PLAY does: board
  // entries, hole flags and the two whole cell rectangles exchanged.
  void Move(const BoardKind& kind, Cell from, Cell to) {
    const Point a = CellOrigin(kind, from.c, from.r), b = CellOrigin(kind, to.c, to.r);
    HeapBlock first(ImageSize(0, 0, kind.W, kind.H)), second(ImageSize(0, 0, kind.W, kind.H));
    // Both rectangles are read before either is written; otherwise the second copy would pick up
    // pixels the first PutImage had just placed.
    GetImage(a.x, a.y, a.x + kind.W, a.y + kind.H, first);
    GetImage(b.x, b.y, b.x + kind.W, b.y + kind.H, second);
    PutImage(b.x, b.y, first, CopyPut);
    PutImage(a.x, a.y, second, CopyPut);
    std::swap(kind.Board(from.c, from.r), kind.Board(to.c, to.r));
    std::swap(kind.Hole(from.c, from.r), kind.Hole(to.c, to.r));
  }
  Cell HoleCell(const BoardKind& kind) {
    for (int r = 0; r < kind.N; ++r)
      for (int c = 0; c < kind.N; ++c)
        if (kind.Board(c, r) == 1) return {static_cast<int16_t>(c), static_cast<int16_t>(r)};
    // ADD_FAILURE records the failure but does not leave the function, so a default cell is still
    // returned.
    ADD_FAILURE() << "no hole";
    return {};
  }
  // A few moves around the hole: a neighbour to its right, below, left, above, in turn.
  void SomeMoves(const BoardKind& kind) {
    const int steps[][2] = {{1, 0}, {0, 1}, {1, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    for (const auto& step : steps) {
      const Cell hole = HoleCell(kind);
      int c = hole.c + step[0], r = hole.r + step[1];
      // A step off the board is mirrored to the opposite neighbour: with the hole in column 4 of a
      // 5-wide board, step 1 gives column 5, which becomes 3. The list of steps therefore works
      // from any hole position.
      if (c < 0 || c >= kind.N) c = hole.c - step[0];
      if (r < 0 || r >= kind.N) r = hole.r - step[1];
      Move(kind, {static_cast<int16_t>(c), static_cast<int16_t>(r)}, hole);
    }
  }
  // Mismatching pixels over all labels of the board as it stands.
  int AllLabelMismatches(const Page& page, const KindCase& k) {
    int mismatches = 0;
    for (int r = 0; r < k.kind.N; ++r)
      for (int c = 0; c < k.kind.N; ++c) {
        const int p = k.kind.Board(c, r);
        if (p == 1) continue;
        const int lx = k.labelX0 + k.stepX * c, ly = k.labelY0 + k.stepY * r;
        mismatches += LabelMismatches(page, lx, ly, TextX(lx, p), std::to_string(p));
      }
    return mismatches;
  }
};

TEST_F(NumbersTest, EveryPieceButTheHoleGetsItsLabelOverASavedPatch) {
  for (const KindCase& k : KindCases) {
    SCOPED_TRACE(k.name);
    ResetPuzzleState();
    SetBoard(k.kind, k.multiplier, k.offset);
    ASSERT_EQ(k.kind.Board(k.cellC, k.cellR), k.piece);
    PaintBoard(k.kind, 1);
    const Page before = ActivePageData();
    ToggleNumbers();
    const Page after = ActivePageData();

    EXPECT_EQ(LabelMismatches(after, k.boxLeft + 1, k.boxTop + 1, k.textX, std::to_string(k.piece)), 0);
    EXPECT_EQ(k.boxRight - k.boxLeft + 1, 26);
    EXPECT_EQ(k.boxBottom - k.boxTop + 1, 10);
    EXPECT_EQ(k.textY, k.boxTop + 1);
    EXPECT_EQ(AllLabelMismatches(after, k), 0);

    // Nothing but the label boxes changed: the hole has none.
    int changedOutside = 0;
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x) {
        // Left of or above the picture the division truncates toward zero and can still give cell
        // 0, so inBox tests x and y themselves. The range tests on c and r come before the Board
        // call, which keeps its indices on the board.
        const int c = (x - PictureLeft) / k.kind.W, r = (y - PictureTop) / k.kind.H;
        const int lx = k.labelX0 + k.stepX * c, ly = k.labelY0 + k.stepY * r;
        const bool inBox = x >= PictureLeft && y >= PictureTop && c < k.kind.N && r < k.kind.N &&
                           k.kind.Board(c, r) != 1 && x >= lx - 1 && x <= lx + 24 && y >= ly - 1 &&
                           y <= ly + 8;
        if (!inBox) changedOutside += PageAt(after, x, y) != PageAt(before, x, y);
      }
    EXPECT_EQ(changedOutside, 0);

    EXPECT_TRUE(k.kind.NumbersShown());
    EXPECT_EQ(k.kind.NumberUnder(1), nullptr) << "no patch for the hole";
    for (int p = 2; p <= k.kind.Pieces(); ++p) EXPECT_NE(k.kind.NumberUnder(p), nullptr) << p;
    // The patches are all one size and the hole has none, so 99 or 24 of them are expected.
    EXPECT_EQ(HeapInUse(), (k.kind.Pieces() - 1) * ImageSize(1, 1, 26, 10));
    EXPECT_TRUE(host.delays.empty()) << "no popup";
  }
}

// The first pass records what the moves alone make of the picture. The second repeats them from
// the same board with labels shown, so hiding the labels must put each patch at the piece's
// present cell, not where it was saved.
TEST_F(NumbersTest, NumberTwiceGivesThePictureBackAlsoAfterMoves) {
  for (const KindCase& k : KindCases)
    for (const bool moves : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (moves ? ", moves between" : ", no moves"));
      // The picture the moves make without labels.
      ResetPuzzleState();
      SetBoard(k.kind, k.multiplier, k.offset);
      PaintBoard(k.kind, 2);
      if (moves) SomeMoves(k.kind);
      const Page expected = ActivePageData();

      ResetPuzzleState();
      SetBoard(k.kind, k.multiplier, k.offset);
      PaintBoard(k.kind, 2);
      ToggleNumbers();
      if (moves) SomeMoves(k.kind);
      EXPECT_EQ(AllLabelMismatches(ActivePageData(), k), 0) << "labels travel with their pieces";
      ToggleNumbers();
      EXPECT_TRUE(ActivePageData() == expected);
      EXPECT_FALSE(k.kind.NumbersShown());
      EXPECT_EQ(HeapInUse(), 0u) << "every patch given back";
    }
}

TEST_F(NumbersTest, NumberWithNothingBuiltOnlyShowsTheError) {
  PaintBoard(Kind100(), 3);
  const Page before = ActivePageData();
  ToggleNumbers();
  EXPECT_TRUE(PopupShown(0, "ERROR:", "Must first build game."));
  EXPECT_EQ(host.delays.size(), 1u);
  // The popup has to put back the pixels it covered.
  EXPECT_TRUE(ActivePageData() == before);
  EXPECT_FALSE(Numbers25Shown || Numbers100Shown);
  EXPECT_EQ(HeapInUse(), 0u);
}

TEST_F(NumbersTest, ReleasingThePatchesForgetsTheLabelsOfBothKinds) {
  SetBoard(Kind100(), 37, 6);
  PaintBoard(Kind100(), 4);
  ShowNumbers(Kind100());
  SetBoard(Kind25(), 7, 6);
  ShowNumbers(Kind25());
  ASSERT_GT(HeapInUse(), 0u);
  // Taken with labels on screen, so the last check expects them to stay visible after their
  // patches are gone.
  const Page before = ActivePageData();
  ReleaseNumberPatches();
  EXPECT_FALSE(Numbers25Shown);
  EXPECT_FALSE(Numbers100Shown);
  EXPECT_EQ(HeapInUse(), 0u);
  for (int p = 0; p <= 100; ++p) EXPECT_EQ(NumberUnder100[p], nullptr);
  for (int p = 0; p <= 25; ++p) EXPECT_EQ(NumberUnder25[p], nullptr);
  EXPECT_TRUE(ActivePageData() == before) << "releasing draws nothing";
}

}  // namespace
