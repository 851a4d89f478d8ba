#pragma once
// The moves made on the built board, for undo and redo in PLAY. The history belongs to the
// board: it lasts through STOP-PLAY and PLAY, and a new board (BUILD, LOAD) or a new picture
// (PATTERNS) ends it.
#include <vector>

#include "puzzle/puzzle_state.h"

// One move: the piece of cell from slid into the hole at cell to.
struct Slide {
  Cell from;
  Cell to;
  bool operator==(const Slide&) const = default;
};

struct MoveHistoryRecord {
  std::vector<Slide> done;    // the moves that undo takes back, the latest last
  std::vector<Slide> undone;  // the moves taken back that redo makes again, the latest undone last
};
extern MoveHistoryRecord MoveHistory;

// A move made by the player or the solution: it is the latest, and what could be redone is gone.
void RecordSlide(const Slide& slide);
// The start: no moves to undo or redo.
void ResetMoveHistory();
