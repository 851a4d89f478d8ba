#include "puzzle/puzzle_state.h"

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

const BoardKind Kind25Description{
    .N = 5,
    .W = 100,
    .H = 60,
    .RandomMultiplier = 4.0,
    .LabelDx = 42,
    .LabelDy = 28,
    .board = &Board25[0][0],
    .hole = &Hole25[0][0],
    .built = &Built25,
    .numbersShown = &Numbers25Shown,
    .numberUnder = NumberUnder25.data(),
    .boardName = "Puzzle25",
};

const BoardKind Kind100Description{
    .N = 10,
    .W = 50,
    .H = 30,
    .RandomMultiplier = 9.0,
    .LabelDx = 15,
    .LabelDy = 12,
    .board = &Board100[0][0],
    .hole = &Hole100[0][0],
    .built = &Built100,
    .numbersShown = &Numbers100Shown,
    .numberUnder = NumberUnder100.data(),
    .boardName = "Puzzle100",
};

constexpr int PictureLeft = 125;
constexpr int PictureTop = 35;

// The index i with start + step*i < v < start + step*(i+1), both bounds excluded.
std::optional<int16_t> StepIndex(int v, int start, int step, int count) {
  if (v <= start) return std::nullopt;
  const int i = (v - start) / step;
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

Cell HomeCell(const BoardKind& kind, int piece) {
  return {static_cast<int16_t>((piece - 1) % kind.N), static_cast<int16_t>((piece - 1) / kind.N)};
}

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
}
