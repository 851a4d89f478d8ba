#pragma once
// PLAY: slides pieces into the hole with the mouse until the player stops, announcing a
// solved board with the smiling cursor and a popup.
#include <cstdint>

#include "puzzle/puzzle_state.h"

// The PLAY command: runs until a click inside the STOP-PLAY button.
void PlayPuzzle();
// One click on the board at (ClickX, ClickY): the piece there moves if the hole is beside it.
void ClickCell(const BoardKind& kind);
// Moves the piece of (c, r) into the hole at (tc, tr); a cell off the board does nothing.
void MovePiece(const BoardKind& kind, int16_t c, int16_t r, int16_t tc, int16_t tr);
// When the board reads 1, 2, 3, ... in reading order: the smiling cursor and the win popup.
void CheckWin(const BoardKind& kind);
