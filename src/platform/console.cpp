#include "platform/console.h"

#include <algorithm>

#include "platform/dos.h"
#include "platform/glyphs.h"
#include "platform/graph.h"
#include "platform/hosting/display.h"
#include "platform/hosting/standard_streams.h"
#include "platform/testing/platform_state.h"

namespace {

struct ConsoleState {
  int attribute = 7;
  int column = 1;
  int row = 1;
  bool biosOutput = false;
};

ConsoleState Console;

bool DrawsOnGraphics() { return GraphicsOpen() && Console.biosOutput; }

// Scrolls the graphics screen up by one text row, as the BIOS does below row 25.
void ScrollUp() {
  Page& page = ActivePageForWriting();
  std::copy(page.begin() + CellHeight * ScreenWidth, page.end(), page.begin());
  std::fill(page.end() - CellHeight * ScreenWidth, page.end(), 0);
  MarkDisplayChanged();
}

void LineFeed() {
  if (Console.row < ConsoleRows) {
    ++Console.row;
  } else if (DrawsOnGraphics()) {
    ScrollUp();
  }
}

// Draws one character into its 8 x 14 cell: glyph pixels in the text colour, the rest 0.
void DrawCell(uint8_t c) {
  Page& page = ActivePageForWriting();
  const int left = (Console.column - 1) * CellWidth;
  const int top = (Console.row - 1) * CellHeight;
  const uint8_t color = static_cast<uint8_t>(Console.attribute & 0x0F);
  const auto& glyph = Glyphs8x14[c];
  for (int r = 0; r < CellHeight; ++r)
    for (int col = 0; col < CellWidth; ++col)
      page[(top + r) * ScreenWidth + left + col] = (glyph[r] & (0x80 >> col)) ? color : 0;
  MarkDisplayChanged();
}

// The BIOS teletype: bell, backspace, line feed and carriage return act; the rest is drawn.
void PutOnGraphics(uint8_t c) {
  switch (c) {
    case 7: return;
    case 8:
      if (Console.column > 1) --Console.column;
      return;
    case 10: LineFeed(); return;
    case 13: Console.column = 1; return;
    default: break;
  }
  DrawCell(c);
  if (++Console.column > ConsoleColumns) {
    Console.column = 1;
    LineFeed();
  }
}

}  // namespace

// ClrScr: in text mode the user's terminal is left as it is; the cursor goes home.
void ClrScr() {
  Console.column = 1;
  Console.row = 1;
}

void TextColor(int color) { Console.attribute = color & 0x8F; }

void GotoXY(int column, int row) {
  if (column < 1 || column > ConsoleColumns || row < 1 || row > ConsoleRows) return;
  Console.column = column;
  Console.row = row;
}

int WhereX() { return Console.column; }
int WhereY() { return Console.row; }

void Write(const std::string& text) {
  if (DrawsOnGraphics()) {
    for (char c : text) PutOnGraphics(static_cast<uint8_t>(c));
  } else if (!GraphicsOpen()) {
    StandardOutput() << text;
    Console.column = std::min(ConsoleColumns, Console.column + static_cast<int>(text.size()));
  }
}

void WriteLn(const std::string& text) {
  Write(text);
  if (DrawsOnGraphics()) {
    PutOnGraphics(13);
    PutOnGraphics(10);
  } else if (!GraphicsOpen()) {
    StandardOutput() << "\n" << std::flush;
    Console.column = 1;
    LineFeed();
  }
}

void WriteCharacter(uint8_t c) { Write(std::string(1, static_cast<char>(c))); }

void UseBiosOutput() { Console.biosOutput = true; }

void ResetConsole() { Console = ConsoleState{}; }
