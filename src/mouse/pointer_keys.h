#pragma once
// The keys that stand in for the mouse at the menu and in the file selector: Up, Down and Tab
// move the pointer from one place that answers a click to the next, Enter or Space clicks
// where the pointer is, as the left button would. What the screen shows does not change.
#include <cstdint>
#include <span>

// A place the pointer stops at: the area where a click acts on it (corners inclusive) and the
// point the pointer is put at.
struct PointerStop {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int16_t aimX = 0, aimY = 0;
};

enum class PointerKey : uint8_t {
  None,      // a key that does nothing here
  Next,      // Down or Tab
  Previous,  // Up
  Click,     // Enter or Space
  Help,      // F1
};

// What the key of this code (and, after a 0, this scan code) does.
PointerKey PointerKeyOf(uint8_t code, uint8_t scan);
// The stop the pointer goes to from (x, y): the one after (or before) the last stop whose area
// holds the pointer, round the end of the list; from outside every area the first (or the last).
// -1 for no stops.
int NextStop(std::span<const PointerStop> stops, int16_t x, int16_t y, PointerKey key);
// Reads the keys waiting: Next and Previous move the pointer among the stops at once; the first
// Click or Help ends the reading and is handed back (None when the keys ran out first).
PointerKey ReadPointerKeys(std::span<const PointerStop> stops);
