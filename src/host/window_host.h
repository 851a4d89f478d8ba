#pragma once
// The window host: the visual page in an SDL2 window, mouse and keyboard from it.
#include <memory>
#include <string>

#include "platform/host.h"

struct WindowOptions {
  int scale = 0;              // first window size as a multiple of 350 rows; 0 picks one
  bool squarePixels = false;  // 1:1 instead of the 4:3 shape of an EGA monitor
  bool fullscreen = false;
  std::string recordFile;  // replay file to write what the player does, if not empty
};

std::unique_ptr<Host> MakeWindowHost(const WindowOptions& options);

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
