/*
 * Turns a screen page into PNG pixels and hands them to WritePngFile, whose failure code becomes a
 * message in error. Indexed pictures may replace an earlier regular file, while RGB ones never do,
 * and SaveScreenshot builds on that refusal to find a free name.
 */
#include "host/png/shot_files.h"

#include <cerrno>
#include <cstring>

#include "host/common/screenshot.h"
#include "host/png/png_file.h"
#include "platform/hosting/display.h"

bool WriteIndexedPng(const std::string& path, const Page& pixels, const std::array<uint8_t, 16>& palette,
                     const std::string& title, std::string& error) {
  PngColour colors[16];
  for (int i = 0; i < 16; ++i) {
    // The code unpacks as 0xRRGGBB, each cast keeping the low byte: 0xAA5500 gives 0xAA, 0x55,
    // 0x00.
    const uint32_t rgb = EgaCodeToRgb(palette[i]);
    colors[i] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
  }
  switch (WritePngFile(path, {ScreenWidth, ScreenHeight, pixels.data(), colors}, title, false)) {
    case PngFailure::None: return true;
    case PngFailure::Create: error = "cannot create the file"; break;
    case PngFailure::Encode: error = "cannot encode the picture"; break;
    case PngFailure::Write: error = "cannot write the file"; break;
    case PngFailure::NotRegular: error = "not a regular file"; break;
  }
  return false;
}

bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                 const std::string& title, std::string& error) {
  // Exclusive: never replaces a file that is there.
  switch (WritePngFile(path, {width, height, rgb.data(), nullptr}, title, true)) {
    case PngFailure::None: return true;
    case PngFailure::Encode: error = "cannot encode the picture"; break;
    case PngFailure::NotRegular:
    case PngFailure::Create:
    // WritePngFile leaves errno as the failing step set it, and SaveScreenshot reads it after this
    // returns.
    case PngFailure::Write: error = std::strerror(errno); break;
  }
  return false;
}

bool SaveScreenshot(const Page& page, const std::array<uint8_t, 16>& palette, int width, int height,
                    const std::string& title, const std::tm& local, std::string& name, std::string& error) {
  // Converted once, since only the name changes between tries.
  const std::vector<uint8_t> rgb = ScreenshotPixels(page, palette, width, height);
  for (int sequence = 1; sequence <= 100; ++sequence) {
    name = ScreenshotName(local, sequence);
    if (WriteRgbPng(name, width, height, rgb, title, error)) return true;
    // EEXIST means the name is taken, so a second screenshot in the same second moves on to
    // sequence 2; another errno ends the search with WriteRgbPng's reason.
    if (errno != EEXIST) return false;
  }
  error = "too many screenshots in one second";
  return false;
}
