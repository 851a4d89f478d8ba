#pragma once
// Starting SDL's video, with what has to be in place before it starts.

// Starts SDL's video subsystem; false when it cannot, with the reason in SDL_GetError(). While
// it starts, Xlib reads the small compose table; the handler that keeps a late wakeup harmless
// is installed first, so that SDL's X11 driver finds it and passes on to it. The window's class
// (WM_CLASS, Wayland's app id) is the application's id, as the desktop entry's StartupWMClass says.
bool StartVideo();
