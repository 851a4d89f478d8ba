#include "puzzle/build.h"

#include <string>

#include "files/file_list.h"
#include "files/selector.h"
#include "mouse/mouse.h"
#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/graph.h"
#include "puzzle/move_history.h"
#include "puzzle/play_events.h"
#include "shell/message.h"

namespace {

// One random column or row: a real in [0, 1) times the kind's multiplier, rounded.
int16_t RandomIndex(const BoardKind& kind) {
  return static_cast<int16_t>(Round(RandomReal() * kind.RandomMultiplier));
}

// Exchanges the pieces of two cells, board entries and images together.
void ExchangePieces(const BoardKind& kind, Cell a, Cell b) {
  std::swap(kind.Board(a.c, a.r), kind.Board(b.c, b.r));
  ExchangeCellImages(kind, a, b);
}

// The option files a BUILD under way has made, and the exit procedure in force before it.
struct OptionFiles {
  bool made25 = false;
  bool made100 = false;
  ExitProcedure previousExitProc = nullptr;
};
OptionFiles Options;

// Erases the option files this BUILD made, and only those: a file of either name that was there
// before it is the player's. A failure costs at most an empty file left behind, never the game.
void EraseOptionFiles() {
  IoCheckingOff checkingOff;
  if (Options.made25) EraseFile("25PIECE.TIL");
  IOResult();
  if (Options.made100) EraseFile("100PIECE.TIL");
  IOResult();
  Options.made25 = Options.made100 = false;
}

// Erases the option files of a BUILD that a halt or a run-time stop ended before its own end,
// then hands on to the exit procedure it stood in front of.
void EraseOptionFilesAtExit() {
  ExitProc = Options.previousExitProc;
  EraseOptionFiles();
  Options = OptionFiles{};
}

void EndOptionFiles() {
  EraseOptionFiles();
  if (ExitProc == EraseOptionFilesAtExit) ExitProc = Options.previousExitProc;
  Options = OptionFiles{};
}

}  // namespace

void BuildPuzzle() {
  if (BuiltKind() != nullptr) {
    ShowMessage("NOTICE:", "Game already built.", 15);
    return;
  }
  // The two board kinds are offered as two empty files, there only while BUILD runs, however
  // it ends. A file of either name already there stays as it is and is offered as it is.
  Options = OptionFiles{};
  Options.previousExitProc = ExitProc;
  ExitProc = EraseOptionFilesAtExit;
  const NewFileOutcome made25 = CreateNewEmptyFile("25PIECE.TIL");
  Options.made25 = made25 == NewFileOutcome::Made;
  const NewFileOutcome made100 =
      made25 == NewFileOutcome::Failed ? NewFileOutcome::Failed : CreateNewEmptyFile("100PIECE.TIL");
  Options.made100 = made100 == NewFileOutcome::Made;
  // A folder that takes no new file (read-only, gone) offers no choice: the game goes on.
  if (made25 == NewFileOutcome::Failed || made100 == NewFileOutcome::Failed) {
    EndOptionFiles();
    ShowMessage("ERROR:", "Cannot build game.", 15);
    return;
  }
  std::string name;
  SelectFile(30, 5, "*.TIL", name);
  HideMouse();
  if (name == "25PIECE") BuildBoard(Kind25());
  if (name == "100PIECE") BuildBoard(Kind100());
  ShowMouse();
  EndOptionFiles();
}

void BuildBoard(const BoardKind& kind) {
  HideMouse();
  const BoardKind& other = &kind == &Kind25() ? Kind100() : Kind25();
  kind.Built() = true;
  other.Built() = false;
  ResetMoveHistory();
  DrawGrid(kind);
  ShufflePieces(kind);
  MendUnsolvable(kind);
  MarkHole(kind);
  ShowMouse();
  PlayListener().Built();
}

void DrawGrid(const BoardKind& kind) {
  const int W = kind.W, H = kind.H;
  int16_t n = 1;
  for (int r = 0; r < kind.N; ++r)
    for (int c = 0; c < kind.N; ++c) {
      const Point origin = CellOrigin(kind, c, r);
      const int x = origin.x, y = origin.y;
      SetColor(15);
      for (int k = 1; k <= 3; ++k) {
        Line(x + k, y + k, x + k, y + H - k);
        Line(x + k, y + k, x + W - k, y + k);
      }
      SetColor(13);
      for (int k = 1; k <= 3; ++k) {
        Line(x + W - k, y + k, x + W - k, y + H - k);
        Line(x + k, y + H - k, x + W - k, y + H - k);
      }
      SetColor(0);
      Rectangle(x, y, x + W, y + H);
      SetColor(14);
      Rectangle(x + 3, y + 3, x + W - 3, y + H - 3);
      kind.Board(c, r) = n++;
    }
}

void ShufflePieces(const BoardKind& kind) {
  const Point home = CellOrigin(kind, 0, 0);
  SetViewPort(home.x, home.y, home.x + kind.W, home.y + kind.H, true);
  ClearViewPort();
  SetViewPort(0, 0, MaxX, MaxY, true);
  for (int16_t r = 0; r < kind.N; ++r)
    for (int16_t c = 0; c < kind.N; ++c) {
      const int16_t rc = RandomIndex(kind);
      const int16_t rr = RandomIndex(kind);
      ExchangePieces(kind, Cell{c, r}, Cell{rc, rr});
    }
}

void MarkHole(const BoardKind& kind) {
  for (int c = 0; c < kind.N; ++c)
    for (int r = 0; r < kind.N; ++r) kind.Hole(c, r) = kind.Board(c, r) == 1 ? 1 : 0;
}

bool MendUnsolvable(const BoardKind& kind) {
  if (CanBeSolved(kind.N, ReadingOrder(kind))) return false;
  // The last two cells in reading order without the hole; exchanging them flips the parity.
  Cell cells[2];
  int found = 0;
  for (int i = kind.Pieces() - 1; i >= 0 && found < 2; --i) {
    const Cell cell{static_cast<int16_t>(i % kind.N), static_cast<int16_t>(i / kind.N)};
    if (kind.Board(cell.c, cell.r) != 1) cells[found++] = cell;
  }
  ExchangePieces(kind, cells[1], cells[0]);
  return true;
}
