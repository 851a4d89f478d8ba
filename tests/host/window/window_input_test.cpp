/*
 * Runs a table of SDL key codes and modifier masks through TranslateKey and compares each result
 * with the expected meaning and code bytes. No window or SDL start-up is needed, since keys go in
 * as plain values and not as events. Editing keys and control letters give codes, a few keys and
 * combinations give a command for the window, and the rest give None with no codes.
 */
#include "host/window/window_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WindowKeys, TranslateKey) {
  struct Case {
    const char* name;
    SDL_Keycode key;
    // A mask of SDL KMOD_ bits. Left and right Ctrl, Shift and Alt are separate bits, so the rows
    // use both sides, and num lock (KMOD_NUM) is a bit here too.
    uint16_t modifiers;
    KeyMeaning meaning;
    // The bytes expected, in order; empty for each row whose meaning is not Codes.
    std::vector<uint8_t> codes;
  };
  // Cursor, editing and function keys give two bytes, a 0 and then the key's number, so left is 0,
  // 75. A control letter gives its place in the alphabet: Z is 26 with or without Shift, but
  // adding Alt gives None. Without num lock a keypad key must match its cursor key, as keypad 4
  // matches left.
  const Case cases[] = {
      {"backspace", SDLK_BACKSPACE, KMOD_NONE, KeyMeaning::Codes, {8}},
      {"tab", SDLK_TAB, KMOD_NONE, KeyMeaning::Codes, {9}},
      {"enter", SDLK_RETURN, KMOD_NONE, KeyMeaning::Codes, {13}},
      {"keypad enter", SDLK_KP_ENTER, KMOD_NUM, KeyMeaning::Codes, {13}},
      {"escape", SDLK_ESCAPE, KMOD_NONE, KeyMeaning::Codes, {27}},
      {"left", SDLK_LEFT, KMOD_NONE, KeyMeaning::Codes, {0, 75}},
      {"right", SDLK_RIGHT, KMOD_NONE, KeyMeaning::Codes, {0, 77}},
      {"up", SDLK_UP, KMOD_NONE, KeyMeaning::Codes, {0, 72}},
      {"down", SDLK_DOWN, KMOD_NONE, KeyMeaning::Codes, {0, 80}},
      {"home", SDLK_HOME, KMOD_NONE, KeyMeaning::Codes, {0, 71}},
      {"end", SDLK_END, KMOD_NONE, KeyMeaning::Codes, {0, 79}},
      {"page up", SDLK_PAGEUP, KMOD_NONE, KeyMeaning::Codes, {0, 73}},
      {"page down", SDLK_PAGEDOWN, KMOD_NONE, KeyMeaning::Codes, {0, 81}},
      {"insert", SDLK_INSERT, KMOD_NONE, KeyMeaning::Codes, {0, 82}},
      {"delete", SDLK_DELETE, KMOD_NONE, KeyMeaning::Codes, {0, 83}},
      {"F1", SDLK_F1, KMOD_NONE, KeyMeaning::Codes, {0, 59}},
      {"F5", SDLK_F5, KMOD_NONE, KeyMeaning::Codes, {0, 63}},
      {"F10", SDLK_F10, KMOD_NONE, KeyMeaning::Codes, {0, 68}},
      {"F11 switches full screen", SDLK_F11, KMOD_NONE, KeyMeaning::ToggleFullscreen, {}},
      {"alt+enter switches full screen", SDLK_RETURN, KMOD_LALT, KeyMeaning::ToggleFullscreen, {}},
      {"alt+keypad enter switches full screen", SDLK_KP_ENTER, KMOD_RALT, KeyMeaning::ToggleFullscreen, {}},
      {"F12 takes a screenshot", SDLK_F12, KMOD_NONE, KeyMeaning::Screenshot, {}},
      {"shift+F12 takes one at the screen's pixels", SDLK_F12, KMOD_LSHIFT, KeyMeaning::ScreenshotPixels, {}},
      {"ctrl+F12 is F12", SDLK_F12, KMOD_RCTRL, KeyMeaning::Screenshot, {}},
      {"ctrl+Q quits", SDLK_q, KMOD_LCTRL, KeyMeaning::Quit, {}},
      {"ctrl+shift+Q quits", SDLK_q, KMOD_RCTRL | KMOD_LSHIFT, KeyMeaning::Quit, {}},
      {"Q alone is text", SDLK_q, KMOD_NONE, KeyMeaning::None, {}},
      {"ctrl+alt+Q is nothing", SDLK_q, KMOD_LCTRL | KMOD_LALT, KeyMeaning::None, {}},
      {"letters come as text", SDLK_a, KMOD_NONE, KeyMeaning::None, {}},
      {"ctrl+Z undoes: 26", SDLK_z, KMOD_LCTRL, KeyMeaning::Codes, {26}},
      {"ctrl+Y redoes: 25", SDLK_y, KMOD_RCTRL, KeyMeaning::Codes, {25}},
      {"ctrl+A is 1", SDLK_a, KMOD_LCTRL, KeyMeaning::Codes, {1}},
      {"ctrl+shift+Z is 26 too", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, KeyMeaning::Codes, {26}},
      {"ctrl+alt+Z is nothing", SDLK_z, KMOD_LCTRL | KMOD_LALT, KeyMeaning::None, {}},
      {"keypad 4 with num lock types a digit", SDLK_KP_4, KMOD_NUM, KeyMeaning::None, {}},
      {"keypad 4 without num lock is left", SDLK_KP_4, KMOD_NONE, KeyMeaning::Codes, {0, 75}},
      {"keypad 6 without num lock is right", SDLK_KP_6, KMOD_NONE, KeyMeaning::Codes, {0, 77}},
      {"keypad 8 without num lock is up", SDLK_KP_8, KMOD_NONE, KeyMeaning::Codes, {0, 72}},
      {"keypad 2 without num lock is down", SDLK_KP_2, KMOD_NONE, KeyMeaning::Codes, {0, 80}},
      {"keypad 9 without num lock is page up", SDLK_KP_9, KMOD_NONE, KeyMeaning::Codes, {0, 73}},
      {"keypad point without num lock is delete", SDLK_KP_PERIOD, KMOD_NONE, KeyMeaning::Codes, {0, 83}},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, as the checks below carry no text of their own.
    SCOPED_TRACE(c.name);
    const KeyTranslation key = TranslateKey(c.key, c.modifiers);
    EXPECT_EQ(key.meaning, c.meaning);
    // Stops the test on a wrong count, so that the loop below compares only codes the translation
    // reported. Where no codes are expected the loop does not run, and this check for 0 is what
    // shows that none came.
    ASSERT_EQ(key.count, static_cast<int>(c.codes.size()));
    for (size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(key.codes[i], c.codes[i]);
  }
}

}  // namespace
