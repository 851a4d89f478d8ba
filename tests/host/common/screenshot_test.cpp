#include "host/common/screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/hosting/display.h"

namespace {

// The picture of a screenshot: the screen row under each output row's centre, every column.
TEST(Screenshot, RowsAndColumnsComeFromTheScreenPixelUnderEachCentre) {
  Page page{};
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) page[y * ScreenWidth + x] = static_cast<uint8_t>((x + 3 * y) % 16);
  std::array<uint8_t, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = static_cast<uint8_t>(63 - i);
  for (const int height : {350, 480}) {
    const std::vector<uint8_t> rgb = ScreenshotPixels(page, palette, 640, height);
    ASSERT_EQ(rgb.size(), 640u * height * 3);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      // Row centre (y + 0.5) / height of the picture, in screen rows.
      const int row = static_cast<int>((y + 0.5) * 350 / height);
      for (int x = 0; x < 640; ++x) {
        const uint32_t c = EgaCodeToRgb(palette[(x + 3 * row) % 16]);
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * 640 + x) * 3];
        wrong += p[0] != (c >> 16 & 0xFF) || p[1] != (c >> 8 & 0xFF) || p[2] != (c & 0xFF);
      }
    }
    EXPECT_EQ(wrong, 0) << height;
  }
  // Every screen row shows in the 4:3 picture, some of them twice.
  std::vector<int> shown(350, 0);
  for (int y = 0; y < 480; ++y) ++shown[ScreenRowOf(y, 480)];
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 0), 0);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 2), 130);
}

}  // namespace
