#include "platform/mouse_driver.h"

#include <algorithm>

#include "platform/dos.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"
#include "platform/hosting/input.h"
#include "platform/register_words.h"
#include "platform/testing/platform_state.h"

namespace {

struct ButtonCounter {
  int presses = 0;
  int releases = 0;
  int pressX = 0, pressY = 0;
  int releaseX = 0, releaseY = 0;
};

// The driver's own arrow, shown until the program installs a shape of its own.
constexpr std::array<uint16_t, 32> DefaultArrow = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,  // screen mask
    0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F,  //
    0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,  // cursor mask
    0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};

struct MouseDriver {
  bool present = true;
  int x = ScreenWidth / 2;
  int y = ScreenHeight / 2;
  int minX = 0, maxX = MaxX, minY = 0, maxY = MaxY;
  int level = -1;  // visibility: the cursor is shown at 0
  int buttons = 0;
  std::array<ButtonCounter, 3> counters{};
  std::array<uint16_t, 32> masks = DefaultArrow;
  int hotX = 0, hotY = 0;
};

MouseDriver Driver;

bool CursorShown() { return Driver.level >= 0; }

void CursorChanged() {
  if (CursorShown()) MarkDisplayChanged();
}

void HoldInRanges() {
  const int x = std::clamp(Driver.x, Driver.minX, Driver.maxX);
  const int y = std::clamp(Driver.y, Driver.minY, Driver.maxY);
  if (x != Driver.x || y != Driver.y) {
    Driver.x = x;
    Driver.y = y;
    CursorChanged();
  }
}

void ResetDriverState() {
  const bool present = Driver.present;
  Driver = MouseDriver{};
  Driver.present = present;
}

void Interrupt33(Registers& r) {
  switch (r.ax) {
    case 0:  // Reset: driver present, cursor hidden, defaults restored; BX = buttons.
      ResetDriverState();
      r.ax = 0xFFFF;
      r.bx = 2;
      MarkDisplayChanged();
      break;
    case 1:  // Show cursor: raise the visibility level, at most to the shown level 0.
      if (Driver.level < 0 && ++Driver.level == 0) MarkDisplayChanged();
      break;
    case 2:  // Hide cursor: lower the visibility level; the cursor leaves the screen.
      if (Driver.level-- == 0) MarkDisplayChanged();
      break;
    case 3:  // Position and button status: BX buttons, CX x, DX y.
      r.bx = Word(Driver.buttons);
      r.cx = Word(Driver.x);
      r.dx = Word(Driver.y);
      break;
    case 4:  // Set pointer position, held inside the ranges.
      Driver.x = std::clamp(Signed(r.cx), Driver.minX, Driver.maxX);
      Driver.y = std::clamp(Signed(r.dx), Driver.minY, Driver.maxY);
      CursorChanged();
      break;
    case 5:    // Press data for button BX: count since last asked (then 0), last press position.
    case 6: {  // Release data, the same for releases.
      const bool presses = r.ax == 5;
      r.ax = Word(Driver.buttons);
      if (r.bx > 2) {
        r.bx = r.cx = r.dx = 0;
        break;
      }
      ButtonCounter& c = Driver.counters[r.bx];
      int& count = presses ? c.presses : c.releases;
      r.bx = Word(count);
      r.cx = Word(presses ? c.pressX : c.releaseX);
      r.dx = Word(presses ? c.pressY : c.releaseY);
      count = 0;
      break;
    }
    case 7:  // Horizontal range CX..DX.
      Driver.minX = std::min(Signed(r.cx), Signed(r.dx));
      Driver.maxX = std::max(Signed(r.cx), Signed(r.dx));
      HoldInRanges();
      break;
    case 8:  // Vertical range CX..DX.
      Driver.minY = std::min(Signed(r.cx), Signed(r.dx));
      Driver.maxY = std::max(Signed(r.cx), Signed(r.dx));
      HoldInRanges();
      break;
    case 9: {  // Graphics cursor: hot spot BX, CX; ES:DX a 64-byte block of two 16-word masks.
      const auto* block = static_cast<const uint8_t*>(ResolveFarPointer({r.es, r.dx}));
      if (block == nullptr) break;
      for (int i = 0; i < 32; ++i)
        Driver.masks[i] = static_cast<uint16_t>(block[2 * i] | (block[2 * i + 1] << 8));
      Driver.hotX = Signed(r.bx);
      Driver.hotY = Signed(r.cx);
      CursorChanged();
      break;
    }
    default: break;
  }
}

}  // namespace

void Intr(uint8_t interrupt, Registers& regs) {
  if (interrupt != 0x33) return;
  // Each call lets the host deliver what the player did since the last one.
  const bool reads = regs.ax == 3 || regs.ax == 5 || regs.ax == 6;
  CurrentHost().InputQuery(reads ? QueryKind::Read : QueryKind::Control);
  // Without a driver the vector points at a bare return: the registers come back unchanged.
  if (!Driver.present) return;
  Interrupt33(regs);
}

void MouseDriverSetPresent(bool present) { Driver.present = present; }

void MouseDriverMoved(int x, int y) {
  const int nx = std::clamp(x, Driver.minX, Driver.maxX);
  const int ny = std::clamp(y, Driver.minY, Driver.maxY);
  if (nx == Driver.x && ny == Driver.y) return;
  Driver.x = nx;
  Driver.y = ny;
  CursorChanged();
}

void MouseDriverButton(MouseButton button, bool down) {
  const int index = static_cast<int>(button);
  const int bit = 1 << index;
  if (((Driver.buttons & bit) != 0) == down) return;
  ButtonCounter& c = Driver.counters[index];
  if (down) {
    Driver.buttons |= bit;
    ++c.presses;
    c.pressX = Driver.x;
    c.pressY = Driver.y;
  } else {
    Driver.buttons &= ~bit;
    ++c.releases;
    c.releaseX = Driver.x;
    c.releaseY = Driver.y;
  }
}

MouseDriverView MouseDriverState() {
  return {Driver.x,    Driver.y,    Driver.minX,   Driver.maxX,
          Driver.minY, Driver.maxY, CursorShown(), Driver.buttons};
}

// The cursor over the frame: each pixel becomes (pixel AND screen mask) XOR cursor mask.
void DrawCursorOverlay(Page& frame) {
  if (!Driver.present || !CursorShown()) return;
  for (int row = 0; row < 16; ++row) {
    const int py = Driver.y - Driver.hotY + row;
    if (py < 0 || py > MaxY) continue;
    for (int col = 0; col < 16; ++col) {
      const int px = Driver.x - Driver.hotX + col;
      if (px < 0 || px > MaxX) continue;
      const uint16_t bit = static_cast<uint16_t>(0x8000 >> col);
      uint8_t& p = frame[py * ScreenWidth + px];
      const uint8_t andMask = (Driver.masks[row] & bit) ? 0x0F : 0x00;
      const uint8_t xorMask = (Driver.masks[16 + row] & bit) ? 0x0F : 0x00;
      p = static_cast<uint8_t>((p & andMask) ^ xorMask);
    }
  }
}

void ResetMouseDriver() { Driver = MouseDriver{}; }
