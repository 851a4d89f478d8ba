#include "host/window/x11_errors.h"

#if TESSELIMBRA_XLIB
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

using XErrorHandlerFunction = int (*)(Display*, XErrorEvent*);
XErrorHandlerFunction PreviousHandler = nullptr;

// SDL wakes its own event wait by sending the window a message over a second connection. When
// the window is closed at that moment, the server can take that message after the window is
// gone and answer BadWindow, which Xlib's default handler would end the program for, with exit
// code 1.
int IgnoreLateWakeup(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return PreviousHandler(display, error);
}

}  // namespace

void KeepLateWakeupsHarmless() {
  if (PreviousHandler != nullptr) return;
  // Xlib has one handler for the whole process. SDL puts its own in front when its X11 driver
  // starts and puts back the one it found when the driver stops, just before it closes the
  // connection that sent the wakeup; only then is that answer read. Installed before SDL
  // starts, this handler is the one SDL finds, passes on to and puts back.
  PreviousHandler = XSetErrorHandler(IgnoreLateWakeup);
}

#else

void KeepLateWakeupsHarmless() {}

#endif
