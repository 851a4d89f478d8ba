#pragma once
// The host without a player, for code that runs the game with nobody at it: the icon maker, the
// benchmarks, the tests and the fuzz targets. A mouse that never moves, a display that opens
// unless told not to, and every query and delay returning at once on a virtual clock (a query
// is 1 ms, a delay its length) that never ends the program. It notes what it was asked.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/hosting/host.h"

class QuietHost : public Host {
 public:
  bool HasPointingDevice() override { return mouse; }
  bool OpenDisplay(std::string& reason) override;
  void CloseDisplay() override { ++closes; }
  void InputQuery(QueryKind kind) override;
  void Delay(int delay_ms) override;
  HostDateTime Now() override { return clock; }
  int64_t SteadyMs() override { return now_ms; }
  void SetTitle(const std::string& title) override { titles.push_back(title); }
  void SetPlayRunning(bool running) override { playRunning.push_back(running); }

  bool mouse = true;                  // whether a pointing device is there
  bool display = true;                // whether the display opens
  HostDateTime clock;                 // the date and time it tells
  std::function<void()> duringDelay;  // input arriving while a delay runs

  int closes = 0;
  int64_t queries = 0;
  int64_t now_ms = 0;
  std::vector<int> delays;          // every delay asked for, in order
  std::vector<std::string> titles;  // every title handed over, in order
  std::vector<bool> playRunning;    // every change of whether PLAY runs, in order
};
