#pragma once
// A window drawn by the processor on X11: the picture is kept in a buffer of our own and sent
// with XPutImage, then flushed, without waiting for the server's reply. SDL's window surface
// waits for that reply on every update, which wakes the program a second time each time the
// menu's clock ticks.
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
  // does not keep pixels as 0x00RRGGBB, or in a build without Xlib.
  bool Attach(SDL_Window* window);
  // Lets go of the window before it is destroyed.
  void Detach();
  bool Attached() const { return attached_; }

  // The buffer, made this size (cleared) when it is not already.
  void Fit(int width, int height);
  uint32_t* Pixels() { return pixels_.data(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Sends these rectangles of the buffer to the window, and every request on to the server.
  void Send(const std::vector<CanvasRect>& rects);

 private:
  bool attached_ = false;
  void* display_ = nullptr;  // Display*, kept opaque so that this header needs no Xlib
  unsigned long window_ = 0;
  void* gc_ = nullptr;      // GC
  void* visual_ = nullptr;  // Visual*
  int depth_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};
