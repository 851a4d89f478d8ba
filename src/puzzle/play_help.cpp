#include "puzzle/play_help.h"

#include <memory>
#include <vector>

#include "mouse/mouse.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "puzzle/build.h"
#include "puzzle/numbers.h"
#include "puzzle/play.h"
#include "puzzle/play_events.h"
#include "puzzle/solver.h"
#include "shell/message.h"
#include "shell/panels.h"

namespace {

bool Beside(Cell a, Cell b) {
  const int dc = a.c - b.c, dr = a.r - b.r;
  return dc * dc + dr * dr == 1;
}

bool OnBoard(const BoardKind& kind, Cell cell) {
  return cell.c >= 0 && cell.c < kind.N && cell.r >= 0 && cell.r < kind.N;
}

// A recorded move can be played, forwards or back, when its cells lie side by side on the board
// and the hole is where the piece goes.
bool Playable(const BoardKind& kind, Cell piece, Cell hole) {
  return OnBoard(kind, piece) && OnBoard(kind, hole) && Beside(piece, hole) && kind.Hole(hole.c, hole.r) == 1;
}

// Takes one key (both codes of one without a character) or one left release; false when neither
// is waiting.
bool TakeKeyOrClick() {
  if (KeyPressed()) {
    if (ReadKey() == 0 && KeyPressed()) ReadKey();
    return true;
  }
  GetButtonRelease(0, MouseInfo);
  return MouseInfo.Count > 0;
}

// The clock and the title go on while PLAY waits inside a help.
void PassPlayTime() {
  UpdateTimePanel(12);
  PlayListener().PlayPassed();
}

}  // namespace

bool PlayHelpKey(const BoardKind& kind, uint8_t code) {
  switch (code) {
    case UndoKey:
    case UndoCtrlKey: UndoMove(kind); return true;
    case RedoCtrlKey: RedoMove(kind); return true;
    case GoalKey: ShowGoal(kind); return true;
    case 'S':
    case 's': ShowSolution(kind); return true;
    default: return false;
  }
}

void SlidePiece(const BoardKind& kind, const Slide& slide) {
  MovePiece(kind, slide.from.c, slide.from.r, slide.to.c, slide.to.r);
  RecordSlide(slide);
}

namespace {

// Takes the latest slide of from and plays it again, backwards for an undo, then keeps it on to.
void StepThroughHistory(const BoardKind& kind, std::vector<Slide>& from, std::vector<Slide>& to,
                        bool backwards) {
  if (from.empty()) return;
  const Slide slide = from.back();
  const Cell piece = backwards ? slide.to : slide.from, hole = backwards ? slide.from : slide.to;
  // A history that no longer fits the board is of no use: it is dropped, not played.
  if (!Playable(kind, piece, hole)) {
    ResetMoveHistory();
    return;
  }
  from.pop_back();
  MovePiece(kind, piece.c, piece.r, hole.c, hole.r);
  to.push_back(slide);
  CheckWin(kind);
}

}  // namespace

void UndoMove(const BoardKind& kind) { StepThroughHistory(kind, MoveHistory.done, MoveHistory.undone, true); }

void RedoMove(const BoardKind& kind) {
  StepThroughHistory(kind, MoveHistory.undone, MoveHistory.done, false);
}

void ShowGoal(const BoardKind& kind) {
  // Every cell's whole rectangle, border line included, in reading order.
  std::vector<std::unique_ptr<HeapBlock>> cells;
  cells.reserve(static_cast<size_t>(kind.Pieces()));
  HideMouse();
  for (int r = 0; r < kind.N; ++r)
    for (int c = 0; c < kind.N; ++c) {
      const Point at = CellOrigin(kind, c, r);
      cells.push_back(std::make_unique<HeapBlock>(CellImageSize(kind)));
      GetImage(at.x, at.y, at.x + kind.W, at.y + kind.H, *cells.back());
    }
  for (int r = 0; r < kind.N; ++r)
    for (int c = 0; c < kind.N; ++c) {
      const int piece = kind.Board(c, r);
      const Cell home = HomeCell(kind, piece);
      const Point at = CellOrigin(kind, home.c, home.r);
      PutImage(at.x, at.y, *cells[static_cast<size_t>(r * kind.N + c)], CopyPut);
      if (kind.NumbersShown()) PutNumberPatch(kind, piece, home.c, home.r);
    }
  ShowMouse();
  // A release from before the look does not end it.
  GetButtonRelease(0, MouseInfo);
  do {
    PassPlayTime();
  } while (!TakeKeyOrClick());
  HideMouse();
  for (int r = 0; r < kind.N; ++r)
    for (int c = 0; c < kind.N; ++c) {
      const Point at = CellOrigin(kind, c, r);
      PutImage(at.x, at.y, *cells[static_cast<size_t>(r * kind.N + c)], CopyPut);
    }
  ShowMouse();
}

void ShowSolution(const BoardKind& kind) {
  const std::optional<std::vector<int>> plan = PlanSlides(kind.N, ReadingOrder(kind));
  if (!plan) {
    ShowMessage("NOTICE:", "Cannot be solved.", 15);
    return;
  }
  if (plan->empty()) return;
  PlayListener().SolutionShown();
  GetButtonRelease(0, MouseInfo);
  for (size_t i = 0; i < plan->size(); ++i) {
    if (i > 0) {
      Delay(kind.SolutionStepMs);
      PassPlayTime();
      if (TakeKeyOrClick()) return;
    }
    const int cell = (*plan)[i];
    const Cell from{static_cast<int16_t>(cell % kind.N), static_cast<int16_t>(cell / kind.N)};
    const Cell hole = HoleCell(kind);
    if (!Playable(kind, from, hole)) return;
    SlidePiece(kind, Slide{from, hole});
    CheckWin(kind);
  }
}
