// Waits for a shown top-level window of the given name on the X display and sends it the close
// message a window manager sends when the player closes a window (WM_DELETE_WINDOW).
//   close_message [--settle-ms MS] NAME
// Exit codes: 0 sent, 1 no such window within 20 s or no display, 2 a bad command line.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Window ShownWindowNamed(Display* x, const std::string& wanted) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned k = 0; k < count && found == 0; ++k) {
    char* name = nullptr;
    XWindowAttributes a{};
    if (XFetchName(x, children[k], &name) && name != nullptr && wanted == name &&
        XGetWindowAttributes(x, children[k], &a) && a.map_state == IsViewable)
      found = children[k];
    if (name != nullptr) XFree(name);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  int settle_ms = 0;
  std::string name;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--settle-ms" && i + 1 < argc) {
      settle_ms = std::atoi(argv[++i]);
    } else if (name.empty() && !arg.empty() && arg[0] != '-') {
      name = arg;
    } else {
      std::fprintf(stderr, "usage: close_message [--settle-ms MS] NAME\n");
      return 2;
    }
  }
  if (name.empty()) {
    std::fprintf(stderr, "usage: close_message [--settle-ms MS] NAME\n");
    return 2;
  }
  Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) {
    std::fprintf(stderr, "close_message: cannot open the display\n");
    return 1;
  }
  Window window = 0;
  for (int i = 0; i < 400 && window == 0; ++i) {
    window = ShownWindowNamed(x, name);
    if (window == 0) Pause(50);
  }
  if (window == 0) {
    std::fprintf(stderr, "close_message: no shown window named %s\n", name.c_str());
    XCloseDisplay(x);
    return 1;
  }
  Pause(settle_ms);
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x, window, False, NoEventMask, &close) != 0;
  XSync(x, False);
  XCloseDisplay(x);
  return sent ? 0 : 1;
}
