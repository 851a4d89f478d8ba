// Makes the program's icons from a bundled picture: the game loads it into the picture area as
// PATTERNS does, cuts it into a 25-piece board and slides two pieces out of place; the board is
// then scaled, in the shape the 4:3 screen shows it, into square RGBA PNG files of each size.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/quiet/quiet_host.h"
#include "main/main_program.h"
#include "mouse/mouse.h"
#include "picture/game_palette.h"
#include "picture/pcx_reader.h"
#include "platform/graph.h"
#include "platform/hosting/display.h"
#include "platform/program.h"
#include "puzzle/build.h"
#include "puzzle/play.h"
#include "puzzle/puzzle_state.h"

namespace fs = std::filesystem;

namespace {

// What the game left on the screen.
std::string PictureName;
std::string LoadStatus;
Page Screen{};
std::array<uint8_t, 16> Palette{};

void MakeBoard() {
  int driver = EgaDriver, mode = EgaHighMode;
  RegisterBGIdriver(EgaVgaDriverImage);
  InitGraph(driver, mode, "");
  InitGamePalette();
  std::string palette;
  LoadPcx(130, 40, 490, 290, PictureName, LoadStatus, palette);
  if (LoadStatus != PcxStatusNone) return;
  for (int i = 1; i <= 11; ++i) GamePalette.colors[i] = static_cast<uint8_t>(palette[i]);
  ApplyGamePalette();
  const BoardKind& kind = Kind25();
  kind.Built() = true;
  DrawGrid(kind);
  // The top-left piece becomes the hole, blanked as a build blanks it.
  const Point home = CellOrigin(kind, 0, 0);
  SetViewPort(home.x, home.y, home.x + kind.W, home.y + kind.H, true);
  ClearViewPort();
  SetViewPort(0, 0, MaxX, MaxY, true);
  MarkHole(kind);
  // Two slides along the top row, so the icon shows a game under way.
  MovePiece(kind, 1, 0, 0, 0);
  MovePiece(kind, 2, 0, 1, 0);
  Screen = ActivePageData();
  Palette = CurrentPalette();
}

struct Rgb {
  double r = 0, g = 0, b = 0;
};

// The board's rectangle scaled by area averaging into a size x size RGBA picture: the width
// fills it and the height, 480/350 times taller on the screen, is centred between clear bands.
std::vector<uint8_t> ScaleBoard(int size) {
  const int x0 = 125, y0 = 35, w = 501, h = 301;
  const double shownHeight = h * 480.0 / 350.0;
  const double scale = size / static_cast<double>(w);  // icon pixels per screen column
  const double rows = shownHeight * scale;             // icon rows the board covers
  const double top = (size - rows) / 2;
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
  for (int iy = 0; iy < size; ++iy) {
    // The rows of the icon pixel, in screen rows, clipped to the board.
    const double sy0 = std::max(0.0, (iy - top) / rows * h),
                 sy1 = std::min<double>(h, (iy + 1 - top) / rows * h);
    if (sy1 <= sy0) continue;
    for (int ix = 0; ix < size; ++ix) {
      const double sx0 = ix / scale, sx1 = (ix + 1) / scale;
      Rgb sum;
      double area = 0;
      for (int y = static_cast<int>(sy0); y < sy1 && y < h; ++y) {
        const double wy = std::min<double>(y + 1, sy1) - std::max<double>(y, sy0);
        for (int x = static_cast<int>(sx0); x < sx1 && x < w; ++x) {
          const double wx = std::min<double>(x + 1, sx1) - std::max<double>(x, sx0);
          const uint32_t rgb = EgaCodeToRgb(Palette[Screen[(y0 + y) * ScreenWidth + x0 + x]]);
          sum.r += wx * wy * ((rgb >> 16) & 0xFF);
          sum.g += wx * wy * ((rgb >> 8) & 0xFF);
          sum.b += wx * wy * (rgb & 0xFF);
          area += wx * wy;
        }
      }
      // Coverage of the pixel by the board, for the edge rows of the bands.
      const double cover = (sy1 - sy0) / (h / rows);
      uint8_t* p = &rgba[(static_cast<size_t>(iy) * size + ix) * 4];
      p[0] = static_cast<uint8_t>(std::lround(sum.r / area));
      p[1] = static_cast<uint8_t>(std::lround(sum.g / area));
      p[2] = static_cast<uint8_t>(std::lround(sum.b / area));
      p[3] = static_cast<uint8_t>(std::lround(255 * std::min(1.0, cover)));
    }
  }
  return rgba;
}

bool WriteRgbaPng(const fs::path& path, int size, const std::vector<uint8_t>& rgba) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y)
    png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * size * 4]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: make_icons PICTURE.PCX ICON-NAME OUTPUT-FOLDER [SIZE...]\n";
    return 2;
  }
  const fs::path picture = fs::absolute(argv[1]);
  const std::string iconName = argv[2];
  const fs::path output = fs::absolute(argv[3]);
  std::vector<int> sizes;
  for (int i = 4; i < argc; ++i) sizes.push_back(std::stoi(argv[i]));
  if (sizes.empty()) sizes = {32, 64, 128, 256};

  // The game opens pictures by their DOS names in its current directory.
  std::error_code ec;
  fs::current_path(picture.parent_path(), ec);
  if (ec) {
    std::cerr << "make_icons: cannot enter " << picture.parent_path() << "\n";
    return 1;
  }
  PictureName = picture.filename().string();
  ResetGameState();
  QuietHost host;
  RunDosProgram(host, MakeBoard);
  if (LoadStatus != PcxStatusNone) {
    std::cerr << "make_icons: " << picture << ": " << LoadStatus << "\n";
    return 1;
  }
  for (int size : sizes) {
    const fs::path folder = output / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    fs::create_directories(folder, ec);
    const fs::path file = folder / (iconName + ".png");
    if (ec || !WriteRgbaPng(file, size, ScaleBoard(size))) {
      std::cerr << "make_icons: cannot write " << file << "\n";
      return 1;
    }
  }
  return 0;
}
