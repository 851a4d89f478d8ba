#include "host/windows/win32_keys.h"

#include <windows.h>

#include "platform/keyboard.h"

namespace {

KeyTranslation Codes(uint8_t code) { return {KeyMeaning::Codes, {code, 0}, 1}; }
KeyTranslation Extended(uint8_t scan) { return {KeyMeaning::Codes, {0, scan}, 2}; }

}  // namespace

KeyTranslation TranslateVirtualKey(unsigned virtualKey, KeyModifiers modifiers) {
  // Alt+Enter and F11 belong to the window: they switch between window and full screen.
  if (virtualKey == VK_F11 || (modifiers.alt && virtualKey == VK_RETURN))
    return {KeyMeaning::ToggleFullscreen, {}, 0};
  if (virtualKey == VK_F12)
    return {modifiers.shift ? KeyMeaning::ScreenshotPixels : KeyMeaning::Screenshot, {}, 0};
  if (virtualKey == 'Q' && modifiers.ctrl && !modifiers.alt) return {KeyMeaning::Quit, {}, 0};
  // The keypad's Enter is VK_RETURN too.
  if (virtualKey == VK_RETURN) return Codes(13);
  // Ctrl with a letter gives the control code the BIOS gives: Ctrl+A 1 to Ctrl+Z 26.
  if (modifiers.ctrl && !modifiers.alt && virtualKey >= 'A' && virtualKey <= 'Z')
    return Codes(static_cast<uint8_t>(virtualKey - 'A' + 1));
  if (virtualKey >= VK_F1 && virtualKey <= VK_F10)
    return Extended(static_cast<uint8_t>(ScanF1 + (virtualKey - VK_F1)));
  // With Num Lock off the keypad's keys arrive as these; with it on they type digits, as text.
  switch (virtualKey) {
    case VK_BACK: return Codes(8);
    case VK_TAB: return Codes(9);
    case VK_ESCAPE: return Codes(27);
    case VK_LEFT: return Extended(ScanLeft);
    case VK_RIGHT: return Extended(ScanRight);
    case VK_UP: return Extended(ScanUp);
    case VK_DOWN: return Extended(ScanDown);
    case VK_HOME: return Extended(ScanHome);
    case VK_END: return Extended(ScanEnd);
    case VK_PRIOR: return Extended(ScanPageUp);
    case VK_NEXT: return Extended(ScanPageDown);
    case VK_INSERT: return Extended(ScanInsert);
    case VK_DELETE: return Extended(ScanDelete);
    default: return {};
  }
}

bool TypedAsText(char16_t unit) { return unit >= 0x20 && unit != 0x7F; }
