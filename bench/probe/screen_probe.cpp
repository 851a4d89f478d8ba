// Launches a windowed program on an X display and measures it as a player meets it: when its
// window maps, when it first shows more than black, its peak memory and threads, the processor
// time it uses while left alone, and, for the game, how soon a click on EXIT shows and how it ends.
//   screen_probe [--idle-seconds S] [--resize WxH] [--click-exit] -- program [arguments...]
// --resize makes the window that size once it shows its picture, as a window manager would.
// Prints one "name value" line per figure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "screen_probe: %s\n", why.c_str());
  std::exit(1);
}

// A field of /proc/PID/status in kibibytes or as a count, -1 when it is not there.
long StatusField(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(name + ":", 0) == 0) return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
  return -1;
}

// Times the process's threads went to sleep and woke again: their voluntary context switches.
long Wakeups(pid_t pid) {
  long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return -1;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream status(tasks + "/" + entry->d_name + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        total += std::strtol(line.c_str() + 24, nullptr, 10);
  }
  closedir(dir);
  return total;
}

// User plus system processor time of a process in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) Fail("cannot read the program's processor time");
  std::istringstream fields(stat.substr(close + 2));
  std::vector<std::string> f;
  for (std::string w; fields >> w;) f.push_back(w);
  return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The pixels of a rectangle of a window, or empty when the window cannot be read.
std::vector<unsigned long> Grab(Display* display, Window window, int x, int y, int width, int height) {
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) pixels.push_back(XGetPixel(image, col, row) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  double idle_s = 10;
  bool clickExit = false;
  int resizeWidth = 0, resizeHeight = 0;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string arg = argv[first];
    if (arg == "--idle-seconds" && first + 1 < argc) {
      idle_s = std::atof(argv[++first]);
    } else if (arg == "--resize" && first + 1 < argc) {
      if (std::sscanf(argv[++first], "%dx%d", &resizeWidth, &resizeHeight) != 2) Fail("--resize takes WxH");
    } else if (arg == "--click-exit") {
      clickExit = true;
    } else if (arg == "--") {
      ++first;
      break;
    } else {
      Fail("unknown option " + arg);
    }
  }
  if (first >= argc) Fail("no program to run");

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) Fail("cannot open the X display");
  XSetErrorHandler(IgnoreXErrors);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const Clock::time_point launch = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) Fail("cannot start the program");
  if (pid == 0) {
    execvp(argv[first], argv + first);
    std::perror("screen_probe: exec");
    _exit(127);
  }

  // The top-level window the program maps last (a program may replace its first window), and
  // the first frame with anything but black on that window's middle row.
  Window window = 0;
  double map_ms = -1;
  int windowsMapped = 0;
  XWindowAttributes attributes{};
  double shown_ms = -1;
  while (shown_ms < 0) {
    if (MillisecondsSince(launch) > 10000) Fail("no picture in a window within 10 s");
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) {
        window = event.xmap.window;
        if (map_ms < 0) map_ms = MillisecondsSince(launch);
        ++windowsMapped;
      }
    }
    if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    const std::vector<unsigned long> row =
        Grab(display, window, 0, attributes.height / 2, attributes.width, 1);
    for (const unsigned long pixel : row)
      if (pixel != 0) {
        shown_ms = MillisecondsSince(launch);
        break;
      }
    if (shown_ms < 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::printf("window_mapped_ms %.1f\n", map_ms);
  std::printf("first_picture_ms %.1f\n", shown_ms);
  std::printf("window_size %dx%d\n", attributes.width, attributes.height);
  std::printf("windows_mapped %d\n", windowsMapped);
  if (resizeWidth > 0) {
    XMoveResizeWindow(display, window, 0, 0, resizeWidth, resizeHeight);
    XSync(display, False);
  }

  // Left alone: settle, then measure the processor time over the idle period.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const double cpuBefore = CpuSeconds(pid);
  const long wakeupsBefore = Wakeups(pid);
  const Clock::time_point idleStart = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(idle_s));
  const double idleWall_s = MillisecondsSince(idleStart) / 1000;
  const double cpuAfter = CpuSeconds(pid);
  const long wakeupsAfter = Wakeups(pid);
  XGetWindowAttributes(display, window, &attributes);
  std::printf("idle_window_size %dx%d\n", attributes.width, attributes.height);
  std::printf("idle_cpu_percent %.3f\n", 100 * (cpuAfter - cpuBefore) / idleWall_s);
  std::printf("idle_wakeups_per_s %.2f\n", static_cast<double>(wakeupsAfter - wakeupsBefore) / idleWall_s);
  std::printf("threads %ld\n", StatusField(pid, "Threads"));
  std::printf("peak_rss_mib %.1f\n", StatusField(pid, "VmHWM") / 1024.0);

  int exitCode = -1;
  if (clickExit) {
    // EXIT's button is the menu band 194 < y < 216 of the column 9 < x < 101 of the 640 x 350
    // screen, which lies 4:3 letterboxed in the window.
    const int w = attributes.width, h = attributes.height;
    int boxW = w, boxH = h;
    if (static_cast<long>(w) * 3 >= static_cast<long>(h) * 4) {
      boxW = static_cast<int>(std::lround(h * 4.0 / 3.0));
    } else {
      boxH = static_cast<int>(std::lround(w * 3.0 / 4.0));
    }
    const int boxX = (w - boxW) / 2, boxY = (h - boxH) / 2;
    const auto toWindowX = [&](double x) { return boxX + static_cast<int>(x * boxW / 640); };
    const auto toWindowY = [&](double y) { return boxY + static_cast<int>(y * boxH / 350); };
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root, 0, 0, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX + toWindowX(55.5), rootY + toWindowY(205.5),
                         0);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int bx = toWindowX(12), by = toWindowY(196), bw = toWindowX(98) - bx, bh = toWindowY(214) - by;
    const std::vector<unsigned long> before = Grab(display, window, bx, by, bw, bh);
    XTestFakeButtonEvent(display, 1, True, 0);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    // The menu acts on the release: time from it to the flashed button on the screen.
    const Clock::time_point released = Clock::now();
    double click_ms = -1;
    while (click_ms < 0 && MillisecondsSince(released) < 2000) {
      if (Grab(display, window, bx, by, bw, bh) != before) click_ms = MillisecondsSince(released);
    }
    std::printf("click_shown_ms %.2f\n", click_ms);
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (WIFEXITED(status)) exitCode = WEXITSTATUS(status);
  }
  if (exitCode < 0) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("exit_code_after_sigterm %d\n", exitCode);
  } else {
    std::printf("exit_code %d\n", exitCode);
  }
  XCloseDisplay(display);
  return 0;
}
