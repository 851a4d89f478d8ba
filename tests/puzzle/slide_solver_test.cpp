#include "puzzle/slide_solver.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

std::vector<int16_t> Solved(int N) {
  std::vector<int16_t> b(N * N);
  std::iota(b.begin(), b.end(), int16_t{1});
  return b;
}

// The solved board after many random slides of the hole: solvable by construction.
std::vector<int16_t> Scrambled(int N, uint32_t seed) {
  std::vector<int16_t> b = Solved(N);
  int hole = 0;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int step = (seed >> 16) % 4;
    const int c = hole % N + (step == 0 ? -1 : step == 1 ? 1 : 0);
    const int r = hole / N + (step == 2 ? -1 : step == 3 ? 1 : 0);
    if (c < 0 || c >= N || r < 0 || r >= N) continue;
    std::swap(b[hole], b[r * N + c]);
    hole = r * N + c;
  }
  return b;
}

TEST(SlideSolver, EveryClickIsBesideTheHoleAndTheBoardEndsSolved) {
  for (int N : {3, 4, 5})
    for (uint32_t seed : {1u, 2u, 3u}) {
      const std::vector<int16_t> board = Scrambled(N, seed);
      const std::vector<int> clicks = SolveBySliding(N, board);
      std::vector<int16_t> b = board;
      for (int q : clicks) {
        const std::vector<int16_t> before = b;
        b = AfterClicks(N, b, {q});
        ASSERT_NE(b, before) << "click on a cell not beside the hole, N " << N;
      }
      EXPECT_EQ(b, Solved(N)) << "N " << N << " seed " << seed;
    }
}

TEST(SlideSolver, AnUnsolvableBoardGivesNoClicks) {
  std::vector<int16_t> b = Solved(4);
  std::swap(b[14], b[15]);
  EXPECT_TRUE(SolveBySliding(4, b).empty());
}

}  // namespace
