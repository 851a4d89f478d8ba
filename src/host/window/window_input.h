#pragma once
// How the window host turns the player's keys and typed text into the codes the BIOS
// keyboard would have delivered.
#include <SDL_keycode.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// Code page 437 code of a Unicode character: 32-126 for printable ASCII, 128-255 for the
// characters of the upper half; 0 when the code page has no such character.
uint8_t Cp437Code(char32_t character);

// The codes typed UTF-8 text puts in the keyboard buffer; characters without a code are dropped.
std::vector<uint8_t> DosCodesFromText(std::string_view utf8);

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

// What a key press means, given the modifier state (SDL_Keymod bits) at the time.
KeyTranslation TranslateKey(SDL_Keycode key, uint16_t modifiers);
