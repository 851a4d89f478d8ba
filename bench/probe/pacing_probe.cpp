// Drives the game in a 640 x 350 window (--aspect 1:1 --scale 1) on an X display and measures
// what its pacing shows a player: how soon a picture appears after ENTER is pressed in PATTERNS'
// selector, for clicks held for different times, and whether the pointer is on the screen all
// through a move in PLAY and after a menu button's flash. The play folder must hold two
// pictures, which PATTERNS lists as its first two rows.
//   pacing_probe [--trials N] -- game [arguments...]
// Prints one "name value" line per figure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "pacing_probe: %s\n", why.c_str());
  std::exit(1);
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

class Game {
 public:
  Game(Display* display, Window window) : display_(display), window_(window) {
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &rx, &ry, &child);
    rootX_ = rx;
    rootY_ = ry;
  }

  // Screen pixel (x, y) is window pixel (x, y) in the 1:1 window of scale 1.
  void Move(int x, int y) {
    XTestFakeMotionEvent(display_, -1, rootX_ + x, rootY_ + y, CurrentTime);
    XSync(display_, False);
  }
  void Button(bool down) {
    XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
    XSync(display_, False);
  }
  void Click(int x, int y, int after_ms) {
    Move(x, y);
    Pause(40);
    Button(true);
    Pause(60);
    Button(false);
    Pause(after_ms);
  }
  std::vector<unsigned long> Grab(const Rect& r) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display_, window_, r.x, r.y, r.width, r.height, AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.reserve(static_cast<size_t>(r.width) * r.height);
    for (int row = 0; row < r.height; ++row)
      for (int col = 0; col < r.width; ++col) pixels.push_back(XGetPixel(image, col, row) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }

 private:
  Display* display_;
  Window window_;
  int rootX_ = 0, rootY_ = 0;
};

bool AllBlack(const std::vector<unsigned long>& pixels) {
  return std::all_of(pixels.begin(), pixels.end(), [](unsigned long p) { return p == 0; });
}

// PATTERNS' selector opens at (240, 70); its first list row is at y 131, ENTER at (385, 110).
// Right of the dialog, inside where the picture lands, is a strip that only the picture changes.
const Rect PictureStrip{460, 60, 140, 240};

// ENTER pressed and held for hold_ms: milliseconds from the press until the strip shows the new
// picture, or -1 when it did not within 2 s.
double EnterToPicture(Game& game, int row, int hold_ms) {
  game.Click(50, 45, 500);
  game.Click(280, 131 + 14 * row, 300);
  game.Move(385, 110);
  Pause(200);
  const std::vector<unsigned long> before = game.Grab(PictureStrip);
  game.Button(true);
  const Clock::time_point pressed = Clock::now();
  bool released = false;
  double shown_ms = -1;
  while (MillisecondsSince(pressed) < 2000 && (shown_ms < 0 || !released)) {
    if (!released && MillisecondsSince(pressed) >= hold_ms) {
      game.Button(false);
      released = true;
    }
    if (shown_ms < 0) {
      const std::vector<unsigned long> now = game.Grab(PictureStrip);
      if (now != before && !AllBlack(now)) shown_ms = MillisecondsSince(pressed);
    }
  }
  if (!released) game.Button(false);
  Pause(500);
  return shown_ms;
}

// Samples of a region taken from a press for about 400 ms, and how many of them equal one of
// the pictures the region shows without the pointer.
struct Presence {
  int samples = 0;
  int withoutPointer = 0;
};

Presence SamplePointer(Game& game, const Rect& region, const std::vector<std::vector<unsigned long>>& bare) {
  Presence p;
  game.Button(true);
  const Clock::time_point pressed = Clock::now();
  bool released = false;
  while (MillisecondsSince(pressed) < 400) {
    if (!released && MillisecondsSince(pressed) >= 60) {
      game.Button(false);
      released = true;
    }
    const std::vector<unsigned long> now = game.Grab(region);
    ++p.samples;
    if (std::find(bare.begin(), bare.end(), now) != bare.end()) ++p.withoutPointer;
  }
  return p;
}

