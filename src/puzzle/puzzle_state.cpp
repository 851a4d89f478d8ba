/*
 * Holds the state of both boards and ties each to a constant description through which other code
 * reaches it. A BoardKind is passed as const, yet its pointers lead to the globals here, so board,
 * hole flags and patches can change through it. The cell geometry is worked out from the same
 * description. ExchangeCellImages changes the screen alone, so its callers must exchange the board
 * entries themselves.
 */
#include "puzzle/puzzle_state.h"

#include "platform/graph.h"
#include "puzzle/move_history.h"
#include "shell/message.h"
#include "shell/picture_area.h"

BoardArray<5> Board25{};
BoardArray<10> Board100{};
HoleArray<5> Hole25{};
HoleArray<10> Hole100{};
bool Built25 = false;
bool Built100 = false;
bool Numbers25Shown = false;
bool Numbers100Shown = false;
PatchArray<5> NumberUnder25;
PatchArray<10> NumberUnder100;

namespace {

// Both kinds cover the same 500 x 300 pixels: 5 cells of 100 x 60 here, 10 of 50 x 30 below. A
// random real below 1 times 4.0 rounds to 0 to 4, so a drawn index stays on the board.
constinit const BoardKind Kind25Description{
    .N = 5,
    .W = 100,
    .H = 60,
    .RandomMultiplier = 4.0,
    .LabelDx = 42,
    .LabelDy = 28,
    .SolutionStepMs = 125,
    .board = ColumnsOf(Board25),
    .hole = ColumnsOf(Hole25),
    .built = &Built25,
    .numbersShown = &Numbers25Shown,
    .numberUnder = NumberUnder25.data(),
    .boardName = "Puzzle25",
};

constinit const BoardKind Kind100Description{
    .N = 10,
    .W = 50,
    .H = 30,
    .RandomMultiplier = 9.0,
    .LabelDx = 15,
    .LabelDy = 12,
    .SolutionStepMs = 33,
    .board = ColumnsOf(Board100),
    .hole = ColumnsOf(Hole100),
    .built = &Built100,
    .numbersShown = &Numbers100Shown,
    .numberUnder = NumberUnder100.data(),
    .boardName = "Puzzle100",
};

// The index i with start + step*i < v < start + step*(i+1), both bounds excluded.
std::optional<int16_t> StepIndex(int v, int start, int step, int count) {
  // Leaving early matters: division truncates toward zero, so a point just before the start would
  // otherwise land in index 0.
  if (v <= start) return std::nullopt;
  const int i = (v - start) / step;
  // With a step of 100, an offset of 250 gives index 2, while 200 lies on a border line and gives
  // none.
  if (i >= count || (v - start) % step == 0) return std::nullopt;
  return static_cast<int16_t>(i);
}

}  // namespace

const BoardKind& Kind25() { return Kind25Description; }
const BoardKind& Kind100() { return Kind100Description; }

const BoardKind* BuiltKind() {
  if (Built25) return &Kind25Description;
  if (Built100) return &Kind100Description;
  return nullptr;
}

const BoardKind* BuiltKindOrRefuse() {
  const BoardKind* kind = BuiltKind();
  if (kind == nullptr) ShowMessage("ERROR:", "Must first build game.", 15);
  return kind;
}

Point CellOrigin(const BoardKind& kind, int c, int r) {
  return {static_cast<int16_t>(PictureLeft + kind.W * c), static_cast<int16_t>(PictureTop + kind.H * r)};
}

Point LabelOrigin(const BoardKind& kind, int c, int r) {
  const Point origin = CellOrigin(kind, c, r);
  return {static_cast<int16_t>(origin.x + kind.LabelDx), static_cast<int16_t>(origin.y + kind.LabelDy)};
}

std::optional<Cell> CellAtPoint(const BoardKind& kind, int x, int y) {
  const auto c = StepIndex(x, PictureLeft, kind.W, kind.N);
  const auto r = StepIndex(y, PictureTop, kind.H, kind.N);
  if (!c || !r) return std::nullopt;
  return Cell{*c, *r};
}

Cell HoleCell(const BoardKind& kind) {
  for (int16_t c = 0; c < kind.N; ++c)
    for (int16_t r = 0; r < kind.N; ++r)
      if (kind.Hole(c, r)) return {c, r};
  return {};
}

Cell HomeCell(const BoardKind& kind, int piece) {
  // On the 5 x 5 board piece 8 belongs in column 2, row 1.
  return {static_cast<int16_t>((piece - 1) % kind.N), static_cast<int16_t>((piece - 1) / kind.N)};
}

uint32_t CellImageSize(const BoardKind& kind) {
  const Point home = CellOrigin(kind, 0, 0);
  return ImageSize(home.x, home.y, home.x + kind.W, home.y + kind.H);
}

void ExchangeCellImages(const BoardKind& kind, Cell first, Cell second) {
  const uint32_t size = CellImageSize(kind);
  HeapBlock firstImage(size);
  HeapBlock secondImage(size);
  const Point a = CellOrigin(kind, first.c, first.r);
  const Point b = CellOrigin(kind, second.c, second.r);
  // Both cells are captured before either is drawn over. A shuffle may draw a cell as its own
  // partner, which then just gets its own image back.
  GetImage(a.x, a.y, a.x + kind.W, a.y + kind.H, firstImage);
  GetImage(b.x, b.y, b.x + kind.W, b.y + kind.H, secondImage);
  PutImage(a.x, a.y, secondImage, CopyPut);
  PutImage(b.x, b.y, firstImage, CopyPut);
}

// Clears the state without drawing: labels on the screen are not taken off, their patches are only
// freed.
void ResetPuzzleState() {
  Board25 = {};
  Board100 = {};
  Hole25 = {};
  Hole100 = {};
  Built25 = false;
  Built100 = false;
  Numbers25Shown = false;
  Numbers100Shown = false;
  for (auto& patch : NumberUnder25) patch.reset();
  for (auto& patch : NumberUnder100) patch.reset();
  ResetMoveHistory();
}
