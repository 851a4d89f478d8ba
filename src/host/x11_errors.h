#pragma once
// Keeps one harmless X error from ending the program: see x11_errors.cpp.

// Installs the handler once SDL's X11 video driver is up; does nothing on other drivers or in a
// build without Xlib.
void KeepLateWakeupsHarmless();
