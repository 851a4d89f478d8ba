/*
 * Draws number labels over the pieces and takes them off again from saved patches. A patch is
 * filed under its piece number, not its cell, so it still fits once the piece has slid away with
 * its label. ShowNumbers fills the patches, HideNumbers draws them back and frees them, and
 * ReleaseNumberPatches frees them without drawing.
 */
#include "puzzle/numbers.h"

#include <memory>
#include <string>

#include "platform/graph.h"
#include "shell/shell_state.h"

namespace {

// The label box runs from one pixel above and left of the label origin to (+24, +8).
constexpr int BoxLeft = -1, BoxTop = -1, BoxRight = 24, BoxBottom = 8;

// Both ends count: -1 to 24 is 26 pixels across, -1 to 8 is 10 down.
uint32_t PatchSize() { return ImageSize(1, 1, 26, 10); }

}  // namespace

void ToggleNumbers() {
  const BoardKind* kind = BuiltKindOrRefuse();
  if (kind == nullptr) return;
  if (kind->NumbersShown())
    HideNumbers(*kind);
  else
    ShowNumbers(*kind);
}

void ShowNumbers(const BoardKind& kind) {
  const uint32_t size = PatchSize();
  for (int r = 0; r < kind.N; ++r)
    for (int c = 0; c < kind.N; ++c) {
      const int p = kind.Board(c, r);
      if (p == 1) continue;
      const Point origin = LabelOrigin(kind, c, r);
      std::unique_ptr<HeapBlock>& patch = kind.NumberUnder(p);
      patch = std::make_unique<HeapBlock>(size);
      // Taken before the box is drawn, or the patch would hold the label itself.
      GetImage(origin.x + BoxLeft, origin.y + BoxTop, origin.x + BoxRight, origin.y + BoxBottom, *patch);
      SetColor(0);
      OutTextXY(origin.x, origin.y, BlockText);
      SetColor(15);
      Rectangle(origin.x + BoxLeft, origin.y + BoxTop, origin.x + BoxRight, origin.y + BoxBottom);
      // Shorter numbers start further right, so that they sit roughly centred in the box.
      int x = origin.x;
      // 7 passes both tests and moves 10 pixels, 42 moves 5, and 100 stays.
      if (p < 100) x += 5;
      if (p < 10) x += 5;
      SetColor(15);
      OutTextXY(x, origin.y, std::to_string(p));
    }
  kind.NumbersShown() = true;
}

void HideNumbers(const BoardKind& kind) {
  for (int r = 0; r < kind.N; ++r)
    for (int c = 0; c < kind.N; ++c) {
      const int p = kind.Board(c, r);
      if (p <= 1) continue;
      std::unique_ptr<HeapBlock>& patch = kind.NumberUnder(p);
      if (!patch) continue;
      const Point origin = LabelOrigin(kind, c, r);
      PutImage(origin.x + BoxLeft, origin.y + BoxTop, *patch, CopyPut);
      patch.reset();
    }
  kind.NumbersShown() = false;
}

void PutNumberPatch(const BoardKind& kind, int piece, int c, int r) {
  // The patch is kept after drawing, since HideNumbers still needs it.
  const std::unique_ptr<HeapBlock>& patch = kind.NumberUnder(piece);
  if (!patch) return;
  const Point origin = LabelOrigin(kind, c, r);
  PutImage(origin.x + BoxLeft, origin.y + BoxTop, *patch, CopyPut);
}

void ReleaseNumberPatches() {
  for (const BoardKind* kind : {&Kind25(), &Kind100()}) {
    for (int p = 0; p <= kind->Pieces(); ++p) kind->NumberUnder(p).reset();
    kind->NumbersShown() = false;
  }
}
