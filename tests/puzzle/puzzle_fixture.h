#pragma once
// A fixture for the puzzle commands: graphics open, the game's state at start-up, the current
// directory a fresh temporary one, and helpers that set up a built board and its picture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mouse/mouse.h"
#include "platform/glyphs.h"
#include "platform/hosting/display.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/thumbnail.h"
#include "shell/picture_area.h"
#include "shell/shell_state.h"
#include "support/glyph_check.h"
#include "support/host_files.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace puzzle_test {

namespace fs = std::filesystem;

inline uint8_t PageAt(const Page& p, int x, int y) { return p[y * ScreenWidth + x]; }

// The pixels of the picture area, row by row.
inline std::vector<uint8_t> PictureOf(const Page& p) {
  std::vector<uint8_t> pixels;
  for (int y = PictureTop; y <= PictureBottom; ++y)
    for (int x = PictureLeft; x <= PictureRight; ++x) pixels.push_back(PageAt(p, x, y));
  return pixels;
}

// A colour 0-15 for every pixel, different for each seed; all 16 values occur, 10 and 13 too.
inline uint8_t Noise(int x, int y, unsigned seed) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ seed * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<uint8_t>(h & 15);
}

// Board entries in reading order i = N*r + c: (multiplier*i + offset) mod N*N, plus one. The
// multiplier must be prime to N*N, so that each piece occurs once.
inline int PieceAt(const BoardKind& kind, int i, int multiplier, int offset) {
  return (multiplier * i + offset) % kind.Pieces() + 1;
}

// Pixels of a label box that differ from a white frame round a black 24 x 8 box whose
// inside shows text in white from textX; (lx, ly) is the label origin.
inline int LabelMismatches(const Page& page, int lx, int ly, int textX, const std::string& text) {
  int mismatches = 0;
  for (int y = ly - 1; y <= ly + 8; ++y)
    for (int x = lx - 1; x <= lx + 24; ++x) {
      bool white = x == lx - 1 || x == lx + 24 || y == ly - 1 || y == ly + 8;
      if (!white && x >= textX && (x - textX) / 8 < static_cast<int>(text.size())) {
        const auto& glyph = Glyphs8x8[static_cast<uint8_t>(text[(x - textX) / 8])];
        white = glyph[y - ly] & (0x80 >> ((x - textX) % 8));
      }
      mismatches += PageAt(page, x, y) != (white ? 15 : 0);
    }
  return mismatches;
}

// Text of piece p starts 10 pixels right of the origin below 10, 5 below 100, else at it.
inline int TextX(int lx, int p) { return lx + (p < 10 ? 10 : p < 100 ? 5 : 0); }

// Mismatching pixels over the labels of every piece but the hole, where the board has them now.
inline int BoardLabelMismatches(const Page& page, const BoardKind& kind) {
  int mismatches = 0;
  for (int r = 0; r < kind.N; ++r)
    for (int c = 0; c < kind.N; ++c) {
      const int p = kind.Board(c, r);
      if (p == 1) continue;
      const Point o = LabelOrigin(kind, c, r);
      mismatches += LabelMismatches(page, o.x, o.y, TextX(o.x, p), std::to_string(p));
    }
  return mismatches;
}

// The file as the layout gives it for the built board, the picture on the page and the thumbnail.
inline std::string LaidOut(const BoardKind& kind, const Page& page) {
  std::string bytes = kind.N == 5 ? "Puzzle25\r\n" : "Puzzle100\r\n";
  for (int r = 0; r < kind.N; ++r)
    for (int c = 0; c < kind.N; ++c) bytes += std::to_string(kind.Board(c, r)) + " ";
  for (int y = PictureTop; y <= PictureBottom; ++y)
    for (int x = PictureLeft; x <= PictureRight; ++x) bytes += static_cast<char>(PageAt(page, x, y));
  bytes += "\r\n";
  for (int y = 236; y <= 294; ++y)
    for (int x = 14; x <= 96; ++x) bytes += static_cast<char>(Thumbnail.At(x, y));
  return bytes;
}

inline std::vector<std::string> HostNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Graphics open, console output through the BIOS, the mouse reset, and the boards and the
// thumbnail as at start-up, before the test and after it.
class PuzzleScreenTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    OpenGraphicsDevice();
    UseBiosOutput();
    ResetMouse(MousePresence);
    ResetPuzzleState();
    ClearThumbnail();
  }
  void TearDown() override {
    ResetPuzzleState();
    ClearThumbnail();
    PlatformTest::TearDown();
  }
};

class PuzzleTest : public PuzzleScreenTest {
 protected:
  void SetUp() override {
    PuzzleScreenTest::SetUp();
    InitBlockText();
  }

  // Builds the board by hand: entries from PieceAt, the hole array from them, the flag set.
  void SetBoard(const BoardKind& kind, int multiplier, int offset) {
    Built25 = Built100 = false;
    for (int r = 0; r < kind.N; ++r)
      for (int c = 0; c < kind.N; ++c) {
        const int p = PieceAt(kind, kind.N * r + c, multiplier, offset);
        kind.Board(c, r) = static_cast<int16_t>(p);
        kind.Hole(c, r) = p == 1;
      }
    kind.Built() = true;
  }

  // A picture as a built board shows it: noise in every cell, the grid lines and the hole's
  // cell in colour 0. Pixels outside the picture area get noise of their own.
  void PaintBoard(const BoardKind& kind, unsigned seed) {
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x) PutPixel(x, y, Noise(x, y, seed + 1000));
    for (int y = PictureTop; y <= PictureBottom; ++y)
      for (int x = PictureLeft; x <= PictureRight; ++x) {
        const bool gridLine = (x - PictureLeft) % kind.W == 0 || (y - PictureTop) % kind.H == 0;
        PutPixel(x, y, gridLine ? 0 : Noise(x, y, seed));
      }
    for (int r = 0; r < kind.N; ++r)
      for (int c = 0; c < kind.N; ++c)
        if (kind.Board(c, r) == 1)
          for (int y = 0; y <= kind.H; ++y)
            for (int x = 0; x <= kind.W; ++x)
              PutPixel(PictureLeft + kind.W * c + x, PictureTop + kind.H * r + y, 0);
  }

  void PaintThumbnail(unsigned seed) {
    for (int y = ThumbnailTop; y <= ThumbnailBottom; ++y)
      for (int x = ThumbnailLeft; x <= ThumbnailRight; ++x) Thumbnail.At(x, y) = Noise(x, y, seed + 7);
  }

  // Whether the popup stood with these texts while the host's delay number index ran.
  bool PopupShown(size_t index, const std::string& title, const std::string& text) const {
    if (index >= host.delays.size() || host.delays[index] != 2000) return false;
    const Page& shown = host.visualAtDelay[index];
    return ShowsText(shown, 30, 12, title, 15) && ShowsText(shown, 30, 13, text, 15);
  }

  ScratchDirectory scratch_;
};

}  // namespace puzzle_test
