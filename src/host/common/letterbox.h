#pragma once
// The window's arithmetic: where the 640 x 350 screen lies in the output, how far it is blown
// up before the smoothed step, and which screen pixel a pointer position shows.

// Where the 640 x 350 screen lies in a window: the largest rectangle of the chosen shape
// that fits, centred, with bars on the other sides.
struct Letterbox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
Letterbox FitScreen(int windowWidth, int windowHeight, bool squarePixels);

// Window pixel to screen pixel, held inside the screen; false when outside the picture.
bool WindowToScreen(const Letterbox& box, int windowX, int windowY, int& screenX, int& screenY);

// Sharp scaling: whole-factor blocks first, at least as large as the letterbox in each axis,
// then one smoothed step down to it. A renderer's largest texture (0: no limit) caps the factors.
struct ScaleFactors {
  int x = 1;
  int y = 1;
};
ScaleFactors SharpScaleFactors(const Letterbox& box, int maxTextureWidth, int maxTextureHeight);

// A pointer position in window units to output pixels, which differ on a high-density display.
struct OutputPoint {
  int x = 0;
  int y = 0;
};
OutputPoint WindowToOutput(int windowX, int windowY, int windowWidth, int windowHeight, int outputWidth,
                           int outputHeight);
