#pragma once
// The window host: the visual page in an SDL2 window, mouse and keyboard from it.
#include <memory>
#include <string>
#include <vector>

#include "host/common/replay_recorder.h"
#include "platform/hosting/host.h"

struct WindowOptions {
  int scale = 0;              // first window size as a multiple of 350 rows; 0 picks one
  bool squarePixels = false;  // 1:1 instead of the 4:3 shape of an EGA monitor
  bool fullscreen = false;
  // Where what the player does is written as a replay, if anywhere: opened by the caller,
  // and kept open for as long as the host lives.
  ReplayRecorder* recorder = nullptr;
  // Photos to add to the folder played in when the menu first waits, the first of them loaded
  // there (absolute names).
  std::vector<std::string> photos;
};

std::unique_ptr<Host> MakeWindowHost(const WindowOptions& options);
