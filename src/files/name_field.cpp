/*
 * Reads a name key by key, echoing it over a shaded row and gathering it in a local string that
 * reaches s only on Enter.
 */
#include "files/name_field.h"

#include "platform/console.h"
#include "platform/keyboard.h"

namespace {
constexpr uint8_t ShadeBlock = 177;
constexpr uint8_t BackspaceKey = 8, EnterKey = 13, EscapeKey = 27;

void WriteAt(int16_t col, int16_t row, uint8_t c) {
  GotoXY(col, row);
  WriteCharacter(c);
}
}  // namespace

void ReadName(int16_t col, int16_t row, int16_t colour, std::string& s, int16_t maxlen) {
  TextColor(colour);
  GotoXY(col, row);
  WriteLn(std::string(NameFieldCells, static_cast<char>(ShadeBlock)));
  s.clear();
  std::string typed;
  int16_t n = 0;
  int16_t c = col;
  for (;;) {
    while (!KeyPressed()) {
    }
    uint8_t k = ReadKey();
    // Space (32) and "!" (33) are refused, and so is any further character once maxlen is reached.
    if (n < maxlen && k > 33 && k < 127) {
      if (k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 'a' + 'A');
      WriteAt(c, row, k);
      ++n;
      ++c;
      typed += static_cast<char>(k);
    } else if (k == BackspaceKey && n > 0) {
      // c stays at col + n, the next free cell, so it steps back before the blank is written.
      typed.pop_back();
      --n;
      --c;
      WriteAt(c, row, ' ');
    } else if (k == EscapeKey) {
      return;
    } else if (k == EnterKey) {
      break;
    }
  }
  s = typed;
  GotoXY(col, row);
  WriteLn(std::string(NameFieldCells, ' '));
  GotoXY(col, row);
  WriteLn(s);
}
