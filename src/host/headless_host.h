#pragma once
// The headless host: a virtual clock and input from a replay; no window.
#include <string>
#include <vector>

#include "host/replay.h"
#include "platform/graph.h"

struct Shot {
  std::string file;
  int64_t time_ms = 0;
  Page pixels{};
  std::array<uint8_t, 16> palette{};
  std::string title;  // the window's title at that moment
};

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(Replay replay, bool writeShotFiles = true);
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

  const std::vector<Shot>& Shots() const { return shots_; }
  int64_t VirtualTime() const { return now_ms_; }
  // Failing to open the display, to try the graphics stop.
  void RefuseDisplay(const std::string& reason) { refuse_display_ = reason; }

 private:
  // Applies the commands due at the current virtual time; false when a shot must wait.
  void ApplyDue();
  void Apply(const ReplayCommand& command);
  Replay replay_;
  bool write_shot_files_ = true;
  size_t next_ = 0;
  int64_t now_ms_ = 0;
  uint64_t step_ = 0;  // query or delay counter
  uint64_t last_applied_step_ = static_cast<uint64_t>(-1);
  std::string refuse_display_;
  std::vector<Shot> shots_;
  std::string title_;
};

// Writes a page as an indexed-colour PNG whose palette holds the 16 colours in force, with the
// window's title in a tEXt chunk of keyword Title.
bool WriteIndexedPng(const std::string& path, const Page& pixels, const std::array<uint8_t, 16>& palette,
                     const std::string& title, std::string& error);
