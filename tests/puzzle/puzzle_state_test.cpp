/*
 * Checks the geometry and bookkeeping of the 5 by 5 and 10 by 10 boards: mapping a pixel to a
 * cell, placing cells and their labels, and reaching the global arrays through a BoardKind. The
 * picture area runs from (125,35) to (625,335), so a cell is 100 by 60 pixels on the small board
 * and 50 by 30 on the large one. The run-time tests compare against literal coordinates, while a
 * compile-time check walks whole boards for access out of range.
 */
#include "puzzle/puzzle_state.h"

#include <gtest/gtest.h>

namespace {

struct PointCase {
  const char* name;
  bool big;  // the 100-piece board
  int x, y;
  // Column first, then row; nullopt where the point lies on a border line or outside the picture
  // area.
  std::optional<Cell> cell;
};

// Both bounds of each column and row range are excluded, so border lines give no cell.
const PointCase PointCases[] = {
    {"25: first inside pixel of column 1", false, 226, 36, Cell{1, 0}},
    {"25: last inside pixel of cell (0,0)", false, 224, 94, Cell{0, 0}},
    {"25: bottom-right inside pixel", false, 624, 334, Cell{4, 4}},
    {"25: border x 225", false, 225, 50, std::nullopt},
    {"25: border x 325", false, 325, 50, std::nullopt},
    {"25: border y 95", false, 150, 95, std::nullopt},
    {"25: border y 155", false, 150, 155, std::nullopt},
    {"25: right edge 625", false, 625, 100, std::nullopt},
    {"25: left edge 125", false, 125, 100, std::nullopt},
    {"25: top edge 35", false, 150, 35, std::nullopt},
    {"25: bottom edge 335", false, 150, 335, std::nullopt},
    {"25: left of the area", false, 100, 50, std::nullopt},
    {"25: right of the area", false, 630, 100, std::nullopt},
    {"100: left of the area", true, 100, 50, std::nullopt},
    {"100: right of the area", true, 630, 100, std::nullopt},
    {"100: border x 175", true, 175, 50, std::nullopt},
    {"100: first pixel of column 1", true, 176, 50, Cell{1, 0}},
    {"100: border y 65", true, 130, 65, std::nullopt},
    {"100: first pixel of row 1", true, 130, 66, Cell{0, 1}},
    {"100: bottom-right inside pixel", true, 624, 334, Cell{9, 9}},
    {"100: last column starts at 576", true, 576, 306, Cell{9, 9}},
};

// Column 1 of the 25-piece board covers x 226 to 324, because 125 + 100 = 225 and 225 + 100 = 325
// are both border lines.
TEST(CellAtPoint, MapsPointsToCellsWithBorderLinesExcluded) {
  for (const PointCase& c : PointCases) {
    const BoardKind& kind = c.big ? Kind100() : Kind25();
    EXPECT_EQ(CellAtPoint(kind, c.x, c.y), c.cell) << c.name;
  }
}

TEST(CellOrigin, CellsTileThePictureAreaWithSharedBorders) {
  EXPECT_EQ(CellOrigin(Kind25(), 0, 0), (Point{125, 35}));
  EXPECT_EQ(CellOrigin(Kind25(), 4, 4), (Point{525, 275}));
  EXPECT_EQ(CellOrigin(Kind100(), 9, 9), (Point{575, 305}));
  // The last cell's far corner is the picture area's corner on both boards.
  for (const BoardKind* kind : {&Kind25(), &Kind100()}) {
    // N - 1 is the last column and row: 525 + 100 and 575 + 50 both reach x 625, 275 + 60 and 305
    // + 30 both reach y 335.
    const Point last = CellOrigin(*kind, kind->N - 1, kind->N - 1);
    EXPECT_EQ(last.x + kind->W, 625);
    EXPECT_EQ(last.y + kind->H, 335);
  }
}

// The offset is (42,28) on the 25-piece board and (15,12) on the 100-piece one. Cell (1,2) of the
// small board starts at (225,155), so its label starts at (267,183).
TEST(LabelOrigin, SitsAtTheKindsOffsetFromTheCell) {
  EXPECT_EQ(LabelOrigin(Kind25(), 4, 4), (Point{567, 303}));
  EXPECT_EQ(LabelOrigin(Kind100(), 0, 0), (Point{140, 47}));
  EXPECT_EQ(LabelOrigin(Kind25(), 1, 2), (Point{267, 183}));
}

TEST(BoardKind, IndexesItsOwnArraysByColumnAndRow) {
  ResetPuzzleState();
  // Written through the kind and read from the global array, with unequal indexes, so that
  // swapping column and row would show.
  Kind25().Board(3, 1) = 42;
  Kind100().Hole(7, 2) = 1;
  EXPECT_EQ(Board25[3][1], 42);
  EXPECT_EQ(Hole100[7][2], 1);
  EXPECT_EQ(HomeCell(Kind100(), 1), (Cell{0, 0}));
  // Piece numbers start at 1 and run along the rows: 17 - 1 = 16 = 1 * 10 + 6, which is column 6
  // of row 1.
  EXPECT_EQ(HomeCell(Kind100(), 17), (Cell{6, 1}));
  EXPECT_EQ(HomeCell(Kind25(), 25), (Cell{4, 4}));
  Built100 = true;
  EXPECT_EQ(BuiltKind(), &Kind100());
  ResetPuzzleState();
  EXPECT_EQ(BuiltKind(), nullptr);
  EXPECT_EQ(Board25[3][1], 0);
}

// Every cell of a kind reached through its description, written and read back. A constant
// evaluation refuses any access past the end of an array, the inner arrays of the columns too.
template <int N>
constexpr bool EveryCellIsItsOwn() {
  BoardArray<N> board{};
  HoleArray<N> hole{};
  const BoardKind kind{.N = N, .board = ColumnsOf(board), .hole = ColumnsOf(hole)};
  for (int c = 0; c < N; ++c)
    for (int r = 0; r < N; ++r) {
      // The values run from 1 to N * N without repeating, so two cells sharing storage would
      // overwrite one another and fail the second pass. With N = 5, cell (3,1) gets 17.
      kind.Board(c, r) = static_cast<int16_t>(N * c + r + 1);
      kind.Hole(c, r) = static_cast<uint8_t>(c == r);
    }
  for (int c = 0; c < N; ++c)
    for (int r = 0; r < N; ++r)
      if (board[c][r] != N * c + r + 1 || hole[c][r] != (c == r)) return false;
  return true;
}
static_assert(EveryCellIsItsOwn<5>() && EveryCellIsItsOwn<10>());

}  // namespace
