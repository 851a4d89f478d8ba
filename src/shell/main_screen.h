#pragma once
// The fixed face of the program: title bar, grooves, sunken frames, menu buttons, and the
// few operations that touch it again later.
#include <cstdint>

void DrawBevelFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DrawMainScreen();
void DrawButton(int16_t x, int16_t y);
void DrawButtons();
void DrawMenuLabels(int16_t colour);
// The press animation of the button with top-left (x, y); about 50 ms.
void FlashButton(int16_t x, int16_t y);
void ClearWorkAreas();
void ShowSplash();
