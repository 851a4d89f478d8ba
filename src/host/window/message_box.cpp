/*
 * Shows SDL message boxes with no parent window; a failed call only has its SDL error cleared, not
 * reported.
 */
#include "host/window/message_box.h"

#include <SDL.h>

void ShowErrorBox(const std::string& text) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "TESSELIMBRA", text.c_str(), nullptr) != 0)
    SDL_ClearError();
}

void ShowNoticeBox(const std::string& text) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "TESSELIMBRA", text.c_str(), nullptr) != 0)
    SDL_ClearError();
}
