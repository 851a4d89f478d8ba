#include "support/virtual_display.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

VirtualDisplay::~VirtualDisplay() {
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
  }
}

bool VirtualDisplay::Start(std::string& why, const std::string& size) {
  if (!OnPath("Xvfb")) {
    why = "Xvfb is not installed (scripts/install-deps.sh installs it)";
    return false;
  }
  int ready[2];
  if (::pipe(ready) != 0) {
    why = "no pipe for Xvfb";
    return false;
  }
  server_ = ::fork();
  if (server_ < 0) {
    why = "cannot fork";
    return false;
  }
  if (server_ == 0) {
    ::close(ready[0]);
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
    // Xvfb writes the number of a free display to the descriptor once it accepts clients. Without
    // -noreset it would reset each time its last client leaves, and drop clients that come meanwhile.
    const std::string fd = std::to_string(ready[1]);
    const std::string screen = size + "x24";
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(ready[1]);
  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  // Up to 20 s for the server to come up, on a busy machine too.
  while (::poll(&wait, 1, 20000) > 0) {
    char c = 0;
    if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(ready[0]);
  if (number.empty()) {
    why = "Xvfb did not start";
    return false;
  }
  name_ = ":" + number;
  return true;
}
