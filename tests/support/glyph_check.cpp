/*
 * Checks text on a page by working out from the glyph tables which colour each pixel of a
 * character cell should have. FirstDifference scans one cell: GlyphAt asks it about a single
 * character, while TextMismatch walks a string with it and describes the first wrong pixel.
 * ShowsText turns a console position into pixels and expects no mismatch.
 */
#include "support/glyph_check.h"

#include "platform/hosting/display.h"

namespace {

struct Cell {
  int width = 8;
  int height = 8;
};

// Size scales only the 8x8 font; console cells stay 8 by 14 whatever is passed.
Cell CellOf(GlyphFont font, int size) {
  return font == GlyphFont::Console8x14 ? Cell{8, 14} : Cell{8 * size, 8 * size};
}

// The top bit is the leftmost pixel: column 0 tests 0x80, column 7 tests 0x01.
bool BitSet(GlyphFont font, uint8_t code, int row, int column) {
  const uint8_t bits = font == GlyphFont::Console8x14 ? Glyphs8x14[code][row] : Glyphs8x8[code][row];
  return (bits & (0x80 >> column)) != 0;
}

// The first pixel of the cell that differs, as (column, row) in the cell; false when there is none.
bool FirstDifference(const Page& page, int x, int y, uint8_t code, GlyphFont font, uint8_t ink, uint8_t paper,
                     int size, int& column, int& row, uint8_t& seen) {
  const Cell cell = CellOf(font, size);
  const int scale = font == GlyphFont::Console8x14 ? 1 : size;
  for (row = 0; row < cell.height; ++row)
    for (column = 0; column < cell.width; ++column) {
      const int px = x + column, py = y + row;
      // Pixels off the page count as 0xFF, which differs from any other ink or paper, so a clipped
      // cell is a mismatch and the page is not read out of range.
      seen = px >= 0 && px < ScreenWidth && py >= 0 && py < ScreenHeight ? page[py * ScreenWidth + px] : 0xFF;
      // Dividing by the scale repeats each glyph bit as a block: at size 2, cell row 5, column 3
      // tests glyph row 2, column 1.
      if (seen != (BitSet(font, code, row / scale, column / scale) ? ink : paper)) return true;
    }
  return false;
}

}  // namespace

bool GlyphAt(const Page& page, int x, int y, uint8_t code, GlyphFont font, uint8_t ink, uint8_t paper,
             int size) {
  int column = 0, row = 0;
  uint8_t seen = 0;
  return !FirstDifference(page, x, y, code, font, ink, paper, size, column, row, seen);
}

std::string TextMismatch(const Page& page, int x, int y, const std::string& text, GlyphFont font, uint8_t ink,
                         uint8_t paper, int size) {
  const int advance = CellOf(font, size).width;
  for (size_t i = 0; i < text.size(); ++i) {
    int column = 0, row = 0;
    uint8_t seen = 0;
    const int left = x + static_cast<int>(i) * advance;
    if (FirstDifference(page, left, y, static_cast<uint8_t>(text[i]), font, ink, paper, size, column, row,
                        seen))
      return "\"" + text + "\" character " + std::to_string(i) + " (code " +
             std::to_string(static_cast<uint8_t>(text[i])) + "): pixel " + std::to_string(left + column) +
             "," + std::to_string(y + row) + " is colour " + std::to_string(seen);
  }
  return "";
}

bool ShowsText(const Page& page, int column, int row, const std::string& text, uint8_t colour) {
  // Console positions count from 1: column 3, row 2 starts at pixel (16, 14).
  return TextMismatch(page, (column - 1) * 8, (row - 1) * 14, text, GlyphFont::Console8x14, colour, 0)
      .empty();
}
