/*
 * Checks the scaler that blows the 16-colour screen up by whole factors and steps it down to the
 * letterbox, mixing colours only where two source pixels meet. SharpAxis says which source pixels
 * each output column or row takes, and ChangedRects finds where two pages differ. A SharpScaler
 * needs Fit before Draw, which fills one rectangle of a pixel buffer. The last test joins these
 * steps and compares the result with a full redraw.
 */
#include "host/common/sharp_scaler.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/hosting/display.h"

namespace {

void Set(Page& page, int x, int y, uint8_t colour) {
  page[static_cast<size_t>(y) * ScreenWidth + x] = colour;
}

// Consecutive rows that differ form one rectangle, given as x, y, width and height. Changes at
// columns 5, 9 and 7 of rows 3 to 5 give columns 5 to 9, so {5, 3, 5, 3}.
TEST(SharpScaler, ChangedRects) {
  struct Case {
    const char* name;
    std::vector<std::array<int, 2>> changedPixels;
    std::vector<PixelRect> expected;
  };
  const Case cases[] = {
      {"nothing changed", {}, {}},
      {"one pixel", {{{10, 20}}}, {{10, 20, 1, 1}}},
      {"the last pixel of the screen", {{{639, 349}}}, {{639, 349, 1, 1}}},
      {"a run of rows takes the columns of all of them", {{{5, 3}}, {{9, 4}}, {{7, 5}}}, {{5, 3, 5, 3}}},
      {"an unchanged row ends a run", {{{5, 3}}, {{9, 5}}}, {{5, 3, 1, 1}, {9, 5, 1, 1}}},
      {"the clock and the cursor far apart",
       {{{560, 10}}, {{600, 12}}, {{100, 300}}},
       {{560, 10, 1, 1}, {600, 12, 1, 1}, {100, 300, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page before{}, after{};
    for (const auto& p : c.changedPixels) Set(after, p[0], p[1], 15);
    EXPECT_EQ(ChangedRects(before, after), c.expected);
  }
}

TEST(SharpScaler, AxisBlendsOnlyAtBlockBorders) {
  // Twice the source exactly: every output pixel is one source pixel, unblended.
  const std::vector<AxisSample> exact = SharpAxis(1280, 640, 2);
  for (int o = 0; o < 1280; ++o) {
    EXPECT_EQ(exact[o].first, o / 2) << o;
    EXPECT_EQ(exact[o].weight, 0) << o;
  }
  // 933 columns from 640 blown up to 1280: output pixel 1's centre lies at 1.5 * 1280 / 933 - 0.5
  // = 1.558 blown-up pixels, between blown-up pixels 1 (source 0) and 2 (source 1), 0.558 of the
  // way: 142/256 of source 1. Output pixel 0's centre, 0.186, lies between blown-up 0 and 1, both
  // source 0: no blending.
  const std::vector<AxisSample> monitor = SharpAxis(933, 640, 2);
  EXPECT_EQ(monitor[0].first, 0);
  EXPECT_EQ(monitor[0].weight, 0);
  EXPECT_EQ(monitor[1].first, 0);
  EXPECT_EQ(monitor[1].second, 1);
  EXPECT_EQ(monitor[1].weight, 142);
  // The last output pixel shows the last source pixel.
  EXPECT_EQ(monitor[932].first, 639);
  for (const AxisSample& s : monitor) {
    // An unblended sample names the same source pixel twice; a blended one names its next
    // neighbour.
    EXPECT_TRUE(s.weight == 0 ? s.second == s.first : s.second == s.first + 1);
    // Weights count 256ths of the second pixel, so 256 would be that pixel alone, which is written
    // as first with weight 0.
    EXPECT_LT(s.weight, 256);
  }
}

TEST(SharpScaler, AWholeFactorDrawsCrispBlocks) {
  Page frame{};
  Set(frame, 3, 4, 12);
  std::array<uint32_t, 16> rgb{};
  rgb[12] = 0x00AA00;
  SharpScaler scaler;
  const Letterbox box{10, 5, 1280, 700};
  scaler.Fit(box, SharpScaleFactors(box, 0, 0));
  // Counted in pixels, not bytes, and wider than the 1290 columns the box reaches, so mixing up
  // pitch and width would shift the rows.
  const int pitch = 1300;
  // The filler differs from black, which tells pixels drawn as colour 0 from pixels left alone.
  std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * 710, 0xDEAD);
  scaler.Draw(frame, rgb, {10, 5, 1280, 700}, pixels.data(), pitch);
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * pitch + x]; };
  // Screen pixel (3, 4) doubled and moved by the box's (10, 5) covers columns 16 and 17 and rows
  // 13 and 14.
  for (int y = 13; y <= 14; ++y)
    for (int x = 16; x <= 17; ++x) EXPECT_EQ(at(x, y), 0x00AA00u) << x << "," << y;
  EXPECT_EQ(at(15, 13), 0u);
  EXPECT_EQ(at(18, 14), 0u);
  EXPECT_EQ(at(16, 12), 0u);
  EXPECT_EQ(at(16, 15), 0u);
  EXPECT_EQ(at(9, 5), 0xDEADu) << "nothing is drawn outside the letterbox";
}

// Redrawing only the output that the changed rectangles reach gives the same window as
// redrawing everything, blended borders included.
TEST(SharpScaler, DrawingTheChangedRectanglesEqualsARedraw) {
  std::array<uint32_t, 16> rgb{};
  // The largest channel value is 15 * 15 = 225, so no channel carries into the next and the 16
  // colours stay distinct.
  for (int i = 0; i < 16; ++i) rgb[i] = static_cast<uint32_t>(i * 0x0F0E0D);
  Page before{}, after{};
  // Neighbours differ by 7 along a row and by 1 down a column, modulo 16, so every block border
  // separates two colours and a stale blend shows.
  for (size_t i = 0; i < before.size(); ++i)
    before[i] = after[i] = static_cast<uint8_t>((i * 7 + i / 640) % 16);
  // Two corners test the picture's edges. The changes at (320, 175) and (321, 176) lie in adjacent
  // rows and so share a rectangle.
  Set(after, 0, 0, 15);
  Set(after, 320, 175, 1);
  Set(after, 321, 176, 2);
  Set(after, 639, 349, 3);
  for (int x = 540; x < 600; ++x) Set(after, x, 10, 12);
  for (const Letterbox& box :
       {Letterbox{0, 0, 933, 700}, Letterbox{480, 0, 2880, 2160}, Letterbox{0, 0, 700, 383}}) {
    SCOPED_TRACE(box.width);
    SharpScaler scaler;
    scaler.Fit(box, SharpScaleFactors(box, 0, 0));
    const int pitch = box.x + box.width;
    const size_t size = static_cast<size_t>(pitch) * (box.y + box.height);
    std::vector<uint32_t> redrawn(size), updated(size);
    scaler.Draw(after, rgb, {box.x, box.y, box.width, box.height}, redrawn.data(), pitch);
    scaler.Draw(before, rgb, {box.x, box.y, box.width, box.height}, updated.data(), pitch);
    // A changed pixel also tints output pixels blended across its border. OutputRectFor has to
    // take those in, or updated would keep mixes with the old colour.
    for (const PixelRect& rect : ChangedRects(before, after))
      scaler.Draw(after, rgb, scaler.OutputRectFor(rect), updated.data(), pitch);
    EXPECT_TRUE(redrawn == updated);
  }
}

}  // namespace
