/*
 * Scales a page of colour numbers to an RGB picture of the wanted size and saves it under a name
 * made from the local time. SaveScreenshot renders the pixels once, then has WriteRgbPng try each
 * ScreenshotName in turn. A name already in use leads to the next sequence number, and the file is
 * opened so that finding out and creating are one step.
 */
#include "host/screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/png_title.h"

// Picks the screen row under the centre of an output row. With 350 screen rows shown on 700,
// output row 1 gives 3 * 350 / 1400 = 0 and row 2 gives 5 * 350 / 1400 = 1. For rows 0 to height -
// 1 the result stays below ScreenHeight; height must not be 0. The 64-bit products keep large
// sizes from overflowing.
int ScreenRowOf(int outputRow, int height) {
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
      // Columns follow the same centre rule as ScreenRowOf.
      const int column = static_cast<int>((2 * static_cast<int64_t>(x) + 1) * ScreenWidth /
                                          (2 * static_cast<int64_t>(width)));
      // The mask keeps the index within the 16 colours whatever the upper bits of the page byte
      // hold.
      const uint32_t c = rgb[page[static_cast<size_t>(row) * ScreenWidth + column] & 15];
      out[at++] = static_cast<uint8_t>(c >> 16);
      out[at++] = static_cast<uint8_t>(c >> 8);
      out[at++] = static_cast<uint8_t>(c);
    }
  }
  return out;
}

// tm counts years from 1900 and months from 0. 5 March 2024 at 14:07:09 with sequence 2 gives
// tesselimbra-20240305-140709-2.png; sequence 1 has no suffix.
std::string ScreenshotName(const std::tm& local, int sequence) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return std::string("tesselimbra-") + stamp + (sequence > 1 ? "-" + std::to_string(sequence) : "") + ".png";
}

bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                 const std::string& title, std::string& error) {
  // "x": never replaces a file that is there.
  std::FILE* f = std::fopen(path.c_str(), "wbx");
  if (f == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng errors in the calls below jump back here, so this branch cleans up for them as well as
  // for failed allocations.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::remove(path.c_str());
    error = "cannot encode the picture";
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  SetPngTitle(png, info, title);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * width * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) {
    // The message is taken before the removal, which may change errno.
    error = std::strerror(errno);
    std::remove(path.c_str());
    return false;
  }
  return true;
}

bool SaveScreenshot(const Page& page, const std::array<uint8_t, 16>& palette, int width, int height,
                    const std::string& title, const std::tm& local, std::string& name, std::string& error) {
  const std::vector<uint8_t> rgb = ScreenshotPixels(page, palette, width, height);
  for (int sequence = 1; sequence <= 100; ++sequence) {
    name = ScreenshotName(local, sequence);
    if (WriteRgbPng(name, width, height, rgb, title, error)) return true;
    if (errno != EEXIST) return false;
  }
  error = "too many screenshots in one second";
  return false;
}
