#pragma once
// How a window's button events reach the mouse driver, whatever window system reports them.
#include <array>

// The changes a button event of the window makes to the driver, given whether the driver holds
// that button. A press the driver already holds brings first the release it missed; a release of
// a button it does not hold brings first the press it missed: after the window lost its focus
// in a press (the driver was told of a release then), the window system keeps the next press.
struct ButtonChanges {
  int count = 0;
  std::array<bool, 2> down{};  // each change: pressed (true) or released
};
ButtonChanges ButtonEventChanges(bool driverHolds, bool down);
