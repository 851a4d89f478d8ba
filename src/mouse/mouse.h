#pragma once
// The layer over the mouse driver: one wrapper per driver function, shared records, and
// the program's three cursor shapes.
#include <array>
#include <cstdint>

#include "platform/mouse_driver.h"

struct MousePresenceRecord {
  bool Installed = false;
  uint16_t ButtonCount = 0;
};

struct MouseInfoRecord {
  int16_t Buttons = 0;
  int16_t Count = 0;
  int16_t X = 0;
  int16_t Y = 0;
};

// A cursor shape: 16 screen-mask words, then 16 cursor-mask words, top row first.
using CursorShape = std::array<uint16_t, 32>;

extern Registers MouseRegs;
extern MousePresenceRecord MousePresence;
extern MouseInfoRecord MouseInfo;
extern const CursorShape* CursorMasks;
extern int16_t CursorHotX;
extern int16_t CursorHotY;

extern const CursorShape HandCursor;
extern const CursorShape MoveCursor;
extern const CursorShape SmileCursor;

int16_t SmallerOf(int16_t a, int16_t b);
int16_t LargerOf(int16_t a, int16_t b);

void ResetMouse(MousePresenceRecord& presence);
void ShowMouse();
void HideMouse();
void GetMouseState(MouseInfoRecord& info);
void SetMousePos(int16_t x, int16_t y);
void GetButtonPress(int16_t button, MouseInfoRecord& info);
void GetButtonRelease(int16_t button, MouseInfoRecord& info);
void SetMouseXRange(int16_t a, int16_t b);
void SetMouseYRange(int16_t a, int16_t b);
void SetCursorShape(int16_t hotX, int16_t hotY, const CursorShape& masks);
void UseHandCursor();
void UseMoveCursor();
void UseSmileCursor();

void ResetMouseState();
