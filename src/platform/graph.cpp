#include "platform/graph.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/glyphs.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"
#include "platform/hosting/standard_streams.h"
#include "platform/testing/platform_state.h"

namespace {

struct ViewPort {
  int x1 = 0, y1 = 0, x2 = MaxX, y2 = MaxY;
  bool clip = true;
};

// The default EGA palette that the adapter has after a mode set.
constexpr std::array<uint8_t, 16> DefaultEgaPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                       56, 57, 58, 59, 60, 61, 62, 63};

struct GraphicsDevice {
  int visual = 0;
  int active = 0;
  bool driverRegistered = false;
  bool displayOpen = false;
  bool open = false;
  ViewPort view;
  int color = 15;
  int fillPattern = SolidFill;
  int fillColor = 15;
  int textSize = 1;
  std::array<uint8_t, 16> palette = DefaultEgaPalette;
  uint8_t sequencerIndex = 0;
  uint8_t graphicsIndex = 0;
  uint8_t mapMask = 0x0F;
  uint8_t bitMask = 0xFF;
  uint64_t version = 1;
  int closeGraphCalls = 0;
};

GraphicsDevice Device;
// The two display pages, apart from the rest of the device so that they are zero-initialised
// storage and not 448 KB of zeros in the program file.
std::array<Page, 2> Pages;

void ClearPages() {
  for (Page& page : Pages) page.fill(0);
}

Page& Active() { return Pages[Device.active]; }

void ActiveChanged() {
  if (Device.active == Device.visual) ++Device.version;
}

bool OnScreen(int x, int y) { return x >= 0 && x <= MaxX && y >= 0 && y <= MaxY; }

// True when the absolute pixel may be drawn: on the screen and, with clipping, in the viewport.
bool Drawable(int ax, int ay) {
  if (!OnScreen(ax, ay)) return false;
  const ViewPort& v = Device.view;
  return !v.clip || (ax >= v.x1 && ax <= v.x2 && ay >= v.y1 && ay <= v.y2);
}

// Plots a pixel given in viewport coordinates.
void Plot(int x, int y, int color) {
  const int ax = Device.view.x1 + x;
  const int ay = Device.view.y1 + y;
  if (Drawable(ax, ay)) Active()[ay * ScreenWidth + ax] = static_cast<uint8_t>(color & 0x0F);
}

void DrawLine(int x1, int y1, int x2, int y2, int color) {
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(x1, y1, color);
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

}  // namespace

const uint8_t EgaVgaDriverImage[] = {'p', 'k', 0x08, 0x08, 'E', 'G', 'A', 'V', 'G', 'A', 0};

// RegisterBGIdriver: accepts the linked driver image once the host has a display for it.
int RegisterBGIdriver(const void* driverImage) {
  if (driverImage != EgaVgaDriverImage) return -4;  // invalid driver
  if (!Device.displayOpen) {
    std::string reason;
    if (!CurrentHost().OpenDisplay(reason)) {
      StandardError() << "No display: " << reason << "\n";
      return -2;  // graphics hardware not detected
    }
    Device.displayOpen = true;
  }
  Device.driverRegistered = true;
  return 0;
}

// InitGraph: sets the 640 x 350 mode, default palette and state, viewport the whole screen.
void InitGraph(int& driver, int& mode, const std::string& /*path*/) {
  if (!Device.driverRegistered || driver != EgaDriver) {
    driver = -2;
    return;
  }
  Device.open = true;
  ClearPages();
  Device.visual = 0;
  Device.active = 0;
  Device.view = ViewPort{};
  Device.color = 15;
  Device.fillPattern = SolidFill;
  Device.fillColor = 15;
  Device.textSize = 1;
  Device.palette = DefaultEgaPalette;
  Device.mapMask = 0x0F;
  Device.bitMask = 0xFF;
  mode = EgaHighMode;
  ++Device.version;
}

// CloseGraph: back to the text mode; the display goes away.
void CloseGraph() {
  ++Device.closeGraphCalls;
  ReleaseDisplay();
}

void ReleaseDisplay() {
  Device.open = false;
  if (Device.displayOpen) {
    Device.displayOpen = false;
    Device.driverRegistered = false;
    CurrentHost().CloseDisplay();
  }
}

int CloseGraphCalls() { return Device.closeGraphCalls; }

bool GraphicsOpen() { return Device.open; }

// ClearDevice: the active page to colour 0.
void ClearDevice() {
  Active().fill(0);
  ActiveChanged();
}

void SetVisualPage(int page) {
  Device.visual = page & 1;
  ++Device.version;
}

void SetActivePage(int page) { Device.active = page & 1; }

// SetViewPort: later coordinates are relative to (x1, y1); with clip, drawing stays inside.
void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  if (x1 < 0 || y1 < 0 || x2 > MaxX || y2 > MaxY || x1 > x2 || y1 > y2) return;
  Device.view = ViewPort{x1, y1, x2, y2, clip};
}

