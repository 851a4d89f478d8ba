#pragma once
// The hint of PLAY: the piece whose slide comes next in a solution of the board as it stands
// shows in inverted colours for a moment.
#include "puzzle/puzzle_state.h"

// How long the hinted piece stays inverted.
inline constexpr int HintFlashMs = 300;

// Inverts the next piece to slide (each colour number XOR 15) for HintFlashMs, then puts its
// cell back exactly as it was and counts the hint. A solved board shows nothing; one that
// cannot be solved says so in the popup. The board never changes.
void ShowHint(const BoardKind& kind);