// The 25-piece board's cells are 100 x 60 from (125, 35); the hole is the cell that is all black.
bool FindHole(Game& game, int& hc, int& hr) {
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c)
      if (AllBlack(game.Grab({125 + 100 * c + 5, 35 + 60 * r + 5, 90, 50}))) {
        hc = c;
        hr = r;
        return true;
      }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int trials = 3;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string arg = argv[first];
    if (arg == "--trials" && first + 1 < argc) {
      trials = std::atoi(argv[++first]);
    } else if (arg == "--") {
      ++first;
      break;
    } else {
      Fail("unknown option " + arg);
    }
  }
  if (first >= argc) Fail("no game to run");
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) Fail("cannot open the X display");
  XSetErrorHandler(IgnoreXErrors);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const pid_t pid = fork();
  if (pid < 0) Fail("cannot start the game");
  if (pid == 0) {
    execvp(argv[first], argv + first);
    _exit(127);
  }
  Window window = 0;
  const Clock::time_point launch = Clock::now();
  while (window == 0) {
    if (MillisecondsSince(launch) > 10000) Fail("no window within 10 s");
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) window = event.xmap.window;
    }
    Pause(10);
  }
  Pause(1500);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  if (attributes.width != 640 || attributes.height != 350)
    Fail("the window is not 640 x 350: give --aspect 1:1 --scale 1");
  Game game(display, window);

  // ENTER to picture, for short, ordinary and long clicks; the two pictures take turns.
  int row = 0;
  for (const int hold_ms : {20, 150, 500}) {
    std::string times;
    for (int t = 0; t < trials; ++t, row ^= 1) {
      const double ms = EnterToPicture(game, row, hold_ms);
      char text[32];
      std::snprintf(text, sizeof text, "%s%.1f", times.empty() ? "" : " ", ms);
      times += text;
    }
    std::printf("enter_to_picture_ms_hold_%d %s\n", hold_ms, times.c_str());
  }

  // A 25-piece board from the picture, then PLAY.
  game.Click(50, 65, 500);
  game.Click(280, 145, 300);
  game.Click(385, 110, 1000);
  game.Click(50, 85, 500);
  Presence moves;
  for (int m = 0; m < 2 * trials; ++m) {
    int hc = 0, hr = 0;
    game.Move(620, 340);
    Pause(200);
    if (!FindHole(game, hc, hr)) {
      const std::vector<unsigned long> all = game.Grab({0, 0, 640, 350});
      if (std::FILE* f = std::fopen("/tmp/pacing_probe_fail.ppm", "wb")) {
        std::fprintf(f, "P6 640 350 255\n");
        for (unsigned long p : all)
          std::fprintf(f, "%c%c%c", int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255));
        std::fclose(f);
      }
      Fail("no hole on the board");
    }
    // A neighbour of the hole: right, left, down or up, the first on the board.
    const int dc[] = {1, -1, 0, 0}, dr[] = {0, 0, 1, -1};
    int c = -1, r = -1;
    for (int k = 0; k < 4 && c < 0; ++k)
      if (hc + dc[(k + m) % 4] >= 0 && hc + dc[(k + m) % 4] < 5 && hr + dr[(k + m) % 4] >= 0 &&
          hr + dr[(k + m) % 4] < 5) {
        c = hc + dc[(k + m) % 4];
        r = hr + dr[(k + m) % 4];
      }
    const int px = 125 + 100 * c + 50, py = 35 + 60 * r + 30;
    const Rect region{px - 12, py - 12, 40, 40};
    // The region without the pointer: the piece before the move, the hole after it.
    const std::vector<unsigned long> piece = game.Grab(region);
    game.Move(px, py);
    Pause(300);
    const Presence p = SamplePointer(game, region, {piece, std::vector<unsigned long>(piece.size(), 0)});
    moves.samples += p.samples;
    moves.withoutPointer += p.withoutPointer;
    Pause(300);
  }
  std::printf("move_samples %d\n", moves.samples);
  std::printf("move_samples_without_pointer %d\n", moves.withoutPointer);

  // STOP-PLAY, then the flash of NUMBER's menu button, which leaves the button as it was.
  game.Click(55, 320, 800);
  Presence flashes;
  const Rect button{40, 158, 40, 24};
  for (int f = 0; f < trials; ++f) {
    game.Move(620, 340);
    Pause(200);
    const std::vector<unsigned long> bare = game.Grab(button);
    game.Move(50, 165);
    Pause(300);
    const Presence p = SamplePointer(game, button, {bare});
    flashes.samples += p.samples;
    flashes.withoutPointer += p.withoutPointer;
    Pause(600);
  }
  std::printf("flash_samples %d\n", flashes.samples);
  std::printf("flash_samples_without_pointer %d\n", flashes.withoutPointer);

  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  XCloseDisplay(display);
  return 0;
}