// ClearViewPort: fills the viewport with colour 0.
void ClearViewPort() {
  const ViewPort& v = Device.view;
  for (int y = v.y1; y <= v.y2; ++y) std::fill_n(&Active()[y * ScreenWidth + v.x1], v.x2 - v.x1 + 1, 0);
  ActiveChanged();
}

void SetColor(int color) { Device.color = color & 0x0F; }
int GetColor() { return Device.color; }

// SetLineStyle: only solid one-pixel lines are drawn.
void SetLineStyle(int /*style*/, unsigned /*pattern*/, int /*thickness*/) {}

// Line: both end points included.
void Line(int x1, int y1, int x2, int y2) {
  DrawLine(x1, y1, x2, y2, Device.color);
  ActiveChanged();
}

// Rectangle: the outline through both corners.
void Rectangle(int x1, int y1, int x2, int y2) {
  DrawLine(x1, y1, x2, y1, Device.color);
  DrawLine(x2, y1, x2, y2, Device.color);
  DrawLine(x2, y2, x1, y2, Device.color);
  DrawLine(x1, y2, x1, y1, Device.color);
  ActiveChanged();
}

void SetFillStyle(int pattern, int color) {
  Device.fillPattern = pattern;
  Device.fillColor = color & 0x0F;
}

// FloodFill: every pixel 4-connected to the seed without crossing the border colour, within
// the viewport (or the screen), takes the fill colour.
void FloodFill(int x, int y, int border) {
  const ViewPort& v = Device.view;
  const int left = v.clip ? v.x1 : 0, right = v.clip ? v.x2 : MaxX;
  const int top = v.clip ? v.y1 : 0, bottom = v.clip ? v.y2 : MaxY;
  const int sx = v.x1 + x, sy = v.y1 + y;
  Page& page = Active();
  border &= 0x0F;
  if (sx < left || sx > right || sy < top || sy > bottom || page[sy * ScreenWidth + sx] == border) return;
  const uint8_t fill = Device.fillPattern == EmptyFill ? 0 : static_cast<uint8_t>(Device.fillColor);
  // Span by span: each popped point grows into the whole run of its row that the border leaves
  // open, and every open run touching it in the rows above and below is pushed once.
  // A pixel is seen when its mark holds this fill's number, so no fill has to clear the marks.
  static std::vector<uint32_t> marks(static_cast<size_t>(ScreenWidth) * ScreenHeight, 0);
  static uint32_t fillNumber = 0;
  if (++fillNumber == 0) {
    std::fill(marks.begin(), marks.end(), 0);
    fillNumber = 1;
  }
  uint8_t* const pixels = page.data();
  uint32_t* const seen = marks.data();
  const auto fillable = [&](int q) { return seen[q] != fillNumber && pixels[q] != border; };
  std::vector<std::pair<int, int>> stack{{sx, sy}};
  while (!stack.empty()) {
    const auto [px, py] = stack.back();
    stack.pop_back();
    const int row = py * ScreenWidth;
    if (!fillable(row + px)) continue;
    int x1 = px, x2 = px;
    while (x1 > left && fillable(row + x1 - 1)) --x1;
    while (x2 < right && fillable(row + x2 + 1)) ++x2;
    std::fill_n(seen + row + x1, x2 - x1 + 1, fillNumber);
    std::fill_n(pixels + row + x1, x2 - x1 + 1, fill);
    for (const int ny : {py - 1, py + 1}) {
      if (ny < top || ny > bottom) continue;
      bool inRun = false;
      for (int i = x1; i <= x2; ++i) {
        const bool isOpen = fillable(ny * ScreenWidth + i);
        if (isOpen && !inRun) stack.emplace_back(i, ny);
        inRun = isOpen;
      }
    }
  }
  ActiveChanged();
}

void SetTextStyle(int /*font*/, int /*direction*/, int size) { Device.textSize = std::max(1, size); }

// OutTextXY: the default 8 x 8 font, top-left at the point, only the set pixels drawn.
void OutTextXY(int x, int y, const std::string& text) {
  const int s = Device.textSize;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto& glyph = Glyphs8x8[static_cast<uint8_t>(text[i])];
    const int cx = x + static_cast<int>(i) * 8 * s;
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        if (glyph[row] & (0x80 >> col))
          for (int dy = 0; dy < s; ++dy)
            for (int dx = 0; dx < s; ++dx) Plot(cx + col * s + dx, y + row * s + dy, Device.color);
  }
  ActiveChanged();
}

// ImageSize: a 4-byte header (width, height) and one byte per pixel.
uint32_t ImageSize(int x1, int y1, int x2, int y2) {
  const uint32_t w = static_cast<uint32_t>(std::abs(x2 - x1) + 1);
  const uint32_t h = static_cast<uint32_t>(std::abs(y2 - y1) + 1);
  return 4 + w * h;
}

