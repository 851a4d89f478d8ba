#include "host/window/x11_window_manager.h"

#if TESSELIMBRA_XLIB
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The window a property of this one names, or 0.
::Window WindowProperty(Display* display, ::Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window named = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
    named = *reinterpret_cast<::Window*>(data);
  if (data != nullptr) XFree(data);
  return named;
}

}  // namespace

bool CanGrantFullscreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return true;
  Display* display = info.info.x11.display;
  // A running window manager names a window of its own on the root, which names itself again.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const ::Window manager = WindowProperty(display, DefaultRootWindow(display), check);
  return manager != 0 && WindowProperty(display, manager, check) == manager;
}

#else

bool CanGrantFullscreen(SDL_Window*) { return true; }

#endif
