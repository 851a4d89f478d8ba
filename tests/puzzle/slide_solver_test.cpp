/*
 * Checks the test solver by replaying its clicks one at a time on scrambled boards, and by giving
 * it a board that cannot be solved.
 */
#include "puzzle/slide_solver.h"

#include <gtest/gtest.h>

namespace {

std::vector<int16_t> Solved(int N) { return SolvedBoard(N); }
std::vector<int16_t> Scrambled(int N, uint32_t seed) { return ScrambledBoard(N, seed, 2000); }

TEST(SlideSolver, EveryClickIsBesideTheHoleAndTheBoardEndsSolved) {
  for (int N : {3, 4, 5})
    for (uint32_t seed : {1u, 2u, 3u}) {
      const std::vector<int16_t> board = Scrambled(N, seed);
      const std::vector<int> clicks = SolveBySliding(N, board);
      std::vector<int16_t> b = board;
      for (int q : clicks) {
        const std::vector<int16_t> before = b;
        // A click away from the hole changes nothing, so an unchanged board gives it away.
        b = AfterClicks(N, b, {q});
        ASSERT_NE(b, before) << "click on a cell not beside the hole, N " << N;
      }
      EXPECT_EQ(b, Solved(N)) << "N " << N << " seed " << seed;
    }
}

TEST(SlideSolver, AnUnsolvableBoardGivesNoClicks) {
  std::vector<int16_t> b = Solved(4);
  // One exchange of two pieces with the hole at home flips the parity, which slides cannot undo.
  std::swap(b[14], b[15]);
  EXPECT_TRUE(SolveBySliding(4, b).empty());
}

}  // namespace
