#pragma once
// Help when stuck in PLAY: undo and redo over the board's move history, a look at the finished
// picture, and the solution played move by move.
#include <cstdint>

#include "puzzle/move_history.h"
#include "puzzle/puzzle_state.h"

// The codes of PLAY's help keys: Backspace or Ctrl+Z undoes, Ctrl+Y redoes, Space shows the
// goal, S (or s) the solution.
inline constexpr uint8_t UndoKey = 8, UndoCtrlKey = 26, RedoCtrlKey = 25, GoalKey = ' ';

// Does what the key of this code does; false for a code that is not a help key.
bool PlayHelpKey(const BoardKind& kind, uint8_t code);
// A move that counts as any move does: the piece slides, the history records it (and drops
// what could be redone).
void SlidePiece(const BoardKind& kind, const Slide& slide);
// The latest move taken back: its piece slides back into the hole, as a move; then the win test.
void UndoMove(const BoardKind& kind);
// The latest undone move made again, as a move; then the win test.
void RedoMove(const BoardKind& kind);
// Draws every piece at its home cell, without labels, until the next key or left click (taken
// and not acted on), then puts each cell's rectangle back exactly as it was. Nothing moves.
void ShowGoal(const BoardKind& kind);
// Plays the solver's moves, one each SolutionStepMs, until the board is won or a key or a left
// click (taken and not acted on) stops it; each is a move as a slide by hand is.
void ShowSolution(const BoardKind& kind);
