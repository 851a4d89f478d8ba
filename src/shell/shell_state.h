#pragma once
// What the menu and the commands share besides the screen: where the last click was taken, and
// the text of three solid blocks that blacks out a label's box.
#include <cstdint>
#include <string>

extern int16_t ClickX;
extern int16_t ClickY;
extern std::string BlockText;

// Three characters 219, the solid block of code page 437.
void InitBlockText();
// The click at (0, 0) and no block text, as before start-up.
void ResetShellState();
