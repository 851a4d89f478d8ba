#pragma once
// What a key press means to a window host, whatever window system reports it: codes for the
// keyboard buffer, or one of the window's own requests.
#include <array>
#include <cstdint>

enum class KeyMeaning {
  None,              // no code of its own: nothing, or a character that arrives as text
  Codes,             // puts the codes below in the keyboard buffer
  ToggleFullscreen,  // the window's own key, not passed to the program
  Quit,              // Ctrl+Q: ends the game as closing the window does
  Screenshot,        // F12: the screen in the shape the window shows it
  ScreenshotPixels,  // Shift+F12: the screen at its own 640 x 350 pixels
};

struct KeyTranslation {
  KeyMeaning meaning = KeyMeaning::None;
  std::array<uint8_t, 2> codes{};
  int count = 0;
};
