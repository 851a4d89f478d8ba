#pragma once
// "These glyph pixels at this place": text on a page compared with the glyph tables.
#include <cstdint>
#include <string>

#include "platform/glyphs.h"
#include "platform/graph.h"
#include "platform/hosting/display.h"

enum class GlyphFont {
  Console8x14,  // the console's cells
  Graphics8x8,  // the graphics library's default font, scaled by the text size
};

// Whether the character's cell at (x, y) shows its glyph: ink where the glyph has a bit, paper elsewhere.
bool GlyphAt(const Page& page, int x, int y, uint8_t code, GlyphFont font, uint8_t ink, uint8_t paper,
             int size = 1);

// Whether the console cells from (column, row) show the text in the colour on black.
bool ShowsText(const Page& page, int column, int row, const std::string& text, uint8_t colour);

// The first pixel where the text drawn from (x, y) differs from its glyphs, described; empty when none.
std::string TextMismatch(const Page& page, int x, int y, const std::string& text, GlyphFont font, uint8_t ink,
                         uint8_t paper, int size = 1);
