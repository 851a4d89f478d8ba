#pragma once
// Whether someone is there to grant a window's wish for full screen.
#include <SDL.h>

// False only for a window on X11 with no window manager running (none announces itself on the
// root window): there, asking for full screen changes nothing but SDL's idea of the window.
bool CanGrantFullscreen(SDL_Window* window);
