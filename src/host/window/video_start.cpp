#include "host/window/video_start.h"

#include <SDL.h>

#include "host/common/compose_table.h"
#include "host/window/x11_errors.h"

bool StartVideo() {
  // SDL opens the input method here, which reads the compose table.
  const SmallComposeTable compose;
  KeepLateWakeupsHarmless();
  // The window's class is the desktop entry's name, so that a dock shows the game under its launcher.
  SDL_SetHint(SDL_HINT_VIDEO_X11_WMCLASS, TESSELIMBRA_APP_ID);
  SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", TESSELIMBRA_APP_ID);
  return SDL_Init(SDL_INIT_VIDEO) == 0;
}
