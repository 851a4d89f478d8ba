#pragma once
// The processor-drawn window on X11: rectangles of its picture sent with XPutImage and flushed,
// without waiting for the server's reply. SDL's window surface waits for that reply on every
// update, which would wake the program a second time each time the menu's clock ticks.
#include <SDL.h>

#include <cstdint>
#include <vector>

struct CanvasRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class X11Canvas {
 public:
  X11Canvas() = default;
  ~X11Canvas() { Detach(); }
  X11Canvas(const X11Canvas&) = delete;
  X11Canvas& operator=(const X11Canvas&) = delete;

  // Takes the X11 window behind the SDL window; false when it is not on X11, when its visual
  // does not keep pixels as 0x00RRGGBB words, or in a build without Xlib.
  bool Attach(SDL_Window* window);
  // Lets go of the window before it is destroyed.
  void Detach();
  bool Attached() const { return attached_; }

  // Sends these rectangles of a picture of 0x00RRGGBB words, width x height with rows
  // pitch_pixels apart, and every request on to the server. The picture may change as soon as
  // this returns.
  void Send(const uint32_t* pixels, int width, int height, int pitch_pixels,
            const std::vector<CanvasRect>& rects);

 private:
  bool attached_ = false;
  void* display_ = nullptr;  // Display*, kept opaque so that this header needs no Xlib
  unsigned long window_ = 0;
  void* gc_ = nullptr;      // GC
  void* visual_ = nullptr;  // Visual*
  int depth_ = 0;
};
