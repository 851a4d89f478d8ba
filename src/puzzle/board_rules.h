#pragma once
// The pure rules of a board that BUILD, the solver and the hint share: whether an arrangement can
// be solved, and a board read in reading order.
#include <cstdint>
#include <vector>

#include "puzzle/puzzle_state.h"

// Whether sliding moves can bring an N x N arrangement home. The pieces are listed in reading
// order of their cells; piece 1 is the hole, whose home is the top-left cell. It can when the
// parity of the permutation equals the parity of the hole's row-plus-column distance from home.
bool CanBeSolved(int N, const std::vector<int16_t>& readingOrder);
// The board of a kind in reading order.
std::vector<int16_t> ReadingOrder(const BoardKind& kind);
