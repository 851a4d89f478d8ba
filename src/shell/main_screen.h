#pragma once
// The fixed face of the program: title bar, grooves, sunken frames, menu buttons, and the
// few operations that touch it again later.
#include <cstdint>
#include <string>

// The game's own version, as the start-up line shows it.
inline const std::string GameVersion = "V4.0";

void DrawBevelFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The lines of a double frame: outline, two inner lines along the bottom and right, then two
// along the top and left, which take the two corners they share with the others.
void DrawFrameLines(int x1, int y1, int x2, int y2, int outline, int lowerRight, int upperLeft);
void DrawMainScreen();
void DrawButton(int16_t x, int16_t y);
void DrawButtons();
void DrawMenuLabels(int16_t colour);
// The press animation of the button with top-left (x, y); about 50 ms.
void FlashButton(int16_t x, int16_t y);
void ClearWorkAreas();
void ShowSplash();
