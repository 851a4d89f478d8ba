#pragma once
// The narrow doors by which a host delivers input: the pointer and its buttons reach the mouse
// driver, typed codes the keyboard buffer. The game reads them back only through the driver's
// interrupt and the keyboard's calls.
#include <cstdint>

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };
// Whether a mouse answers the driver's reset.
void MouseDriverSetPresent(bool present);
// The pointer moved to a screen pixel; the driver holds it inside its ranges.
void MouseDriverMoved(int x, int y);
void MouseDriverButton(MouseButton button, bool down);

// One code arrives in the keyboard buffer.
void KeyboardPush(uint8_t code);
