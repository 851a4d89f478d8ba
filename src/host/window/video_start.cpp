#include "host/window/video_start.h"

#include <SDL.h>
#include <stdlib.h>

#include "host/common/compose_table.h"
#include "host/window/x11_errors.h"

bool StartVideo() {
  // SDL opens the input method here, which reads the compose table.
  const SmallComposeTable compose;
  KeepLateWakeupsHarmless();
  // The window's class is the desktop entry's name, so that a dock shows the game under its launcher
  // (SDL reads both from the environment when its video starts; one the player set is kept).
  ::setenv("SDL_VIDEO_X11_WMCLASS", TESSELIMBRA_APP_ID, 0);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", TESSELIMBRA_APP_ID, 0);
  return SDL_Init(SDL_INIT_VIDEO) == 0;
}
