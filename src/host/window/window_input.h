#pragma once
// How the window host turns the player's keys into the codes the BIOS keyboard would have
// delivered; typed text goes through the code page (host/common/code_page.h).
#include <SDL_keycode.h>

#include <cstdint>

#include "host/common/key_meaning.h"

// What a key press means, given the modifier state (SDL_Keymod bits) at the time.
KeyTranslation TranslateKey(SDL_Keycode key, uint16_t modifiers);
