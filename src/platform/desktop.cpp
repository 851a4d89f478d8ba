#include "platform/desktop.h"

#include "platform/hosting/host.h"
#include "platform/testing/platform_state.h"

namespace {

struct DesktopState {
  std::string title;
};
DesktopState Desktop;

}  // namespace

void SetWindowTitle(const std::string& title) {
  if (title == Desktop.title) return;
  Desktop.title = title;
  CurrentHost().SetTitle(title);
}

const std::string& WindowTitle() { return Desktop.title; }

int64_t SteadyClockMs() { return CurrentHost().SteadyMs(); }

bool KeepAskedByHost() { return CurrentHost().TakeKeepRequest(); }

void ResetDesktop() { Desktop = DesktopState{}; }
