#pragma once
// BUILD: cuts whatever the picture area shows into a board of the chosen kind, frames every
// piece, blanks the top-left piece as the hole and shuffles the pieces by random exchanges.
#include <cstdint>
#include <vector>

#include "puzzle/board_rules.h"
#include "puzzle/puzzle_state.h"

// The BUILD command: the board kind is picked with the file selector from two option files,
// which exist only while it runs: a halt or a run-time stop before its end erases those it made.
void BuildPuzzle();
// Builds one board kind: grid, shuffle, the solvability mend, then the hole flags.
void BuildBoard(const BoardKind& kind);
// Frames every cell and numbers the board in order, leaving it solved.
void DrawGrid(const BoardKind& kind);
// Blanks cell (0, 0) and exchanges every cell with a randomly drawn one, board and screen.
void ShufflePieces(const BoardKind& kind);
// Hole flags: true exactly where piece 1 stands.
void MarkHole(const BoardKind& kind);

// When the shuffled board cannot be solved, exchanges the pieces of the last two cells in
// reading order that do not hold the hole, on the board and on the screen; true if it did.
bool MendUnsolvable(const BoardKind& kind);
