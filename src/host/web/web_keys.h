#pragma once
// How the browser host turns a page's key into the codes the BIOS keyboard would have delivered,
// as the window host does for the same keys.
#include <array>
#include <cstdint>
#include <string_view>

struct WebKeyCodes {
  std::array<uint8_t, 2> codes{};
  int count = 0;  // 0: the key means nothing to the game
};

// The codes of a KeyboardEvent.key value that names a key without a character (Enter, Backspace,
// Tab, Escape, the arrows, Home, End, PageUp, PageDown, Insert, Delete, F1-F10), or "Control+z"
// and "Control+y" for those letters with Ctrl; characters arrive as typed text instead.
WebKeyCodes TranslateWebKey(std::string_view key);
