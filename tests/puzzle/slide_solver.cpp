/*
 * Finds the clicks that bring a sliding board home, and makes boards to try that on. The solver
 * keeps one working board, a map of fixed cells and a growing click list. Each stage searches for
 * the shortest slides that bring its few pieces home, plays them on the board and fixes their
 * cells, so the next stage starts from that result. A failed stage turns the later ones into
 * no-ops and leaves the result empty.
 */
#include "puzzle/slide_solver.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <numeric>
#include <unordered_map>

namespace {

int IndexOf(const std::vector<int16_t>& board, int piece) {
  return static_cast<int>(std::find(board.begin(), board.end(), piece) - board.begin());
}

// Columns and rows are compared apart so that row ends do not touch: with N 4, cells 3 and 4 give
// 3 + 1 = 4, not 1.
bool Beside(int N, int a, int b) { return std::abs(a % N - b % N) + std::abs(a / N - b / N) == 1; }

class Solver {
 public:
  Solver(int N, std::vector<int16_t> board) : N_(N), board_(std::move(board)), fixed_(N * N, false) {}

  std::vector<int> Solve() {
    for (int m = N_; m > 2; --m) {
      // Bottom row of the m x m square from the right, the last two cells together.
      for (int c = m - 1; c >= 2; --c) Place({(m - 1) * N_ + c});
      // Were the corner left for last, it would have one open neighbour: the hole could leave it
      // only the way it came, putting the same piece back. With N 4 and m 4 the row goes 15, 14,
      // then 13 and 12 together.
      Place({(m - 1) * N_ + 1, (m - 1) * N_});
      // Right column from the bottom, the last two cells together.
      for (int r = m - 2; r >= 2; --r) Place({r * N_ + m - 1});
      Place({N_ + m - 1, m - 1});
    }
    // The hole can only circle this square, so its three pieces keep their cyclic order and half
    // the arrangements cannot be solved.
    Place({1, N_, N_ + 1}, true);
    return failed_ ? std::vector<int>{} : clicks_;
  }

 private:
  // Brings the pieces whose home cells are given home without touching the fixed cells, then
  // fixes them; with holeHome the hole must end in the top-left cell too.
  void Place(const std::vector<int> homes, bool holeHome = false) {
    if (failed_) return;
    const uint64_t base = static_cast<uint64_t>(N_) * N_;
    // The cells become digits in base N * N, the hole lowest: with N 4, hole 5 and a piece in cell
    // 9 give 9 * 16 + 5 = 149.
    const auto encode = [&](const std::vector<int>& s) {
      uint64_t key = 0;
      for (auto it = s.rbegin(); it != s.rend(); ++it) key = key * base + static_cast<uint64_t>(*it);
      return key;
    };
    const auto decode = [&](uint64_t key) {
      std::vector<int> s(homes.size() + 1);
      for (int& v : s) {
        v = static_cast<int>(key % base);
        key /= base;
      }
      return s;
    };
    // Only the hole and the pieces being placed are tracked; the others are interchangeable, which
    // keeps the states few.
    std::vector<int> start{IndexOf(board_, 1)};
    for (int home : homes) start.push_back(IndexOf(board_, home + 1));
    const auto done = [&](const std::vector<int>& s) {
      for (size_t i = 0; i < homes.size(); ++i)
        if (s[i + 1] != homes[i]) return false;
      return !holeHome || s[0] == 0;
    };
    // state -> (previous state, cell the hole moved into)
    std::unordered_map<uint64_t, std::pair<uint64_t, int>> from;
    std::deque<uint64_t> queue{encode(start)};
    from[queue.front()] = {queue.front(), -1};
    uint64_t goal = 0;
    bool found = done(start);
    if (found) goal = queue.front();
    while (!found && !queue.empty()) {
      const uint64_t key = queue.front();
      queue.pop_front();
      const std::vector<int> s = decode(key);
      const int hole = s[0];
      const int steps[] = {-1, 1, -N_, N_};
      for (int step : steps) {
        const int q = hole + step;
        // The range test must come before fixed_ is indexed.
        if (q < 0 || q >= N_ * N_ || !Beside(N_, hole, q) || fixed_[q]) continue;
        std::vector<int> next = s;
        next[0] = q;
        for (size_t i = 1; i < next.size(); ++i)
          if (next[i] == q) next[i] = hole;
        const uint64_t nextKey = encode(next);
        // The first arrival is a shortest one; keeping it also preserves the start's -1, where the
        // walk back ends.
        if (from.contains(nextKey)) continue;
        from[nextKey] = {key, q};
        if (done(next)) {
          found = true;
          goal = nextKey;
          break;
        }
        queue.push_back(nextKey);
      }
    }
    if (!found) {
      failed_ = true;
      return;
    }
    std::vector<int> path;
    for (uint64_t key = goal; from[key].second >= 0; key = from[key].first) path.push_back(from[key].second);
    std::reverse(path.begin(), path.end());
    for (int q : path) {
      std::swap(board_[IndexOf(board_, 1)], board_[q]);
      clicks_.push_back(q);
    }
    for (int home : homes) fixed_[home] = true;
  }

  int N_;
  std::vector<int16_t> board_;
  std::vector<bool> fixed_;
  std::vector<int> clicks_;
  bool failed_ = false;
};

}  // namespace

std::vector<int> SolveBySliding(int N, std::vector<int16_t> board) {
  return Solver(N, std::move(board)).Solve();
}

std::vector<int16_t> AfterClicks(int N, std::vector<int16_t> board, const std::vector<int>& clicks) {
  for (int q : clicks) {
    const int hole = IndexOf(board, 1);
    if (Beside(N, hole, q)) std::swap(board[hole], board[q]);
  }
  return board;
}

std::vector<int16_t> SolvedBoard(int N) {
  std::vector<int16_t> b(static_cast<size_t>(N) * N);
  std::iota(b.begin(), b.end(), int16_t{1});
  return b;
}

std::vector<int16_t> ScrambledBoard(int N, uint32_t seed, int slides) {
  std::vector<int16_t> b = SolvedBoard(N);
  int hole = 0;
  for (int i = 0; i < slides; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int step = static_cast<int>((seed >> 16) % 4);
    const int c = hole % N + (step == 0 ? -1 : step == 1 ? 1 : 0);
    const int r = hole / N + (step == 2 ? -1 : step == 3 ? 1 : 0);
    // A step off the board uses up one of the slides without moving the hole.
    if (c < 0 || c >= N || r < 0 || r >= N) continue;
    std::swap(b[hole], b[r * N + c]);
    hole = r * N + c;
  }
  return b;
}
