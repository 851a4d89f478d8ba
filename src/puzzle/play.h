#pragma once
// PLAY: slides pieces into the hole with the mouse or the arrow keys until the player stops,
// announcing a solved board with the smiling cursor and a popup; H asks for a hint.
#include <cstdint>

#include "puzzle/puzzle_state.h"

// The PLAY command: runs until a click inside the STOP-PLAY button.
void PlayPuzzle();
// Reads every key waiting: an arrow slides a piece (ArrowKey), H or h shows a hint (the first
// only: those typed while it shows are dropped), the keys of PlayHelpKey undo, redo, show the goal
// or the solution, and any other key is dropped.
void ReadPlayKeys(const BoardKind& kind);
// The arrow of this scan code slides the piece beside the hole that way, as a click on that
// piece does, and tests for the win; with no piece on that side it does nothing.
void ArrowKey(const BoardKind& kind, uint8_t scan);
// One click on the board at (ClickX, ClickY): the piece there moves if the hole is beside it.
void ClickCell(const BoardKind& kind);
// Moves the piece of (c, r) into the hole at (tc, tr); a cell off the board does nothing.
void MovePiece(const BoardKind& kind, int16_t c, int16_t r, int16_t tc, int16_t tr);
// When the board reads 1, 2, 3, ... in reading order: the smiling cursor and the win popup.
void CheckWin(const BoardKind& kind);
