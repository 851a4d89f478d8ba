#pragma once
// The state the puzzle commands share: the two board kinds, which one is built, which piece
// stands in which cell, where the hole is and whether the piece numbers are shown; and the
// geometry that maps cells to screen rectangles and pointer positions to cells.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/dos.h"

// A board array indexed [column][row]; the entry is the number of the piece in that cell.
template <int N>
using BoardArray = std::array<std::array<int16_t, N>, N>;
// A hole array indexed [column][row]: 1 for the empty cell, 0 elsewhere.
template <int N>
using HoleArray = std::array<std::array<uint8_t, N>, N>;
// Saved label patches indexed by piece number (entries 2 to N*N are used).
template <int N>
using PatchArray = std::array<std::unique_ptr<HeapBlock>, N * N + 1>;

extern BoardArray<5> Board25;
extern BoardArray<10> Board100;
extern HoleArray<5> Hole25;
extern HoleArray<10> Hole100;
extern bool Built25;
extern bool Built100;
extern bool Numbers25Shown;
extern bool Numbers100Shown;
extern PatchArray<5> NumberUnder25;
extern PatchArray<10> NumberUnder100;

// The columns of the larger board kind.
inline constexpr int MostColumns = 10;

// Each column of a board or hole array, row 0 first: a cell is reached inside its own column.
template <typename Entry, size_t N>
constexpr std::array<Entry*, MostColumns> ColumnsOf(std::array<std::array<Entry, N>, N>& cells) {
  static_assert(N <= MostColumns);
  std::array<Entry*, MostColumns> columns{};
  for (size_t c = 0; c < N; ++c) columns[c] = cells[c].data();
  return columns;
}

// One board kind: its size, cell step, random multiplier, label offset, the solution's pace
// and its own state.
// Every puzzle operation is written once over this description.
struct BoardKind {
  int16_t N = 0;                              // columns and rows
  int16_t W = 0, H = 0;                       // cell step in pixels
  double RandomMultiplier = 0.0;              // a random real times this, rounded, gives a column or row
  int16_t LabelDx = 0, LabelDy = 0;           // label origin relative to the cell origin
  int16_t SolutionStepMs = 0;                 // the pause after each move of the solution shown
  std::array<int16_t*, MostColumns> board{};  // the N columns of the board array
  std::array<uint8_t*, MostColumns> hole{};   // the N columns of the hole array
  bool* built = nullptr;
  bool* numbersShown = nullptr;
  std::unique_ptr<HeapBlock>* numberUnder = nullptr;  // indexed by piece number 0..N*N
  const char* boardName = "";                         // "Puzzle25" or "Puzzle100"

  constexpr int16_t& Board(int c, int r) const { return board[c][r]; }
  constexpr uint8_t& Hole(int c, int r) const { return hole[c][r]; }
  bool& Built() const { return *built; }
  bool& NumbersShown() const { return *numbersShown; }
  std::unique_ptr<HeapBlock>& NumberUnder(int piece) const { return numberUnder[piece]; }
  int Pieces() const { return N * N; }
};

const BoardKind& Kind25();
const BoardKind& Kind100();
// The kind whose Built flag is set, or nothing when no puzzle is built.
const BoardKind* BuiltKind();
// The guard of the commands that need a built board: the built kind, or, when there is none,
// nothing after the message "Must first build game.".
const BoardKind* BuiltKindOrRefuse();

struct Point {
  int16_t x = 0;
  int16_t y = 0;
  bool operator==(const Point&) const = default;
};
struct Cell {
  int16_t c = 0;
  int16_t r = 0;
  bool operator==(const Cell&) const = default;
};

// Top-left pixel of cell (c, r): (125 + W*c, 35 + H*r).
Point CellOrigin(const BoardKind& kind, int c, int r);
// Where a cell's number label starts.
Point LabelOrigin(const BoardKind& kind, int c, int r);
// The cell under a pointer position; border lines and points outside the picture area give none.
std::optional<Cell> CellAtPoint(const BoardKind& kind, int x, int y);
// The cell whose hole flag is set; (0, 0) when none is.
Cell HoleCell(const BoardKind& kind);
// Home cell of piece p, in reading order.
Cell HomeCell(const BoardKind& kind, int piece);

// The bytes of an image buffer for the whole rectangle of one cell, its border lines included.
uint32_t CellImageSize(const BoardKind& kind);
// Exchanges the whole rectangles of two cells on the screen through two heap buffers: the
// first cell's image goes to the second cell and the second's to the first.
void ExchangeCellImages(const BoardKind& kind, Cell first, Cell second);

// Start-up values: nothing built, numbers hidden, no patches held. The boards and holes are
// cleared too, though their values mean nothing until a build.
void ResetPuzzleState();
