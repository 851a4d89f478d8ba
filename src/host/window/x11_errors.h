#pragma once
// Keeps one harmless X error from ending the program: see x11_errors.cpp.

// Installs the handler; call it before SDL starts its video (SDL_Init). Xlib's own handler
// still takes every other error. Does nothing in a build without Xlib.
void KeepLateWakeupsHarmless();
