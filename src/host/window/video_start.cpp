#include "host/window/video_start.h"

#include <SDL.h>

#include "host/common/compose_table.h"
#include "host/window/x11_errors.h"

bool StartVideo() {
  // SDL opens the input method here, which reads the compose table.
  const SmallComposeTable compose;
  KeepLateWakeupsHarmless();
  return SDL_Init(SDL_INIT_VIDEO) == 0;
}
