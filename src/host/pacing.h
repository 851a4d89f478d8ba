#pragma once
// When the window host waits and when it presents: pure rules over the times passed in.
#include <chrono>

namespace pacing {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

inline constexpr int DefaultRefreshRate_hz = 60;
// Polling that found nothing new for this long is idle: the host starts to wait. Each second
// the menu polls this long after its clock has ticked, so it is most of the idle cost.
inline constexpr microseconds IdleAfter = microseconds(1000);
// An idle wait ends this long after a new second begins, so the clock panel ticks on time.
inline constexpr microseconds PastTheSecond = milliseconds(1);

// The time between two presents for a display's refresh rate; 0 or less means unknown.
microseconds RefreshInterval(int rate_hz);

// Whole milliseconds for an SDL wait, rounded up so that the wait never ends early.
int WaitMilliseconds(Clock::duration wait);

// How long an idle wait may last, given the wall-clock time since the epoch: until just past
// the start of the next second, the soonest the program has something new to show by itself.
microseconds IdleWaitLength(std::chrono::system_clock::duration sinceEpoch);

// Whether a query should wait for input: only a read can be polling, and only when nothing
// came, nothing is left to show and nothing has happened for a while.
bool ShouldWaitForInput(bool reads, bool delivered, bool screenChanged, Clock::time_point now,
                        Clock::time_point lastActivity);

enum class PresentStep {
  None,     // nothing new to show
  Now,      // show it at once
  WhenDue,  // wait for the next present the refresh rate allows, then show it
};
// What a query does with a changed screen. Showing, hiding or moving the cursor presents when
// a frame is due but never waits for one, so drawing wrapped in such calls runs at full speed;
// a read waits its turn.
PresentStep ChoosePresent(bool reads, bool screenChanged, Clock::time_point now,
                          Clock::time_point nextPresentDue);

// When a delay wakes next: at its end, or earlier when a changed screen falls due.
Clock::time_point DelayWake(Clock::time_point end, bool screenChanged, Clock::time_point nextPresentDue);

}  // namespace pacing
