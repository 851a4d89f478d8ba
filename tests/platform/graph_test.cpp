/*
 * Draws on a 640 by 350 screen of 16 colours and reads the pixels back, so the tests can check
 * where a shape lies and, by counting a colour over the whole page, how far it spreads. GraphTest
 * opens the graphics device before its tests. Colour, fill style and viewport are shared state
 * that later calls build on: FloodFill paints with the style last set, and the viewport tests go
 * back to the full screen before they read, so their expected positions are screen coordinates.
 */
#include "platform/graph.h"

#include "platform/glyphs.h"
#include "platform/hosting/display.h"
#include "support/glyph_check.h"
#include "support/test_host.h"

namespace {

class GraphTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    OpenGraphicsDevice();
  }
  // Both corners belong to the area, so 10 to 20 is 11 columns; a reversed range counts nothing.
  int CountColour(int x1, int y1, int x2, int y2, uint8_t colour) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += Pixel(x, y) == colour;
    return n;
  }
  int CountAll(uint8_t colour) const { return CountColour(0, 0, MaxX, MaxY, colour); }
};

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  int expectedPixels;
};

TEST_F(GraphTest, LinesIncludeBothEnds) {
  // With both ends drawn, the count is the longer side plus one: from x 10 to 20 it is 11, and the
  // diagonal from (0, 0) to (9, 9) has 10.
  const LineCase cases[] = {
      {"horizontal", 10, 5, 20, 5, 11}, {"reversed horizontal", 20, 5, 10, 5, 11},
      {"vertical", 3, 0, 3, 349, 350},  {"single point", 7, 7, 7, 7, 1},
      {"diagonal", 0, 0, 9, 9, 10},     {"full width", 0, 349, 639, 349, 640},
  };
  for (const LineCase& c : cases) {
    ClearDevice();
    SetColor(12);
    Line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(CountAll(12), c.expectedPixels) << c.name;
    EXPECT_EQ(Pixel(c.x1, c.y1), 12) << c.name;
    EXPECT_EQ(Pixel(c.x2, c.y2), 12) << c.name;
  }
}

TEST_F(GraphTest, RectangleIsTheOutlineThroughBothCorners) {
  SetColor(14);
  Rectangle(10, 20, 15, 23);
  // Two rows of 6 and, between them, two columns of 2 make 16; the corners count once.
  EXPECT_EQ(CountAll(14), 2 * 6 + 2 * 2);
  for (auto [x, y] : {std::pair{10, 20}, {15, 20}, {10, 23}, {15, 23}}) EXPECT_EQ(Pixel(x, y), 14);
  EXPECT_EQ(Pixel(11, 21), 0);
}

TEST_F(GraphTest, ViewportMovesTheOriginAndClips) {
  SetViewPort(100, 50, 120, 60, true);
  SetColor(9);
  Line(-5, 5, 50, 5);  // crosses both sides of the viewport
  PutPixel(0, 0, 10);
  PutPixel(21, 0, 10);  // just outside on the right
  // Only x 0 to 20 of the line from -5 to 50 lies in the viewport, which leaves 21 pixels, at
  // screen x 100 to 120.
  SetViewPort(0, 0, MaxX, MaxY, true);
  EXPECT_EQ(CountAll(9), 21);
  EXPECT_EQ(Pixel(100, 55), 9);
  EXPECT_EQ(Pixel(120, 55), 9);
  EXPECT_EQ(Pixel(99, 55), 0);
  EXPECT_EQ(Pixel(121, 55), 0);
  EXPECT_EQ(Pixel(100, 50), 10);
  EXPECT_EQ(CountAll(10), 1);
}

TEST_F(GraphTest, ViewportWithoutClippingDrawsOutside) {
  SetViewPort(100, 50, 120, 60, false);
  SetColor(9);
  Line(0, 0, 40, 0);
  SetViewPort(0, 0, MaxX, MaxY, true);
  EXPECT_EQ(CountColour(100, 50, 140, 50, 9), 41);
}

TEST_F(GraphTest, ClearViewPortClearsOnlyTheViewport) {
  SetFillStyle(SolidFill, 13);
  // No pixel has colour 15 yet, so the fill meets no border and paints the whole screen. The
  // cleared area then stands out as the only colour 0.
  FloodFill(0, 0, 15);
  SetViewPort(125, 35, 625, 335, true);
  ClearViewPort();
  SetViewPort(0, 0, MaxX, MaxY, true);
  EXPECT_EQ(CountColour(125, 35, 625, 335, 0), 501 * 301);
  EXPECT_EQ(CountAll(0), 501 * 301);
  EXPECT_EQ(Pixel(124, 35), 13);
  EXPECT_EQ(Pixel(626, 335), 13);
  EXPECT_EQ(Pixel(125, 34), 13);
  EXPECT_EQ(Pixel(125, 336), 13);
}

