#include "puzzle/solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "puzzle/board_rules.h"

namespace {

constexpr int MinSide = 3, MaxSide = 10;
// The top-left block that is solved as a whole at the end; 31 slides solve any that can be.
constexpr int BlockSide = 3;
constexpr int BlockCells = BlockSide * BlockSide;
constexpr int MaxBlockSlides = 31;
// The hole's steps: left, right, up, down.
constexpr int StepDc[4] = {-1, 1, 0, 0};
constexpr int StepDr[4] = {0, 0, -1, 1};

// The states a search has reached, by key: open addressing, doubled when half full.
class StateTable {
 public:
  struct Entry {
    uint32_t key = Empty;
    uint16_t moves = 0;  // slides from the start: no more than a shortest path's, a few hundred
    uint8_t step = 0;    // the hole's step that reached it
    bool closed = false;
  };

  // Empties the slots the last search filled, keeping the table's size.
  void Clear() {
    if (slots_.empty()) slots_.resize(MinSlots);
    for (uint32_t i : filled_) slots_[i] = Entry{};
    filled_.clear();
  }

  Entry* Find(uint32_t key) {
    for (size_t i = Slot(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].key == key) return &slots_[i];
      if (slots_[i].key == Empty) return nullptr;
    }
  }

  // The entry of the key, made new (and `fresh` set) when the key was not there.
  Entry& Reach(uint32_t key, bool* fresh = nullptr) {
    if (2 * (filled_.size() + 1) > slots_.size()) Grow();
    size_t i = Slot(key);
    while (slots_[i].key != key && slots_[i].key != Empty) i = (i + 1) & (slots_.size() - 1);
    if (fresh) *fresh = slots_[i].key == Empty;
    if (slots_[i].key == Empty) {
      slots_[i].key = key;
      filled_.push_back(static_cast<uint32_t>(i));
    }
    return slots_[i];
  }

 private:
  static constexpr uint32_t Empty = UINT32_MAX;
  static constexpr size_t MinSlots = 1 << 12;

  size_t Slot(uint32_t key) const {
    // Fibonacci hashing: the top bits of the product, as many as the table has slots.
    const uint64_t mixed = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> (64 - std::countr_zero(slots_.size())));
  }

  void Grow() {
    std::vector<Entry> old = std::move(slots_);
    slots_.assign(old.size() * 2, Entry{});
    for (uint32_t& at : filled_) {
      const Entry& e = old[at];
      size_t i = Slot(e.key);
      while (slots_[i].key != Empty) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = e;
      at = static_cast<uint32_t>(i);
    }
  }

  std::vector<Entry> slots_;
  std::vector<uint32_t> filled_;  // the slots in use
};

class Planner {
 public:
  Planner(int N, const std::vector<int16_t>& board, bool firstOnly)
      : N_(N), cells_(N * N), board_(board), where_(cells_ + 1), fixed_(cells_, 0), firstOnly_(firstOnly) {
    for (int i = 0; i < cells_; ++i) where_[board_[i]] = i;
  }

  // The stages in order; false when one finds no way, which a solvable board never gives.
  bool Run() {
    for (int m = N_; m > BlockSide; --m) {
      const int edge = m - 1;
      // The bottom row of the m x m square from the right, then its right column from the bottom.
      std::vector<int> bottom, right;
      for (int c = edge; c >= 0; --c) bottom.push_back(At(c, edge));
      for (int r = edge - 1; r >= 0; --r) right.push_back(At(edge, r));
      if (!PlaceLine(bottom) || !PlaceLine(right)) return false;
    }
    return SolveBlock();
  }

  const std::vector<int>& Slides() const { return slides_; }

 private:
  int At(int c, int r) const { return r * N_ + c; }
  bool Enough() const { return firstOnly_ && !slides_.empty(); }

  void Slide(int cell) {
    const int hole = where_[1];
    const int piece = board_[cell];
    std::swap(board_[hole], board_[cell]);
    where_[piece] = hole;
    where_[1] = cell;
    slides_.push_back(cell);
  }

  // The cell beside `cell` in direction `step`, or -1 off the board.
  int Beside(int cell, int step) const {
    const int c = cell % N_ + StepDc[step], r = cell / N_ + StepDr[step];
    return c < 0 || c >= N_ || r < 0 || r >= N_ ? -1 : At(c, r);
  }

