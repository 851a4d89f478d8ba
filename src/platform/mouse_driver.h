#pragma once
// The resident mouse driver, reached through software interrupt 33h with a register record.
// It tracks the pointer, counts presses and releases, and owns the graphics cursor, which
// the host draws over the visual page when it presents.
#include <array>
#include <cstdint>

#include "platform/graph.h"

// Register record of the run-time's software-interrupt service.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
};

// Intr: loads the registers, issues the interrupt, stores them back. Only 33h is answered.
void Intr(uint8_t interrupt, Registers& regs);

// ---- Host side: the narrow door by which input reaches the driver ---------------------

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };
// Whether a mouse answers the driver's reset.
void MouseDriverSetPresent(bool present);
// The pointer moved to a screen pixel; the driver holds it inside its ranges.
void MouseDriverMoved(int x, int y);
void MouseDriverButton(MouseButton button, bool down);

// ---- What the host reads ---------------------------------------------------------------

struct MouseDriverView {
  int x = 0, y = 0;
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool cursorShown = false;
  int buttons = 0;
};
MouseDriverView MouseDriverState();
// Lays the graphics cursor over a copy of the visual page, if it is shown.
void DrawCursorOverlay(Page& frame);

void ResetMouseDriver();