TEST_F(GraphTest, FloodFillStopsAtTheBorderAndFillsOverOtherColours) {
  SetColor(14);
  Rectangle(10, 10, 20, 20);
  PutPixel(15, 15, 3);
  SetFillStyle(SolidFill, 12);
  FloodFill(15, 12, 14);
  // Inside the 11 by 11 outline lie 9 * 9 = 81 pixels, the one of colour 3 among them; the outline
  // itself has 121 - 81 = 40.
  EXPECT_EQ(CountColour(11, 11, 19, 19, 12), 81);
  EXPECT_EQ(CountAll(12), 81);
  EXPECT_EQ(CountAll(14), 40);
}

TEST_F(GraphTest, FloodFillDoesNotLeakThroughDiagonals) {
  // Four border pixels around one pixel: only its four neighbours are closed, not the corners.
  for (auto [x, y] : {std::pair{199, 200}, {201, 200}, {200, 199}, {200, 201}}) PutPixel(x, y, 14);
  SetFillStyle(SolidFill, 12);
  FloodFill(200, 200, 14);
  EXPECT_EQ(CountAll(12), 1);
}

TEST_F(GraphTest, FloodFillReachesTheScreenEdgeAndLeavesEnclosedAreas) {
  SetColor(14);
  Rectangle(100, 100, 110, 110);
  SetFillStyle(SolidFill, 13);
  FloodFill(2, 2, 14);
  EXPECT_EQ(Pixel(0, 0), 13);
  EXPECT_EQ(Pixel(MaxX, MaxY), 13);
  EXPECT_EQ(CountColour(101, 101, 109, 109, 0), 81);
  EXPECT_EQ(CountAll(13), ScreenWidth * ScreenHeight - 40 - 81);
}

TEST_F(GraphTest, FloodFillReachesEveryPixelConnectedAroundWindingBorders) {
  // A comb of border columns open at alternate ends, so the region winds up and down, and
  // scattered border pixels in it; the fill must follow every turn and stop at each pixel.
  SetColor(14);
  // Columns at 16, 28 and so on leave rows 0 to 19 open, those at 10, 22 and so on leave rows 330
  // to 349 open.
  for (int x = 10; x < 600; x += 6) Line(x, x % 12 == 4 ? 20 : 0, x, x % 12 == 4 ? MaxY : 329);
  // Fixed steps scatter the same pixels in every run; the largest product, 3999 * 104729, is about
  // 419 million and fits an int.
  for (int i = 0; i < 4000; ++i) PutPixel((i * 7919) % ScreenWidth, (i * 104729) % ScreenHeight, 14);
  std::vector<uint8_t> reached(ScreenWidth * ScreenHeight, 0);
  std::vector<int> todo{5 * ScreenWidth + 5};
  if (Pixel(5, 5) == 14) GTEST_SKIP() << "seed on a border pixel";
  reached[todo[0]] = 1;
  while (!todo.empty()) {
    const int p = todo.back();
    todo.pop_back();
    const int x = p % ScreenWidth, y = p / ScreenWidth;
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
      const int nx = x + dx, ny = y + dy;
      if (nx < 0 || nx > MaxX || ny < 0 || ny > MaxY) continue;
      const int q = ny * ScreenWidth + nx;
      if (reached[q] || Pixel(nx, ny) == 14) continue;
      // Marked when pushed, not when taken off, so a pixel enters the list once.
      reached[q] = 1;
      todo.push_back(q);
    }
  }
  SetFillStyle(SolidFill, 12);
  FloodFill(5, 5, 14);
  // Counts errors both ways: a pixel painted that the search did not reach, and one reached but
  // left unpainted.
  int wrong = 0;
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) wrong += (Pixel(x, y) == 12) != (reached[y * ScreenWidth + x] == 1);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(CountAll(12), ScreenWidth * ScreenHeight / 2);
}

TEST_F(GraphTest, FloodFillFromABorderPixelDoesNothing) {
  SetColor(14);
  Line(0, 5, 639, 5);
  SetFillStyle(SolidFill, 12);
  FloodFill(5, 5, 14);
  EXPECT_EQ(CountAll(12), 0);
}

TEST_F(GraphTest, TextDrawsOnlyTheSetPixelsOfEachGlyph) {
  // A background other than 0 shows up a glyph that also paints its unset pixels.
  SetFillStyle(SolidFill, 13);
  FloodFill(0, 0, 15);
  for (int size : {1, 2}) {
    SetTextStyle(DefaultFont, HorizDir, size);
    SetColor(15);
    const int x0 = 40, y0 = 100 * size;
    OutTextXY(x0, y0, "Ab");
    EXPECT_EQ(TextMismatch(ActivePageData(), x0, y0, "Ab", GlyphFont::Graphics8x8, 15, 13, size), "")
        << "size " << size;
  }
}

