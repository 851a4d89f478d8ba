#include "puzzle/play.h"

#include "mouse/mouse.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "puzzle/hint.h"
#include "puzzle/play_events.h"
#include "puzzle/play_help.h"
#include "shell/main_screen.h"
#include "shell/message.h"
#include "shell/panels.h"
#include "shell/shell_state.h"

namespace {

// Inside the STOP-PLAY button's border, both bounds excluded.
bool OnStopPlay(int16_t x, int16_t y) { return x > 10 && x < 100 && y > 312 && y < 327; }

bool OnBoard(const BoardKind& kind, int c, int r) { return c >= 0 && c < kind.N && r >= 0 && r < kind.N; }

}  // namespace

void PlayPuzzle() {
  if (!Built25 && !Built100) {
    ShowMessage("ERROR:", "Must first build game.", 15);
    return;
  }
  bool stop = false;
  HideMouse();
  SetColor(0);
  OutTextXY(19, 316, "STOP-PLAY ");
  DrawMenuLabels(14);
  UseMoveCursor();
  ShowMouse();
  PlayListener().PlayStarted();
  do {
    UpdateTimePanel(12);
    PlayListener().PlayPassed();
    if (const BoardKind* kind = BuiltKind()) ReadPlayKeys(*kind);
    GetButtonRelease(0, MouseInfo);
    // A count above one is still handled as a single click.
    if (MouseInfo.Count == 0) continue;
    // The pointer's position now, not where the release happened.
    GetMouseState(MouseInfo);
    ClickX = MouseInfo.X;
    ClickY = MouseInfo.Y;
    if (OnStopPlay(ClickX, ClickY)) {
      FlashButton(10, 312);
      stop = true;
    }
    const BoardKind* kind = BuiltKind();
    if (kind != nullptr && !stop) {
      ClickCell(*kind);
      // Runs after a click whether or not a piece moved, so a click on a solved board announces
      // the win again, and a listener must expect repeats.
      CheckWin(*kind);
    }
  } while (!stop);
  // Keys typed while STOP-PLAY flashed are PLAY's too: none is left for the menu's commands.
  while (KeyPressed()) ReadKey();
  HideMouse();
  SetColor(14);
  OutTextXY(19, 316, "STOP-PLAY ");
  DrawMenuLabels(0);
  ShowMouse();
  PlayListener().PlayStopped();
}

void ReadPlayKeys(const BoardKind& kind) {
  // One hint for the keys waiting: an H typed while it shows (a held H) is dropped, so that
  // the hint or its popup never holds up PLAY for the next one.
  bool hinted = false;
  while (KeyPressed()) {
    const uint8_t code = ReadKey();
    if (code == 0) {
      ArrowKey(kind, ReadKey());
    } else if ((code == 'H' || code == 'h') && !hinted) {
      ShowHint(kind);
      hinted = true;
    } else if (code != 'H' && code != 'h') {
      PlayHelpKey(kind, code);
    }
  }
}

void ArrowKey(const BoardKind& kind, uint8_t scan) {
  // The piece that moves stands on the side the arrow points away from.
  int dc = 0, dr = 0;
  switch (scan) {
    case ScanLeft: dc = 1; break;
    case ScanRight: dc = -1; break;
    case ScanUp: dr = 1; break;
    case ScanDown: dr = -1; break;
    default: return;
  }
  const Cell hole = HoleCell(kind);
  const int16_t c = static_cast<int16_t>(hole.c + dc), r = static_cast<int16_t>(hole.r + dr);
  if (!OnBoard(kind, c, r)) return;
  SlidePiece(kind, Slide{{c, r}, hole});
  CheckWin(kind);
}

void ClickCell(const BoardKind& kind) {
  const auto cell = CellAtPoint(kind, ClickX, ClickY);
  if (!cell) return;
  const int16_t c = cell->c, r = cell->r;
  const Cell neighbours[] = {{static_cast<int16_t>(c - 1), r},
                             {static_cast<int16_t>(c + 1), r},
                             {c, static_cast<int16_t>(r - 1)},
                             {c, static_cast<int16_t>(r + 1)}};
  for (const Cell& n : neighbours)
    if (OnBoard(kind, n.c, n.r) && kind.Hole(n.c, n.r)) SlidePiece(kind, Slide{{c, r}, n});
}

// Tests only the bounds: the caller must know that (tc, tr) is the hole, as the flags are set
// without looking.
void MovePiece(const BoardKind& kind, int16_t c, int16_t r, int16_t tc, int16_t tr) {
  if (!OnBoard(kind, tc, tr) || !OnBoard(kind, c, r)) return;
  HideMouse();
  std::swap(kind.Board(tc, tr), kind.Board(c, r));
  // A shown number label lies inside its cell's rectangle and so travels with the piece.
  ExchangeCellImages(kind, Cell{tc, tr}, Cell{c, r});
  kind.Hole(tc, tr) = 0;
  kind.Hole(c, r) = 1;
  ShowMouse();
  PlayListener().Moved();
}

void CheckWin(const BoardKind& kind) {
  int prev = 0;
  for (int r = 0; r < kind.N; ++r)
    for (int c = 0; c < kind.N; ++c) {
      // Starting from 0 forces piece 1, the hole, into the top-left cell; 1, 2, 4 fails at the 4.
      if (kind.Board(c, r) - prev != 1) return;
      prev = kind.Board(c, r);
    }
  PlayListener().Solved(kind);
  UseSmileCursor();
  ShowMessage("YOU WIN:", "You lucky dog.", 15);
}
