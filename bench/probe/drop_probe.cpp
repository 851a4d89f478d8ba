// Drops photos on the game's 640 x 350 window (--aspect 1:1 --scale 1) through the X
// drag-and-drop protocol while the menu waits, and measures how long each takes from the drop to
// the new picture on the screen: the first moment the picture area shows what it settles on.
//   drop_probe PHOTO... -- game [arguments...]
// The photos are dropped in turn; neighbours must differ. Prints one "drop_ms N" line a drop.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/xdnd_source.h"

namespace {

using Clock = std::chrono::steady_clock;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "drop_probe: %s\n", why.c_str());
  std::exit(1);
}

Window FindGame(Display* d) {
  for (int i = 0; i < 400; ++i, Pause(50)) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) continue;
    Window found = 0;
    for (unsigned k = 0; k < count && found == 0; ++k) {
      char* name = nullptr;
      XWindowAttributes a{};
      if (XFetchName(d, children[k], &name) && name != nullptr &&
          std::strncmp(name, "TESSELIMBRA", 11) == 0 && XGetWindowAttributes(d, children[k], &a) &&
          a.map_state == IsViewable)
        found = children[k];
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
    if (found != 0) return found;
  }
  Fail("the game's window did not appear");
}

// The picture area, screen columns 128-615 and rows 40-329.
std::vector<unsigned long> PictureArea(Display* d, Window w) {
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(d, w, 128, 40, 488, 290, AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  for (int y = 0; y < 290; ++y)
    for (int x = 0; x < 488; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> photos;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) photos.push_back(argv[i]);
  if (photos.empty() || i + 1 >= argc) Fail("usage: drop_probe PHOTO... -- game [arguments...]");
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) Fail("no X display");
  const pid_t game = fork();
  if (game == 0) {
    execv(argv[i + 1], argv + i + 1);
    _exit(127);
  }
  const Window window = FindGame(d);
  Pause(1500);  // the start-up drawn, the menu waiting
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 320, 175, &rx, &ry, &child);
  for (const std::string& photo : photos) {
    const std::vector<unsigned long> before = PictureArea(d, window);
    std::vector<std::pair<double, std::vector<unsigned long>>> frames;
    const auto start = Clock::now();
    std::string why;
    if (!DropFiles(d, window, rx, ry, {photo}, why)) Fail(why);
    // Every change of the picture area for two seconds, timed from the drop.
    while (Clock::now() - start < std::chrono::seconds(2)) {
      std::vector<unsigned long> now = PictureArea(d, window);
      if (now != (frames.empty() ? before : frames.back().second))
        frames.emplace_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                            std::move(now));
    }
    if (frames.empty()) Fail("the picture area never changed after dropping " + photo);
    std::printf("drop_ms %.1f\n", frames.back().first);
    std::fflush(stdout);
    Pause(500);
  }
  kill(game, SIGTERM);
  waitpid(game, nullptr, 0);
  XCloseDisplay(d);
  return 0;
}
