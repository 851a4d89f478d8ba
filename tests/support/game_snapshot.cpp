/*
 * Copies the game's global state and both display pages into one object, then compares two such
 * copies group by group. Differences names each group that changed between them.
 */
#include "support/game_snapshot.h"

#include "platform/hosting/display.h"
#include "platform/testing/platform_state.h"

GameSnapshot GameSnapshot::Take() {
  GameSnapshot s;
  s.board25 = Board25;
  s.board100 = Board100;
  s.hole25 = Hole25;
  s.hole100 = Hole100;
  s.built25 = Built25;
  s.built100 = Built100;
  s.shown25 = Numbers25Shown;
  s.shown100 = Numbers100Shown;
  s.heapBytes = HeapInUse();
  // ActivePageData follows the active page, so each page is made active in turn and the caller's
  // choice is put back after the loop.
  const int active = ActivePageNumber();
  for (int page = 0; page < 2; ++page) {
    SetActivePage(page);
    s.pages[page] = ActivePageData();
  }
  SetActivePage(active);
  s.palette = CurrentPalette();
  s.thumbnail = Thumbnail;
  return s;
}

std::string GameSnapshot::Differences(const GameSnapshot& o) const {
  std::string d;
  if (board25 != o.board25 || hole25 != o.hole25) d += " 25-piece board;";
  if (board100 != o.board100 || hole100 != o.hole100) d += " 100-piece board;";
  if (built25 != o.built25 || built100 != o.built100) d += " built flags;";
  // Heap use counts with the labels, so equal flags with a different HeapInUse still report them.
  if (shown25 != o.shown25 || shown100 != o.shown100 || heapBytes != o.heapBytes) d += " labels;";
  if (pages[0] != o.pages[0]) d += " page 0;";
  if (pages[1] != o.pages[1]) d += " page 1;";
  if (palette != o.palette) d += " palette;";
  if (thumbnail.cells != o.thumbnail.cells) d += " thumbnail;";
  return d;
}