  // Places the cells of a row or column, given from its far end, in groups: as large as the
  // search space allows, the smaller ones first, so that the two cells nearest the corner,
  // which cannot be filled one after the other, always share the last group.
  bool PlaceLine(const std::vector<int>& line) {
    const int length = static_cast<int>(line.size());
    const int most = LargestGroup(static_cast<int>(std::count(fixed_.begin(), fixed_.end(), 0)));
    const int groups = (length + most - 1) / most;
    int at = 0;
    for (int g = 0; g < groups; ++g) {
      // Group sizes differ by at most one, rising towards the corner.
      const int size = length / groups + (g >= groups - length % groups ? 1 : 0);
      if (!Place(std::vector<int>(line.begin() + at, line.begin() + at + size))) return false;
      at += size;
    }
    return true;
  }

  // The most pieces a search may follow with the hole over a region of this many cells: k of
  // them while the region's cells to the power k + 1 stay within GroupStates. Beyond that the
  // searches grow slow; within it the larger groups give the shorter solutions.
  static int LargestGroup(int regionCells) {
    int most = 1;
    while (most < MaxGroup && Power(regionCells, most + 2) <= GroupStates) ++most;
    return most;
  }

  static size_t Power(int base, int exponent) {
    size_t p = 1;
    for (int i = 0; i < exponent; ++i) p *= static_cast<size_t>(base);
    return p;
  }

  // Brings the pieces whose home cells are given home, the hole moving only over cells not yet
  // fixed, in as few slides as possible, then fixes them.
  bool Place(const std::vector<int>& homes) {
    if (Enough()) return true;
    if (std::all_of(homes.begin(), homes.end(), [&](int home) { return board_[home] == home + 1; })) {
      for (int home : homes) fixed_[home] = 1;
      return true;
    }
    const int k = static_cast<int>(homes.size());
    // The region: the cells not fixed, numbered in reading order, with their neighbours.
    std::vector<int> local(cells_, -1), region;
    for (int cell = 0; cell < cells_; ++cell)
      if (!fixed_[cell]) {
        local[cell] = static_cast<int>(region.size());
        region.push_back(cell);
      }
    const int size = static_cast<int>(region.size());
    std::vector<std::array<int, 4>> beside(size);
    for (int l = 0; l < size; ++l)
      for (int step = 0; step < 4; ++step) {
        const int q = Beside(region[l], step);
        beside[l][step] = q < 0 ? -1 : local[q];
      }
    // Row and column of each region cell, for the distances.
    std::vector<int> col(size), row(size);
    for (int l = 0; l < size; ++l) {
      col[l] = region[l] % N_;
      row[l] = region[l] / N_;
    }
    Search search{k, size, beside, col, row, {}, {}};
    for (int i = 0; i < k; ++i) {
      search.home[i] = local[homes[i]];
      search.alone[i] = SlidesAlone(beside, search.home[i]);
    }
    SearchState start;
    start.pos[0] = local[where_[1]];
    for (int i = 0; i < k; ++i) start.pos[i + 1] = local[where_[homes[i] + 1]];
    std::vector<int> path;
    if (!Find(search, start, path)) return false;
    for (int l : path) {
      Slide(region[l]);
      if (Enough()) return true;
    }
    for (int home : homes) fixed_[home] = 1;
    return true;
  }

  static constexpr int MaxGroup = 3;
  static constexpr size_t GroupStates = size_t{1} << 20;

  // A state of a search: the hole's region cell, then each followed piece's.
  struct SearchState {
    std::array<int, MaxGroup + 1> pos{};
  };

  struct Search {
    int k;
    int size;
    const std::vector<std::array<int, 4>>& beside;
    const std::vector<int>& col;
    const std::vector<int>& row;
    std::array<int, MaxGroup> home;
    std::array<std::vector<uint16_t>, MaxGroup> alone;  // from SlidesAlone, for each piece

