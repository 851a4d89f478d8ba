#include "mouse/mouse.h"

#include "platform/register_words.h"

Registers MouseRegs;
MousePresenceRecord MousePresence;
MouseInfoRecord MouseInfo;
const CursorShape* CursorMasks = nullptr;
int16_t CursorHotX = 0;
int16_t CursorHotY = 0;

// A hand pointing up: white outline, black inside.
constexpr CursorShape HandCursor = {0xE1FF, 0xE1FF, 0xE1FF, 0xE1FF, 0xE1FF, 0xE000, 0xE000, 0xE000,
                                    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
                                    0x1E00, 0x1200, 0x1200, 0x1200, 0x1200, 0x13FF, 0x1249, 0x1249,
                                    0xF249, 0x9001, 0x9001, 0x9001, 0x8001, 0x8001, 0x8001, 0xFFFF};

// A four-way arrow, white with black edges.
constexpr CursorShape MoveCursor = {0xFE7F, 0xFC3F, 0xF81F, 0xF00F, 0xE007, 0xC423, 0x8001, 0x0000,
                                    0x0000, 0x8001, 0xC423, 0xE007, 0xF00F, 0xF81F, 0xFC3F, 0xFE7F,
                                    0x0000, 0x0180, 0x03C0, 0x07E0, 0x0180, 0x1188, 0x318C, 0x7FFE,
                                    0x7FFE, 0x318C, 0x1188, 0x0180, 0x07E0, 0x03C0, 0x0180, 0x0000};

// A round white face with a black outline, eyes, nose and smiling mouth.
constexpr CursorShape SmileCursor = {0xFFFF, 0xF81F, 0xE007, 0xC003, 0x8001, 0x8001, 0x0000, 0x0000,
                                     0x0000, 0x0000, 0x8001, 0x8001, 0xC003, 0xE007, 0xF81F, 0xFFFF,
                                     0x0000, 0x0000, 0x07E0, 0x1FF8, 0x33CC, 0x33CC, 0x7FFE, 0x7E7E,
                                     0x7E7E, 0x6FF6, 0x37EC, 0x300C, 0x1818, 0x07E0, 0x0000, 0x0000};

int16_t SmallerOf(int16_t a, int16_t b) { return a < b ? a : b; }
int16_t LargerOf(int16_t a, int16_t b) { return a > b ? a : b; }

namespace {
void CallDriver(uint16_t function) {
  MouseRegs.ax = function;
  Intr(0x33, MouseRegs);
}
}  // namespace

// Function 0: reset; AX is non-zero when a driver answered, BX the number of buttons.
void ResetMouse(MousePresenceRecord& presence) {
  MouseRegs = Registers{};
  CallDriver(0);
  presence.Installed = MouseRegs.ax != 0;
  presence.ButtonCount = MouseRegs.bx;
}

// Function 1: show the cursor (one level up).
void ShowMouse() { CallDriver(1); }

// Function 2: hide the cursor (one level down).
void HideMouse() { CallDriver(2); }

// Function 3: buttons and position; the count is left as it was.
void GetMouseState(MouseInfoRecord& info) {
  CallDriver(3);
  info.Buttons = Signed(MouseRegs.bx);
  info.X = Signed(MouseRegs.cx);
  info.Y = Signed(MouseRegs.dx);
}

// Function 4: move the pointer.
void SetMousePos(int16_t x, int16_t y) {
  MouseRegs.cx = Word(x);
  MouseRegs.dx = Word(y);
  CallDriver(4);
}

namespace {
void GetButtonCount(uint16_t function, int16_t button, MouseInfoRecord& info) {
  MouseRegs.bx = Word(button);
  CallDriver(function);
  info.Buttons = Signed(MouseRegs.ax);
  info.Count = Signed(MouseRegs.bx);
  info.X = Signed(MouseRegs.cx);
  info.Y = Signed(MouseRegs.dx);
}
}  // namespace

// Function 5: presses of the button since the last query, and where the last one was.
void GetButtonPress(int16_t button, MouseInfoRecord& info) { GetButtonCount(5, button, info); }

// Function 6: releases of the button since the last query, and where the last one was.
void GetButtonRelease(int16_t button, MouseInfoRecord& info) { GetButtonCount(6, button, info); }

// Function 7: horizontal range, the two bounds in either order.
void SetMouseXRange(int16_t a, int16_t b) {
  MouseRegs.cx = Word(SmallerOf(a, b));
  MouseRegs.dx = Word(LargerOf(a, b));
  CallDriver(7);
}

// Function 8: vertical range, the two bounds in either order.
void SetMouseYRange(int16_t a, int16_t b) {
  MouseRegs.cx = Word(SmallerOf(a, b));
  MouseRegs.dx = Word(LargerOf(a, b));
  CallDriver(8);
}

// Function 9: graphics cursor shape with its hot spot; ES:DX points at the 64-byte masks.
void SetCursorShape(int16_t hotX, int16_t hotY, const CursorShape& masks) {
  const FarPointer block = FarPointerTo(masks.data());
  MouseRegs.bx = Word(hotX);
  MouseRegs.cx = Word(hotY);
  MouseRegs.es = block.segment;
  MouseRegs.dx = block.offset;
  CallDriver(9);
}

namespace {
// The program's cursors, each a shape with its hot spot.
enum class Cursor { Hand, Move, Smile };
struct CursorEntry {
  const CursorShape* masks = nullptr;
  int16_t hotX = 0;
  int16_t hotY = 0;
};
constexpr std::array<CursorEntry, 3> Cursors = {{
    {&HandCursor, 5, 0},   // the fingertip
    {&MoveCursor, 8, 7},   // the centre of the arrows
    {&SmileCursor, 7, 7},  // the centre of the face
}};

void UseCursor(Cursor which) {
  const CursorEntry& cursor = Cursors[static_cast<size_t>(which)];
  CursorMasks = cursor.masks;
  CursorHotX = cursor.hotX;
  CursorHotY = cursor.hotY;
  SetCursorShape(CursorHotX, CursorHotY, *CursorMasks);
}
}  // namespace

void UseHandCursor() { UseCursor(Cursor::Hand); }
void UseMoveCursor() { UseCursor(Cursor::Move); }
void UseSmileCursor() { UseCursor(Cursor::Smile); }

void ResetMouseState() {
  MouseRegs = Registers{};
  MousePresence = MousePresenceRecord{};
  MouseInfo = MouseInfoRecord{};
  CursorMasks = nullptr;
  CursorHotX = 0;
  CursorHotY = 0;
}