// GetImage: copies the rectangle of the active page into the buffer.
void GetImage(int x1, int y1, int x2, int y2, HeapBlock& buffer) {
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  const int w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
  if (buffer.Size() < ImageSize(x1, y1, x2, y2)) return;
  uint8_t* b = buffer.Bytes();
  b[0] = static_cast<uint8_t>(w & 0xFF);
  b[1] = static_cast<uint8_t>(w >> 8);
  b[2] = static_cast<uint8_t>(h & 0xFF);
  b[3] = static_cast<uint8_t>(h >> 8);
  const Page& page = Active();
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const int ax = Device.view.x1 + left + col, ay = Device.view.y1 + top + row;
      b[4 + row * w + col] = OnScreen(ax, ay) ? page[ay * ScreenWidth + ax] : 0;
    }
}

// PutImage: puts a saved rectangle back with its top-left at the point, combined by the mode.
void PutImage(int x, int y, const HeapBlock& buffer, int mode) {
  if (buffer.Size() < 4) return;
  const uint8_t* b = buffer.Bytes();
  const int w = b[0] | (b[1] << 8), h = b[2] | (b[3] << 8);
  if (buffer.Size() < static_cast<size_t>(4 + w * h)) return;
  Page& page = Active();
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const int ax = Device.view.x1 + x + col, ay = Device.view.y1 + y + row;
      if (!Drawable(ax, ay)) continue;
      uint8_t& d = page[ay * ScreenWidth + ax];
      const uint8_t s = b[4 + row * w + col];
      switch (mode) {
        case XorPut: d = (d ^ s) & 0x0F; break;
        case OrPut: d = (d | s) & 0x0F; break;
        case AndPut: d = d & s; break;
        case NotPut: d = ~s & 0x0F; break;
        default: d = s; break;
      }
    }
  ActiveChanged();
}

uint8_t GetPixel(int x, int y) {
  const int ax = Device.view.x1 + x, ay = Device.view.y1 + y;
  return OnScreen(ax, ay) ? Active()[ay * ScreenWidth + ax] : 0;
}

// PutPixel: the adapter has four planes, so only the low four bits of the colour are kept.
void PutPixel(int x, int y, int color) {
  Plot(x, y, color);
  ActiveChanged();
}

// SetAllPalette: all entries at once; a code of FFh leaves its entry unchanged.
void SetAllPalette(const PaletteType& palette) {
  const int n = std::min<int>(palette.size, 16);
  for (int i = 0; i < n; ++i)
    if (palette.colors[i] != 0xFF) Device.palette[i] = palette.colors[i] & 0x3F;
  ++Device.version;
}

// Port writes: the sequencer's and graphics controller's index and data registers.
void PortOut(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C4: Device.sequencerIndex = value; break;
    case 0x3C5:
      if (Device.sequencerIndex == 2) Device.mapMask = value & 0x0F;
      break;
    case 0x3CE: Device.graphicsIndex = value; break;
    case 0x3CF:
      if (Device.graphicsIndex == 8) Device.bitMask = value;
      break;
    default: break;
  }
}

// Each bit of a byte spread to one of eight bytes in memory order, leftmost bit first: FFh
// where the bit is set, so that a store works on all eight pixels at once.
constexpr std::array<uint64_t, 256> SpreadBits = [] {
  std::array<uint64_t, 256> table{};
  for (int v = 0; v < 256; ++v)
    for (int i = 0; i < 8; ++i)
      if (v & (0x80 >> i)) table[v] |= uint64_t{0xFF} << (8 * i);
  return table;
}();
static_assert(std::endian::native == std::endian::little, "pixel words are read in little-endian order");

// A store into page 0's planes: in each plane of the map mask, the bit-mask bits of the
// eight pixels take the stored byte's bits; all other bits stay.
void StoreDisplayByte(uint32_t offset, uint8_t value) {
  constexpr uint32_t PageBytes = ScreenWidth / 8 * ScreenHeight;
  if (offset >= PageBytes) return;
  uint8_t* pixels = &Pages[0][offset * 8];
  const uint64_t changing = SpreadBits[Device.bitMask] & (Device.mapMask * uint64_t{0x0101010101010101});
  uint64_t word = 0;
  std::memcpy(&word, pixels, sizeof word);
  word = (word & ~changing) | (SpreadBits[value] & changing);
  std::memcpy(pixels, &word, sizeof word);
  if (Device.visual == 0) ++Device.version;
}

const Page& VisualPage() { return Pages[Device.visual]; }
const Page& ActivePageData() { return Pages[Device.active]; }
Page& ActivePageForWriting() { return Pages[Device.active]; }
int VisualPageNumber() { return Device.visual; }
int ActivePageNumber() { return Device.active; }
const std::array<uint8_t, 16>& CurrentPalette() { return Device.palette; }
uint64_t DisplayVersion() { return Device.version; }
void MarkDisplayChanged() { ++Device.version; }

void ResetGraphics() {
  const uint64_t version = Device.version;
  Device = GraphicsDevice{};
  ClearPages();
  Device.version = version + 1;
}