    // The state as the digits of a number in base size.
    uint32_t Encode(const SearchState& s) const {
      uint32_t key = 0;
      for (int i = k; i >= 0; --i) key = key * static_cast<uint32_t>(size) + static_cast<uint32_t>(s.pos[i]);
      return key;
    }
    SearchState Decode(uint32_t key) const {
      SearchState s;
      for (int i = 0; i <= k; ++i) {
        s.pos[i] = static_cast<int>(key % static_cast<uint32_t>(size));
        key /= static_cast<uint32_t>(size);
      }
      return s;
    }
    bool Home(const SearchState& s) const {
      for (int i = 0; i < k; ++i)
        if (s.pos[i + 1] != home[i]) return false;
      return true;
    }
    int Distance(int a, int b) const { return std::abs(col[a] - col[b]) + std::abs(row[a] - row[b]); }
    // Two bounds, each changed by at most one a slide: the pieces' distances from home, since a
    // slide moves one piece one cell, plus, while some are away, the slides that bring the hole
    // beside the nearest, none of which moves one of them; and the slides each piece would need
    // if it were the only one to place.
    int Estimate(const SearchState& s) const {
      int away = 0, nearest = INT32_MAX, most = 0;
      for (int i = 0; i < k; ++i) {
        away += Distance(s.pos[i + 1], home[i]);
        nearest = std::min(nearest, Distance(s.pos[0], s.pos[i + 1]));
        most = std::max(most, static_cast<int>(alone[i][s.pos[0] + size * s.pos[i + 1]]));
      }
      return away == 0 ? 0 : std::max(away + nearest - 1, most);
    }
  };

  // For every place of the hole and of one piece in the region, the fewest slides that bring
  // that piece to `home`, the other pieces being no concern: a breadth-first search out from
  // every state with the piece at home. Indexed by hole + size * piece; Unreached where no
  // slides do it.
  static std::vector<uint16_t> SlidesAlone(const std::vector<std::array<int, 4>>& beside, int home) {
    const int size = static_cast<int>(beside.size());
    std::vector<uint16_t> slides(static_cast<size_t>(size) * size, Unreached);
    std::vector<int> queue;
    for (int hole = 0; hole < size; ++hole)
      if (hole != home) {
        slides[hole + size * home] = 0;
        queue.push_back(hole + size * home);
      }
    for (size_t at = 0; at < queue.size(); ++at) {
      const int hole = queue[at] % size, piece = queue[at] / size;
      for (int step = 0; step < 4; ++step) {
        const int q = beside[hole][step];
        if (q < 0) continue;
        const int next = q + size * (piece == q ? hole : piece);
        if (slides[next] != Unreached) continue;
        slides[next] = static_cast<uint16_t>(slides[queue[at]] + 1);
        queue.push_back(next);
      }
    }
    return slides;
  }
  static constexpr uint16_t Unreached = UINT16_MAX;

  // A* with unit steps and an estimate that changes by at most 1 a step: the first goal taken
  // from the open buckets lies at the end of a shortest path. The path is the region cells the
  // hole moves into, in order; empty when the pieces are home already.
  bool Find(const Search& search, const SearchState& start, std::vector<int>& path) {
    path.clear();
    const int startEstimate = search.Estimate(start);
    if (startEstimate == 0) return true;
    if (startEstimate >= Unreached) return false;
    states_.Clear();
    const uint32_t startKey = search.Encode(start);
    std::vector<std::vector<uint32_t>> buckets(static_cast<size_t>(startEstimate) + 1);
    buckets[startEstimate].push_back(startKey);
    states_.Reach(startKey);
    for (size_t f = static_cast<size_t>(startEstimate); f < buckets.size(); ++f) {
      while (!buckets[f].empty()) {
        const uint32_t key = buckets[f].back();
        buckets[f].pop_back();
        StateTable::Entry& entry = *states_.Find(key);
        if (entry.closed) continue;
        entry.closed = true;
        const int g = entry.moves + 1;
        const SearchState s = search.Decode(key);
        if (search.Home(s)) {
          TracePath(search, startKey, key, s, path);
          return true;
        }
        const int hole = s.pos[0];
        for (int step = 0; step < 4; ++step) {
          const int q = search.beside[hole][step];
          if (q < 0) continue;
          SearchState next = s;
          next.pos[0] = q;
          for (int i = 1; i <= search.k; ++i)
            if (next.pos[i] == q) next.pos[i] = hole;
          const uint32_t nextKey = search.Encode(next);
          bool fresh = false;
          StateTable::Entry& reached = states_.Reach(nextKey, &fresh);
          if (!fresh && (reached.closed || reached.moves <= g)) continue;
          reached.moves = static_cast<uint16_t>(g);
          reached.step = static_cast<uint8_t>(step);
          const size_t nextF = static_cast<size_t>(g + search.Estimate(next));
          if (nextF >= buckets.size()) buckets.resize(nextF + 1);
          buckets[nextF].push_back(nextKey);
        }
      }
    }
    return false;
  }

