#pragma once
// Everything LOAD may change: both boards with their hole flags, the built and label flags, the
// heap the label patches hold, both pages, the palette in force and the thumbnail. The tests
// and the saved-game fuzz target both compare one taken before LOAD with one taken after.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graph.h"
#include "platform/hosting/display.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/thumbnail.h"

struct GameSnapshot {
  BoardArray<5> board25{};
  BoardArray<10> board100{};
  HoleArray<5> hole25{};
  HoleArray<10> hole100{};
  bool built25 = false, built100 = false, shown25 = false, shown100 = false;
  size_t heapBytes = 0;
  std::array<Page, 2> pages{};
  std::array<uint8_t, 16> palette{};
  ThumbnailPixels thumbnail;

  // The state now; the active page is the same afterwards.
  static GameSnapshot Take();
  // What differs from another snapshot, as a list of parts; empty when nothing does.
  std::string Differences(const GameSnapshot& other) const;
};
