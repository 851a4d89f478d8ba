// The headless host's shots as indexed PNG files; the only part of the host that needs libpng.
#include <png.h>

#include "host/headless_host.h"
#include "host/png_file.h"

// Has the shape of a ShotSink. The file name and title arrive as views and are copied into
// strings, which the writer takes.
bool WriteShotFile(const ShotPicture& shot, std::string& error) {
  return WriteIndexedPng(std::string(shot.file), shot.pixels, shot.palette, std::string(shot.title), error);
}

// The page's bytes go out unconverted as palette indexes; only the 16 colours are translated to
// RGB.
bool WriteIndexedPng(const std::string& path, const Page& pixels, const std::array<uint8_t, 16>& palette,
                     const std::string& title, std::string& error) {
  png_color colors[16];
  for (int i = 0; i < 16; ++i) {
    const uint32_t rgb = EgaCodeToRgb(palette[i]);
    colors[i] = {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                 static_cast<png_byte>(rgb)};
  }
  // Not exclusive, so an existing regular file of that name is replaced. On failure the error gets
  // a reason for the caller to report; on success it is left untouched.
  switch (WritePngFile(path, {ScreenWidth, ScreenHeight, pixels.data(), colors}, title, false)) {
    case PngFailure::None: return true;
    case PngFailure::Create: error = "cannot create the file"; break;
    case PngFailure::Encode: error = "cannot encode the picture"; break;
    case PngFailure::Write: error = "cannot write the file"; break;
    case PngFailure::NotRegular: error = "not a regular file"; break;
  }
  return false;
}