  // Walks back from the goal by the step that reached each state.
  void TracePath(const Search& search, uint32_t startKey, uint32_t key, SearchState s,
                 std::vector<int>& path) {
    while (key != startKey) {
      const int q = s.pos[0];
      const int from = search.beside[q][states_.Find(key)->step ^ 1];  // steps 0/1 and 2/3 are opposites
      for (int i = 1; i <= search.k; ++i)
        if (s.pos[i] == from) s.pos[i] = q;
      s.pos[0] = from;
      path.push_back(q);
      key = search.Encode(s);
    }
    std::reverse(path.begin(), path.end());
  }

  // The top-left block, all other pieces home: IDA* over the whole block with the pieces'
  // distances from home, which gives a shortest solution of it.
  bool SolveBlock() {
    if (Enough()) return true;
    std::array<int, BlockCells> tiles{};  // each block cell's piece as its home in the block
    for (int l = 0; l < BlockCells; ++l) {
      const int piece = board_[At(l % BlockSide, l / BlockSide)];
      const int home = piece - 1;
      if (home % N_ >= BlockSide || home / N_ >= BlockSide) return false;
      tiles[l] = (home / N_) * BlockSide + home % N_;
    }
    int hole = 0;
    for (int l = 0; l < BlockCells; ++l)
      if (tiles[l] == 0) hole = l;
    // Deeper and deeper passes, each bounded by the least estimate the pass before went past.
    std::vector<int> path;
    for (int bound = BlockEstimate(tiles);;) {
      int beyond = INT32_MAX;
      if (Deepen(tiles, hole, -1, 0, bound, path, beyond)) break;
      if (beyond > MaxBlockSlides) return false;
      bound = beyond;
    }
    for (int l : path) {
      Slide(At(l % BlockSide, l / BlockSide));
      if (Enough()) return true;
    }
    return true;
  }

  static int BlockDistance(int a, int b) {
    return std::abs(a % BlockSide - b % BlockSide) + std::abs(a / BlockSide - b / BlockSide);
  }

  static int BlockEstimate(const std::array<int, BlockCells>& tiles) {
    int h = 0;
    for (int l = 0; l < BlockCells; ++l)
      if (tiles[l] != 0) h += BlockDistance(l, tiles[l]);
    return h;
  }

  // One depth-first pass that goes no further than the bound; `beyond` gets the least estimate
  // past it. The path is the block cells the hole moves into.
  static bool Deepen(std::array<int, BlockCells>& tiles, int hole, int cameFrom, int g, int bound,
                     std::vector<int>& path, int& beyond) {
    const int f = g + BlockEstimate(tiles);
    if (f > bound) {
      beyond = std::min(beyond, f);
      return false;
    }
    if (f == g) return true;
    for (int step = 0; step < 4; ++step) {
      const int c = hole % BlockSide + StepDc[step], r = hole / BlockSide + StepDr[step];
      if (c < 0 || c >= BlockSide || r < 0 || r >= BlockSide) continue;
      const int q = r * BlockSide + c;
      if (q == cameFrom) continue;
      std::swap(tiles[hole], tiles[q]);
      path.push_back(q);
      if (Deepen(tiles, q, hole, g + 1, bound, path, beyond)) return true;
      path.pop_back();
      std::swap(tiles[hole], tiles[q]);
    }
    return false;
  }

  int N_;
  int cells_;
  std::vector<int16_t> board_;  // piece numbers in reading order
  std::vector<int> where_;      // the cell of each piece
  std::vector<uint8_t> fixed_;  // cells whose pieces are placed for good
  bool firstOnly_;
  std::vector<int> slides_;
  StateTable states_;
};

bool IsSolved(const std::vector<int16_t>& board) {
  for (size_t i = 0; i < board.size(); ++i)
    if (board[i] != static_cast<int16_t>(i + 1)) return false;
  return true;
}

bool Plannable(int N, const std::vector<int16_t>& board) {
  return N >= MinSide && N <= MaxSide && CanBeSolved(N, board);
}

}  // namespace

NextSlide PlanNextSlide(int N, const std::vector<int16_t>& readingOrder) {
  if (!Plannable(N, readingOrder)) return {SlidePlan::Unsolvable, -1};
  if (IsSolved(readingOrder)) return {SlidePlan::Solved, -1};
  Planner planner(N, readingOrder, true);
  if (!planner.Run() || planner.Slides().empty()) return {SlidePlan::Unsolvable, -1};
  return {SlidePlan::Move, planner.Slides().front()};
}

std::optional<std::vector<int>> PlanSlides(int N, const std::vector<int16_t>& readingOrder) {
  if (!Plannable(N, readingOrder)) return std::nullopt;
  Planner planner(N, readingOrder, false);
  if (!planner.Run()) return std::nullopt;
  return planner.Slides();
}
