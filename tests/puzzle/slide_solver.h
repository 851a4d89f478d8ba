#pragma once
// A small solver for the tests: the clicks that slide an N x N board home, found stage by stage
// (the bottom row and right column of the unsolved square, then the next square in, down to
// the last 2 x 2) with a breadth-first search over the hole and the pieces being placed.
#include <cstdint>
#include <vector>

// Cell indices in reading order, one per click: the piece in that cell slides into the hole.
// The board lists the pieces in reading order, 1 being the hole; an unsolvable one gives none.
std::vector<int> SolveBySliding(int N, std::vector<int16_t> board);
// The board after sliding the piece of each clicked cell into the hole beside it; a click on a
// cell that is not beside the hole leaves the board as it is.
std::vector<int16_t> AfterClicks(int N, std::vector<int16_t> board, const std::vector<int>& clicks);

// The solved N x N board: pieces 1 (the hole) to N * N in reading order.
std::vector<int16_t> SolvedBoard(int N);
// The solved board after the given number of random slides of the hole from the top-left
// corner, from a seed: solvable by construction, and the same board for the same seed.
std::vector<int16_t> ScrambledBoard(int N, uint32_t seed, int slides);
