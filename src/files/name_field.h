#pragma once
// A one-line text field of 8 console cells, read from the keyboard until Enter or Escape.
#include <cstdint>
#include <string>

inline constexpr int16_t NameFieldCells = 8;

// Shows the shaded field at (col, row) in the colour, empties s, and takes keys: codes 34 to
// 126 (upper-cased, at most maxlen), Backspace, Enter (s gets the typed text, shown alone)
// and Escape (s stays empty, the field as it stands).
void ReadName(int16_t col, int16_t row, int16_t colour, std::string& s, int16_t maxlen);
