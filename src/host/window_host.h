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
