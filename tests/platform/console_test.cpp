/*
 * Checks console output in its two modes: plain text sent to the standard output stream, and
 * characters drawn as 8 by 14 pixel glyphs once the graphics device is open and BIOS output is
 * chosen. The drawing tests read back pixels, cursor position and display version. The last test
 * looks at the glyph tables alone.
 */
#include "platform/console.h"

#include "platform/glyphs.h"
#include "platform/hosting/display.h"
#include "support/glyph_check.h"
#include "support/test_host.h"

namespace {

class ConsoleTest : public PlatformTest {
 protected:
  // Whether the cell shows the character in the colour, on colour 0.
  void ExpectCell(int column, int row, uint8_t c, uint8_t colour) {
    // Cells count from 1 and pixels from 0: column 30, row 12 starts at x = 29 * 8 = 232, y = 11 *
    // 14 = 154.
    EXPECT_EQ(TextMismatch(ActivePageData(), (column - 1) * 8, (row - 1) * 14, std::string(1, char(c)),
                           GlyphFont::Console8x14, colour, 0),
              "");
  }
};

TEST_F(ConsoleTest, InTextModeLinesGoToStandardOutput) {
  ClrScr();
  TextColor(15);
  GotoXY(20, 12);
  WriteLn("Sorry - Requires mouse.");
  EXPECT_EQ(out.str(), "Sorry - Requires mouse.\n");
}

TEST_F(ConsoleTest, InGraphicsCharactersFillTheirCellsOnTheActivePage) {
  OpenGraphicsDevice();
  UseBiosOutput();
  SetFillStyle(SolidFill, 13);
  FloodFill(0, 0, 15);
  TextColor(12);
  GotoXY(30, 12);
  Write("Hi");
  ExpectCell(30, 12, 'H', 12);
  ExpectCell(31, 12, 'i', 12);
  // "Hi" covers x 232 to 247, so 231 and 248 are the nearest pixels outside it and must keep the
  // fill colour 13.
  EXPECT_EQ(Pixel(232 - 1, 154), 13) << "left of the first cell untouched";
  EXPECT_EQ(Pixel(248, 154), 13) << "right of the last cell untouched";
  EXPECT_EQ(WhereX(), 32);
  EXPECT_EQ(out.str(), "") << "nothing reaches the terminal";
}

TEST_F(ConsoleTest, WriteLineEndsAtTheStartOfTheNextRow) {
  OpenGraphicsDevice();
  UseBiosOutput();
  GotoXY(5, 3);
  WriteLn("ab");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 4);
  Write("c");
  ExpectCell(1, 4, 'c', 7);
}

TEST_F(ConsoleTest, BlockShadeAndBlankCells) {
  OpenGraphicsDevice();
  UseBiosOutput();
  SetFillStyle(SolidFill, 13);
  FloodFill(0, 0, 15);
  TextColor(15);
  GotoXY(1, 1);
  Write(std::string{char(219), char(177), char(255)});
  // Three neighbouring cells are counted in one pass, at x offsets 0, 8 and 16. Each has 112
  // pixels, so the shade must light more than 28 and fewer than 84.
  int full = 0, shade = 0, blank = 0;
  for (int r = 0; r < 14; ++r)
    for (int x = 0; x < 8; ++x) {
      full += Pixel(x, r) == 15;
      shade += Pixel(8 + x, r) == 15;
      blank += Pixel(16 + x, r) == 0;
    }
  EXPECT_EQ(full, 8 * 14) << "219 is the solid block";
  EXPECT_GT(shade, 8 * 14 / 4);
  EXPECT_LT(shade, 8 * 14 * 3 / 4) << "177 is a medium shade";
  EXPECT_EQ(blank, 8 * 14) << "255 is a blank cell";
}

TEST_F(ConsoleTest, DrawingAndScrollingMarkTheDisplayChanged) {
  OpenGraphicsDevice();
  UseBiosOutput();
  uint64_t before = DisplayVersion();
  Write("A");
  EXPECT_GT(DisplayVersion(), before) << "a character drawn on the shown page";
  GotoXY(1, 25);
  // The version is taken again after the cursor move, so only the line end can raise it.
  before = DisplayVersion();
  WriteLn("");  // carriage return and line feed on the last row: only the scroll draws
  EXPECT_GT(DisplayVersion(), before) << "the screen scrolled up";
}

TEST(Glyphs, PrintableCharactersHaveDistinctShapes) {
  // A missing glyph would come out blank or the same as another.
  for (int c = 33; c <= 126; ++c) {
    int bits = 0;
    for (uint8_t row : Glyphs8x14[c]) bits += row != 0;
    EXPECT_GT(bits, 0) << "code " << c;
    for (int d = c + 1; d <= 126; ++d) EXPECT_NE(Glyphs8x8[c], Glyphs8x8[d]) << c << " and " << d;
  }
  for (uint8_t row : Glyphs8x8[' ']) EXPECT_EQ(row, 0);
}

}  // namespace
