/*
 * Flashes the piece the solver would slide next, on the screen only; neither the board nor the
 * move history is touched.
 */
#include "puzzle/hint.h"

#include "mouse/mouse.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "puzzle/board_rules.h"
#include "puzzle/play_events.h"
#include "puzzle/solver.h"
#include "shell/message.h"

void ShowHint(const BoardKind& kind) {
  const NextSlide next = PlanNextSlide(kind.N, ReadingOrder(kind));
  if (next.plan == SlidePlan::Solved) return;
  if (next.plan == SlidePlan::Unsolvable) {
    ShowMessage("NOTICE:", "Cannot be solved.", 15);
    return;
  }
  const Point at = CellOrigin(kind, next.cell % kind.N, next.cell / kind.N);
  // Hidden before the capture, so that the pointer's own pixels are not saved with the cell and
  // drawn back after it has moved on.
  HideMouse();
  // The whole cell rectangle, border line included, as a move exchanges it.
  HeapBlock image(CellImageSize(kind));
  GetImage(at.x, at.y, at.x + kind.W, at.y + kind.H, image);
  PutImage(at.x, at.y, image, NotPut);
  ShowMouse();
  Delay(HintFlashMs);
  HideMouse();
  PutImage(at.x, at.y, image, CopyPut);
  ShowMouse();
  PlayListener().Hinted();
}
