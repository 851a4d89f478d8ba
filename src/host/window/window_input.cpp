#include "host/window/window_input.h"

#include "platform/keyboard.h"

namespace {

KeyTranslation Codes(uint8_t code) { return {KeyMeaning::Codes, {code, 0}, 1}; }
KeyTranslation Extended(uint8_t scan) { return {KeyMeaning::Codes, {0, scan}, 2}; }

// Keys without a character: the cursor and editing keys, also as the numeric keypad gives
// them with Num Lock off, and the function keys F1-F10.
KeyTranslation ExtendedKey(SDL_Keycode key, bool numLock) {
  switch (key) {
    case SDLK_LEFT: return Extended(ScanLeft);
    case SDLK_RIGHT: return Extended(ScanRight);
    case SDLK_UP: return Extended(ScanUp);
    case SDLK_DOWN: return Extended(ScanDown);
    case SDLK_HOME: return Extended(ScanHome);
    case SDLK_END: return Extended(ScanEnd);
    case SDLK_PAGEUP: return Extended(ScanPageUp);
    case SDLK_PAGEDOWN: return Extended(ScanPageDown);
    case SDLK_INSERT: return Extended(ScanInsert);
    case SDLK_DELETE: return Extended(ScanDelete);
    default: break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) return Extended(static_cast<uint8_t>(ScanF1 + (key - SDLK_F1)));
  // With Num Lock on these keys type digits, which arrive as text.
  if (numLock) return {};
  switch (key) {
    case SDLK_KP_4: return Extended(ScanLeft);
    case SDLK_KP_6: return Extended(ScanRight);
    case SDLK_KP_8: return Extended(ScanUp);
    case SDLK_KP_2: return Extended(ScanDown);
    case SDLK_KP_7: return Extended(ScanHome);
    case SDLK_KP_1: return Extended(ScanEnd);
    case SDLK_KP_9: return Extended(ScanPageUp);
    case SDLK_KP_3: return Extended(ScanPageDown);
    case SDLK_KP_0: return Extended(ScanInsert);
    case SDLK_KP_PERIOD: return Extended(ScanDelete);
    default: return {};
  }
}

}  // namespace

KeyTranslation TranslateKey(SDL_Keycode key, uint16_t modifiers) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
  // Alt+Enter and F11 belong to the window: they switch between window and full screen.
  if (key == SDLK_F11 || (alt && enter)) return {KeyMeaning::ToggleFullscreen, {}, 0};
  if (key == SDLK_F12)
    return {(modifiers & KMOD_SHIFT) != 0 ? KeyMeaning::ScreenshotPixels : KeyMeaning::Screenshot, {}, 0};
  if (key == SDLK_q && (modifiers & KMOD_CTRL) != 0 && !alt) return {KeyMeaning::Quit, {}, 0};
  if (enter) return Codes(13);
  // Ctrl with a letter gives the control code the BIOS gives: Ctrl+A 1 to Ctrl+Z 26.
  if ((modifiers & KMOD_CTRL) != 0 && !alt && key >= SDLK_a && key <= SDLK_z)
    return Codes(static_cast<uint8_t>(key - SDLK_a + 1));
  switch (key) {
    case SDLK_BACKSPACE: return Codes(8);
    case SDLK_TAB: return Codes(9);
    case SDLK_ESCAPE: return Codes(27);
    default: return ExtendedKey(key, (modifiers & KMOD_NUM) != 0);
  }
}
