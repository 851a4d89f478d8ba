/*
 * Passes the window title and play state to the current host only when they change, and forwards
 * clock and keep requests straight to it.
 */
#include "platform/desktop.h"

#include "platform/hosting/host.h"
#include "platform/testing/platform_state.h"

namespace {

struct DesktopState {
  std::string title;
  bool playRunning = false;
};
DesktopState Desktop;

}  // namespace

void SetWindowTitle(const std::string& title) {
  if (title == Desktop.title) return;
  Desktop.title = title;
  CurrentHost().SetTitle(title);
}

const std::string& WindowTitle() { return Desktop.title; }

void SetPlayRunning(bool running) {
  if (running == Desktop.playRunning) return;
  Desktop.playRunning = running;
  CurrentHost().SetPlayRunning(running);
}

bool PlayRunning() { return Desktop.playRunning; }

int64_t SteadyClockMs() { return CurrentHost().SteadyMs(); }

bool KeepAskedByHost() { return CurrentHost().TakeKeepRequest(); }

// The host is not told, so an empty title or a false play state set next is not handed on.
void ResetDesktop() { Desktop = DesktopState{}; }
