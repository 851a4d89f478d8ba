#pragma once
// How the Windows window turns the player's keys into the codes the BIOS keyboard would have
// delivered, as the Linux window does; typed text (WM_CHAR) goes through the code page.
#include <cstdint>

#include "host/common/key_meaning.h"

// The modifiers held at a key press.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// What a key press means, by its virtual-key code (VK_...).
KeyTranslation TranslateVirtualKey(unsigned virtualKey, KeyModifiers modifiers);

// Whether a typed UTF-16 unit is text for the keyboard buffer: control characters come as keys.
bool TypedAsText(char16_t unit);
