#include "host/window/x11_canvas.h"

#include <algorithm>

#if TESSELIMBRA_XLIB
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool X11Canvas::Attach(SDL_Window* window) {
  Detach();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return false;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return false;
  const Visual* visual = attributes.visual;
  // SDL gives a DirectColor window colour ramps that map each channel to itself, as TrueColor does.
  if (visual == nullptr || (visual->c_class != TrueColor && visual->c_class != DirectColor) ||
      (attributes.depth != 24 && attributes.depth != 32) || visual->red_mask != 0xFF0000 ||
      visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF)
    return false;
  XGCValues values{};
  values.graphics_exposures = False;
  GC gc = XCreateGC(display, info.info.x11.window, GCGraphicsExposures, &values);
  if (gc == nullptr) return false;
  display_ = display;
  window_ = info.info.x11.window;
  gc_ = gc;
  visual_ = attributes.visual;
  depth_ = attributes.depth;
  attached_ = true;
  return true;
}

void X11Canvas::Detach() {
  if (attached_) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
  attached_ = false;
  display_ = nullptr;
  gc_ = nullptr;
  visual_ = nullptr;
}

void X11Canvas::Send(const uint32_t* pixels, int width, int height, int pitch_pixels,
                     const std::vector<CanvasRect>& rects) {
  if (!attached_ || pixels == nullptr) return;
  Display* display = static_cast<Display*>(display_);
  // An image header over the caller's words: Xlib takes the rectangles' bytes before it returns.
  XImage* image =
      XCreateImage(display, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap, 0,
                   reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), static_cast<unsigned>(width),
                   static_cast<unsigned>(height), 32, pitch_pixels * 4);
  if (image == nullptr) return;
  // The words are in this machine's order; Xlib turns them round for a server of the other.
  const uint32_t probe = 1;
  image->byte_order = *reinterpret_cast<const uint8_t*>(&probe) == 1 ? LSBFirst : MSBFirst;
  for (const CanvasRect& r : rects) {
    const int x = std::max(r.x, 0), y = std::max(r.y, 0);
    const int right = std::min(r.x + r.width, width), bottom = std::min(r.y + r.height, height);
    if (right > x && bottom > y)
      XPutImage(display, window_, static_cast<GC>(gc_), image, x, y, x, y, static_cast<unsigned>(right - x),
                static_cast<unsigned>(bottom - y));
  }
  // The words are the caller's: the image header goes without them.
  image->data = nullptr;
  XDestroyImage(image);
  XFlush(display);
}

#else

bool X11Canvas::Attach(SDL_Window*) { return false; }
void X11Canvas::Detach() {}
void X11Canvas::Send(const uint32_t*, int, int, int, const std::vector<CanvasRect>&) {}

#endif
