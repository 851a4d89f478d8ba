#pragma once
// The hint's solver: the slides that bring a board home, found stage by stage. While more than
// the top-left 3 x 3 block is unsolved, the bottom row of the unsolved square is placed from the
// right, then its right column from the bottom, a piece or two at a time, each stage by a
// shortest search over the hole and those pieces that keeps off the pieces already placed; the
// last 3 x 3 block is solved in as few slides as it can be.
//
// Every stage is shortest, so the first slide of a plan brings the board one slide nearer the
// end of its stage: planning again after that slide never takes longer, and following the
// first slide of each new plan solves the board.
#include <cstdint>
#include <optional>
#include <vector>

enum class SlidePlan : uint8_t {
  Move,        // a slide brings the board nearer home
  Solved,      // every piece is home already
  Unsolvable,  // no slides bring this board home, or it is no board of pieces 1 to N*N
};

struct NextSlide {
  SlidePlan plan = SlidePlan::Unsolvable;
  int cell = -1;  // with Move: the cell, in reading order, whose piece slides into the hole
};

// Boards are listed in reading order of their cells, piece 1 being the hole, whose home is the
// top-left cell; N runs from 3 to 10.
// The first slide of the plan for this board.
NextSlide PlanNextSlide(int N, const std::vector<int16_t>& readingOrder);
// The whole plan: one cell in reading order per slide, the piece there sliding into the hole;
// empty for a solved board, nothing for one that cannot be solved.
std::optional<std::vector<int>> PlanSlides(int N, const std::vector<int16_t>& readingOrder);
