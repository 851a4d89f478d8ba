/*
 * Turns a page of colour numbers into RGB bytes for a screenshot of any size and builds the file's
 * name. The pixels are picked by nearest centre without blending, and rows and columns follow the
 * same integer rule.
 */
#include "host/common/screenshot.h"

#include <cstdio>

#include "platform/hosting/display.h"

int ScreenRowOf(int outputRow, int height) {
  // The centre of row r lies at (2r + 1) / (2 * height) of the picture, which is below 1, so the
  // result stays under ScreenHeight. At double height, rows 0 and 1 give 0 and row 2 gives 1.
  return static_cast<int>((2 * static_cast<int64_t>(outputRow) + 1) * ScreenHeight /
                          (2 * static_cast<int64_t>(height)));
}

std::vector<uint8_t> ScreenshotPixels(const Page& page, const std::array<uint8_t, 16>& palette, int width,
                                      int height) {
  std::array<uint32_t, 16> rgb{};
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = EgaCodeToRgb(palette[i]);
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
  size_t at = 0;
  for (int y = 0; y < height; ++y) {
    const int row = ScreenRowOf(y, height);
    for (int x = 0; x < width; ++x) {
      const int column = static_cast<int>((2 * static_cast<int64_t>(x) + 1) * ScreenWidth /
                                          (2 * static_cast<int64_t>(width)));
      const uint32_t c = rgb[page[static_cast<size_t>(row) * ScreenWidth + column] & 15];
      out[at++] = static_cast<uint8_t>(c >> 16);
      out[at++] = static_cast<uint8_t>(c >> 8);
      out[at++] = static_cast<uint8_t>(c);
    }
  }
  return out;
}

std::string ScreenshotName(const std::tm& local, int sequence) {
  char stamp[32];
  // tm_year counts from 1900 and tm_mon from 0: 124 and 2 print as 202403.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return std::string("tesselimbra-") + stamp + (sequence > 1 ? "-" + std::to_string(sequence) : "") + ".png";
}