TEST_F(GraphTest, ImagesComeBackInCopyAndExclusiveOrModes) {
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < 20; ++y) PutPixel(50 + x, 60 + y, (x + y) % 16);
  HeapBlock buffer(ImageSize(50, 60, 79, 79));
  GetImage(50, 60, 79, 79, buffer);
  // A value XOR itself is 0, and 0 XOR the value gives it back, so the second put restores the
  // picture.
  PutImage(50, 60, buffer, XorPut);
  EXPECT_EQ(CountColour(50, 60, 79, 79, 0), 600) << "XOR with itself blacks the rectangle out";
  PutImage(50, 60, buffer, XorPut);
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < 20; ++y) ASSERT_EQ(Pixel(50 + x, 60 + y), (x + y) % 16);
  PutImage(200, 100, buffer, CopyPut);
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < 20; ++y) ASSERT_EQ(Pixel(200 + x, 100 + y), (x + y) % 16);
  EXPECT_EQ(Pixel(199, 100), 0);
  EXPECT_EQ(Pixel(230, 100), 0);
}

TEST_F(GraphTest, PixelsKeepFourBitsAndOffScreenReadsAreBlack) {
  PutPixel(5, 5, 0x1C);
  EXPECT_EQ(GetPixel(5, 5), 0x0C);
  PutPixel(-1, 0, 7);
  // In a flat page, (640, 0) would be the same byte as (0, 1), so the count of colour 7 also shows
  // that nothing wraps.
  PutPixel(640, 0, 7);
  EXPECT_EQ(GetPixel(-1, 0), 0);
  EXPECT_EQ(GetPixel(0, 350), 0);
  EXPECT_EQ(CountAll(7), 0);
}

TEST_F(GraphTest, PagesAreSeparateAndTheVisualPageIsShown) {
  SetActivePage(1);
  PutPixel(1, 1, 5);
  EXPECT_EQ(VisualPage()[1 * ScreenWidth + 1], 0);
  SetVisualPage(1);
  EXPECT_EQ(VisualPage()[1 * ScreenWidth + 1], 5);
  SetActivePage(0);
  EXPECT_EQ(GetPixel(1, 1), 0);
}

TEST_F(GraphTest, SetAllPaletteChangesEveryEntryButThoseMarkedUnchanged) {
  PaletteType p;
  for (int i = 0; i < 16; ++i) p.colors[i] = static_cast<uint8_t>(63 - i);
  p.colors[3] = 0xFF;
  const uint64_t before = DisplayVersion();
  SetAllPalette(p);
  EXPECT_GT(DisplayVersion(), before);
  EXPECT_EQ(CurrentPalette()[0], 63);
  EXPECT_EQ(CurrentPalette()[3], 3) << "default EGA code kept";
  EXPECT_EQ(CurrentPalette()[15], 48);
}

TEST(EgaColours, CodesMapToTheHardwareLevels) {
  struct Case {
    uint8_t code;
    uint32_t rgb;
  } cases[] = {{0, 0x000000},  {1, 0x0000AA},  {2, 0x00AA00},  {4, 0xAA0000},  {6, 0xAAAA00}, {7, 0xAAAAAA},
               {20, 0xAA5500}, {56, 0x555555}, {63, 0xFFFFFF}, {36, 0xFF0000}, {9, 0x0000FF}};
  // The low three bits add AA to blue, green and red, the next three add 55. Code 20 is 4 + 16,
  // red AA and green 55, hence AA5500.
  for (const Case& c : cases) EXPECT_EQ(EgaCodeToRgb(c.code), c.rgb) << "code " << int(c.code);
}

TEST_F(GraphTest, PlaneStoresReplaceOnePlaneBitOfEightPixels) {
  for (int x = 0; x < 8; ++x) PutPixel(x + 8, 1, 0x05);  // offset 81 holds pixels 8-15 of row 1
  PortOut(0x3C4, 2);
  PortOut(0x3C5, 0x02);  // plane 1 only
  PortOut(0x3CE, 8);
  PortOut(0x3CF, 0xFF);
  // The highest bit is the leftmost pixel. 0xF0 sets plane 1 in pixels 8 to 11, so 5 becomes 7,
  // and clears it in 12 to 15, where it was already 0.
  StoreDisplayByte(81, 0xF0);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(8 + x, 1), 0x07) << x;
  for (int x = 4; x < 8; ++x) EXPECT_EQ(Pixel(8 + x, 1), 0x05) << x;
  // The index port still selects register 2, so the data port alone opens all four planes.
  PortOut(0x3C5, 0x0F);
  StoreDisplayByte(0, 0xFF);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(x, 0), 0x0F);
  StoreDisplayByte(28000, 0xFF);  // past the end of page 0: dropped
  EXPECT_EQ(CountAll(0x0F), 8);
  // The bit mask limits which pixels a store reaches.
  PortOut(0x3CF, 0x81);
  // Mask 0x81 lets through the first and last of the eight pixels, 16 and 23.
  StoreDisplayByte(2, 0xFF);
  EXPECT_EQ(Pixel(16, 0), 0x0F);
  EXPECT_EQ(Pixel(17, 0), 0);
  EXPECT_EQ(Pixel(23, 0), 0x0F);
}

}  // namespace
