#pragma once
// The window's events delivered to the mouse driver and the keyboard as they are taken, and
// written to a recording when one is kept.
#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/common/button_changes.h"
#include "host/common/input_recording.h"
#include "host/common/replay_recorder.h"
#include "host/window/window_input.h"
#include "host/window/window_screen.h"

class WindowEvents {
 public:
  // What the player does goes to the recorder, if there is one, timed from now on.
  WindowEvents(WindowScreen& screen, ReplayRecorder* recorder) : screen_(screen), input_(recorder) {}

  // Delivers what is pending; whether there was anything.
  bool DeliverPending();
  // Waits up to timeout_ms for an event, then delivers it and what followed it.
  bool WaitAndDeliver(int timeout_ms);
  // A screenshot the player asked for since the last call: None, Screenshot or ScreenshotPixels.
  KeyMeaning TakeScreenshotRequest();
  // The files dropped on the window since the last call, in the order they came.
  std::vector<std::string> TakeDroppedFiles();

 private:
  void Handle(const SDL_Event& event);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void HandleKey(const SDL_KeyboardEvent& event);
  void PointerAt(int windowX, int windowY);
  void DeliverButton(uint8_t sdlButton, bool down);
  void DeliverButtonChange(uint8_t sdlButton, bool down);
  // The buttons the driver holds are released: the window no longer sees what the mouse does.
  void ReleaseHeldButtons();
  [[noreturn]] void CloseRequested();

  WindowScreen& screen_;

  InputRecording input_;
  KeyMeaning screenshot_ = KeyMeaning::None;
  std::vector<std::string> dropped_;
};
