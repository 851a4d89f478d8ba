#include "puzzle/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "puzzle/slide_solver.h"

namespace {

std::vector<int16_t> Solved(int N) { return SolvedBoard(N); }
std::vector<int16_t> Scrambled(int N, uint32_t seed, int slides) { return ScrambledBoard(N, seed, slides); }

int HoleAt(const std::vector<int16_t>& b) {
  return static_cast<int>(std::find(b.begin(), b.end(), 1) - b.begin());
}

bool Beside(int N, int a, int b) { return std::abs(a % N - b % N) + std::abs(a / N - b / N) == 1; }

TEST(Solver, EveryPlannedSlideIsBesideTheHoleAndThePlanEndsSolved) {
  const struct {
    int N;
    int boards;
  } kinds[] = {{3, 20}, {4, 20}, {5, 40}, {10, 3}};
  for (const auto& kind : kinds)
    for (int i = 0; i < kind.boards; ++i) {
      const std::vector<int16_t> board = Scrambled(kind.N, 17u + static_cast<uint32_t>(i), 20000);
      const auto plan = PlanSlides(kind.N, board);
      ASSERT_TRUE(plan.has_value()) << "N " << kind.N << " board " << i;
      std::vector<int16_t> b = board;
      for (int cell : *plan) {
        ASSERT_TRUE(Beside(kind.N, HoleAt(b), cell)) << "N " << kind.N << " board " << i;
        b = AfterClicks(kind.N, b, {cell});
      }
      EXPECT_EQ(b, Solved(kind.N)) << "N " << kind.N << " board " << i;
    }
}

TEST(Solver, FollowingTheFirstSlideOfEachNewPlanSolvesTheBoard) {
  // The whole games of the hint follow a 25-piece and a 100-piece board the same way.
  for (int N : {3, 4, 5})
    for (uint32_t seed : {5u, 6u, 7u}) {
      std::vector<int16_t> b = Scrambled(N, seed, 20000);
      int slides = 0;
      NextSlide next = PlanNextSlide(N, b);
      // A plan shortens stage by stage, so this ends; the bound only catches a loop.
      while (next.plan == SlidePlan::Move && slides < 100000) {
        ASSERT_TRUE(Beside(N, HoleAt(b), next.cell)) << "N " << N << " after " << slides << " slides";
        b = AfterClicks(N, b, {next.cell});
        ++slides;
        next = PlanNextSlide(N, b);
      }
      EXPECT_EQ(next.plan, SlidePlan::Solved) << "N " << N << " after " << slides << " slides";
      EXPECT_EQ(b, Solved(N));
    }
}

// The hole walked from home along a path that never crosses itself: every piece on the path
// stands one cell short of home, each must slide once, and only the walk taken back does it in
// as many slides as the walk had, so that is the shortest plan and the only one.
TEST(Solver, AHoleWalkedAwayComesBackTheWayItWent) {
  struct Case {
    const char* name;
    int N;
    std::string walk;  // R, L, D, U: the hole's steps from the top-left cell
  } cases[] = {
      {"5: one step right", 5, "R"},
      {"5: one step down", 5, "D"},
      {"5: along the top edge to the corner", 5, "RRRR"},
      {"5: down the left edge to the corner", 5, "DDDD"},
      {"5: top edge then right edge to the far corner", 5, "RRRRDDDD"},
      {"5: left edge then bottom edge to the far corner", 5, "DDDDRRRR"},
      {"5: a snake through the middle", 5, "RRDDLDDRRRUU"},
      {"5: into the last block and out", 5, "RDRDDRRD"},
      {"10: one step right", 10, "R"},
      {"10: top edge then right edge to the far corner", 10, "RRRRRRRRRDDDDDDDDD"},
      {"10: a hook to the bottom edge", 10, "DDDDDDDDDRRRUUU"},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> b = Solved(c.N);
    std::vector<int> cells{0};
    for (char step : c.walk) {
      const int at = cells.back();
      const int next = at + (step == 'R' ? 1 : step == 'L' ? -1 : step == 'D' ? c.N : -c.N);
      std::swap(b[at], b[next]);
      cells.push_back(next);
    }
    std::vector<int> back(cells.rbegin() + 1, cells.rend());
    EXPECT_EQ(PlanSlides(c.N, b), back) << c.name;
    const NextSlide next = PlanNextSlide(c.N, b);
    EXPECT_EQ(next.plan, SlidePlan::Move) << c.name;
    EXPECT_EQ(next.cell, back.front()) << c.name;
  }
}

TEST(Solver, SolvedUnsolvableAndBrokenBoards) {
  for (int N : {5, 10}) {
    EXPECT_EQ(PlanNextSlide(N, Solved(N)).plan, SlidePlan::Solved) << N;
    EXPECT_EQ(PlanSlides(N, Solved(N)), std::vector<int>{}) << N;

    // Two pieces exchanged: the parity of the arrangement is wrong.
    std::vector<int16_t> swapped = Scrambled(N, 3u, 5000);
    const int a = HoleAt(swapped) == 0 ? 1 : 0, b = HoleAt(swapped) == N * N - 1 ? N * N - 2 : N * N - 1;
    std::swap(swapped[a], swapped[b]);
    EXPECT_EQ(PlanNextSlide(N, swapped).plan, SlidePlan::Unsolvable) << N;
    EXPECT_FALSE(PlanSlides(N, swapped).has_value()) << N;

    std::vector<int16_t> twice = Solved(N);
    twice[N] = twice[N + 1];
    EXPECT_EQ(PlanNextSlide(N, twice).plan, SlidePlan::Unsolvable) << N << ": a piece twice";
    std::vector<int16_t> outside = Solved(N);
    outside[3] = static_cast<int16_t>(N * N + 1);
    EXPECT_EQ(PlanNextSlide(N, outside).plan, SlidePlan::Unsolvable) << N << ": a piece beyond N*N";
    std::vector<int16_t> shortBoard = Solved(N);
    shortBoard.pop_back();
    EXPECT_EQ(PlanNextSlide(N, shortBoard).plan, SlidePlan::Unsolvable) << N << ": too few cells";
  }
}

}  // namespace
