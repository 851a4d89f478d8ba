#pragma once
// The browser host: the page's canvas, pointer, keys and clock, reached through the page glue
// (web_glue.js). While the game only polls, it awaits one of the page's promises, which ends at
// input, just past the next whole second or at a timeout, so the tab idles.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/common/pacing.h"
#include "platform/graph.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"

class WebHost final : public Host {
 public:
  bool HasPointingDevice() override { return true; }
  bool OpenDisplay(std::string& reason) override;
  void CloseDisplay() override {}
  void InputQuery(QueryKind kind) override;
  void Delay(int delay_ms) override;
  HostDateTime Now() override;
  int64_t SteadyMs() override;
  void SetTitle(const std::string& title) override;
  std::string TakeOfferedPicture() override;
  // The page shows PLAY's buttons while it runs.
  void SetPlayRunning(bool running) override;
  // The page asks when it is hidden or closing: the player may never come back to it.
  bool TakeKeepRequest() override;

 private:
  // Hands every input event the page has queued to the platform's doors; true when any came.
  bool DeliverPending();
  bool Changed() const { return DisplayVersion() != presented_version_; }
  void Present();
  // Something new for the game (input, a present, the end of a wait): its polling starts afresh.
  void NoteActivity();

  uint64_t presented_version_ = static_cast<uint64_t>(-1);
  pacing::Clock::time_point quiet_since_ = pacing::Clock::now();
  int quiet_reads_ = 0;  // reads since quiet_since_ that found nothing new
  Page frame_{};
  std::vector<uint8_t> rgba_ = std::vector<uint8_t>(ScreenWidth * ScreenHeight * 4);
  std::string offered_;        // the picture offered to the menu's wait
  int reads_since_offer_ = 0;  // input reads since offered_ was made
};

// The page's input, as the glue queues it.
enum class WebEvent : int { None = 0, Move = 1, Button = 2, Key = 3, Text = 4, Photos = 5 };
