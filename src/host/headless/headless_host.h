#pragma once
// The headless host: a virtual clock and input from a replay; no window.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "host/common/replay.h"
#include "platform/graph.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"

// The screen at a replay's shot, lent to whoever takes it for as long as the call lasts.
struct ShotPicture {
  std::string_view file;
  int64_t time_ms = 0;
  const Page& pixels;
  const std::array<uint8_t, 16>& palette;
  std::string_view title;  // the window's title at that moment
};
// Takes a shot; false with a reason when it cannot, which ends the run with exit code 2.
using ShotSink = std::function<bool(const ShotPicture& shot, std::string& error)>;

class HeadlessHost : public Host {
 public:
  HeadlessHost(Replay replay, ShotSink shots);
  bool HasPointingDevice() override;
  bool OpenDisplay(std::string& reason) override;
  void CloseDisplay() override;
  void InputQuery(QueryKind kind) override;
  void Delay(int delay_ms) override;
  HostDateTime Now() override;
  // The virtual clock.
  int64_t SteadyMs() override { return now_ms_; }
  void SetTitle(const std::string& title) override { title_ = title; }
  const std::string& Title() const { return title_; }

  int64_t VirtualTime() const { return now_ms_; }
  // Failing to open the display, to try the graphics stop.
  void RefuseDisplay(const std::string& reason) { refuse_display_ = reason; }

 private:
  // Applies the events due at the current virtual time; a shot waits for a later step.
  void ApplyDue();
  void Apply(const ReplayEvent& event);
  Replay replay_;
  ShotSink shots_;
  size_t next_ = 0;
  int64_t due_ms_ = 0;  // the sum of the waits passed so far
  int64_t now_ms_ = 0;
  uint64_t step_ = 0;  // query or delay counter
  uint64_t last_applied_step_ = static_cast<uint64_t>(-1);
  std::string refuse_display_;
  std::string title_;
};
