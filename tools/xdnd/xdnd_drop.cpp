// Drops files on an X window as a file manager does, through the tests' XDND drag source: for the
// window tests of programs that are not ours to link with (the Windows program under Wine).
//   xdnd_drop WINDOW X Y FILE...   (WINDOW: the X window's id; X Y: the point in it; FILE: absolute)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/xdnd_source.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: xdnd_drop WINDOW X Y FILE...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "xdnd_drop: no X display\n");
    return 1;
  }
  const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), std::atoi(argv[2]), std::atoi(argv[3]),
                        &rootX, &rootY, &child);
  const std::vector<std::string> files(argv + 4, argv + argc);
  std::string why;
  const bool dropped = DropFiles(display, window, rootX, rootY, files, why);
  if (!dropped) std::fprintf(stderr, "xdnd_drop: %s\n", why.c_str());
  XCloseDisplay(display);
  return dropped ? 0 : 1;
}
