/*
 * Holds the one move record that slides, undo and redo share.
 */
#include "puzzle/move_history.h"

MoveHistoryRecord MoveHistory;

void RecordSlide(const Slide& slide) {
  MoveHistory.done.push_back(slide);
  MoveHistory.undone.clear();
}

void ResetMoveHistory() { MoveHistory = MoveHistoryRecord{}; }
