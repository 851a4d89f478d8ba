#include "host/x11_errors.h"

#include <SDL2/SDL.h>

#include <string_view>

#if TESSELIMBRA_XLIB
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

using XErrorHandlerFunction = int (*)(Display*, XErrorEvent*);
XErrorHandlerFunction PreviousHandler = nullptr;

// SDL wakes its own event wait by sending the window a message over a second connection. When
// the window is closed at that moment, the server can take that message after the window is
// gone, and Xlib's default handler would end the program with exit code 1 for it.
int IgnoreLateWakeup(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return PreviousHandler != nullptr ? PreviousHandler(display, error) : 0;
}

}  // namespace

void KeepLateWakeupsHarmless() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) != "x11" || PreviousHandler != nullptr) return;
  // Xlib's handler is one for the whole process, so SDL's own safety net stays behind this one.
  PreviousHandler = XSetErrorHandler(IgnoreLateWakeup);
}

#else

void KeepLateWakeupsHarmless() {}

#endif
