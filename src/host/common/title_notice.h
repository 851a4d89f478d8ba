#pragma once
// A notice the window's title shows in place of the program's own title for a while (a screenshot
// saved, the photos handed over), whatever window system shows the title.
#include <algorithm>
#include <chrono>

#include "host/common/pacing.h"

class TitleNotice {
 public:
  // The notice shows from now on, for length.
  void Start(pacing::Clock::time_point now, std::chrono::milliseconds length) {
    shown_ = true;
    end_ = now + length;
  }
  bool Shown() const { return shown_; }
  // True once, when the notice's time is over: the program's own title comes back then.
  bool Ends(pacing::Clock::time_point now) {
    if (!shown_ || now < end_) return false;
    shown_ = false;
    return true;
  }
  // A wait shortened so that the notice ends on time (never to nothing).
  int Shorten(int wait_ms, pacing::Clock::time_point now) const {
    if (!shown_) return wait_ms;
    return std::min(wait_ms, std::max(1, pacing::WaitMilliseconds(end_ - now)));
  }

 private:
  bool shown_ = false;
  pacing::Clock::time_point end_{};
};
