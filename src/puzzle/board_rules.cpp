/*
 * Reads a board into a list and tells from parity alone whether slides can solve it.
 */
#include "puzzle/board_rules.h"

bool CanBeSolved(int N, const std::vector<int16_t>& readingOrder) {
  const int cells = N * N;
  if (N < 2 || static_cast<int>(readingOrder.size()) != cells) return false;
  std::vector<bool> seen(cells, false);
  for (int16_t piece : readingOrder) {
    if (piece < 1 || piece > cells || seen[piece - 1]) return false;
    seen[piece - 1] = true;
  }
  // The parity of a permutation is that of its size less its number of cycles.
  std::vector<bool> visited(cells, false);
  int cycles = 0;
  int hole = 0;
  for (int i = 0; i < cells; ++i) {
    if (readingOrder[i] == 1) hole = i;
    if (visited[i]) continue;
    ++cycles;
    // Walks one whole cycle. With only pieces 2 and 3 exchanged on a 5 x 5 board there are 24
    // cycles, so the parity is odd.
    for (int j = i; !visited[j]; j = readingOrder[j] - 1) visited[j] = true;
  }
  const int permutationParity = (cells - cycles) % 2;
  // Every slide flips both parities, so their equality never changes; the solved board has 0 for
  // both.
  const int holeDistanceParity = (hole % N + hole / N) % 2;
  return permutationParity == holeDistanceParity;
}

std::vector<int16_t> ReadingOrder(const BoardKind& kind) {
  std::vector<int16_t> pieces;
  pieces.reserve(kind.Pieces());
  for (int r = 0; r < kind.N; ++r)
    for (int c = 0; c < kind.N; ++c) pieces.push_back(kind.Board(c, r));
  return pieces;
}
