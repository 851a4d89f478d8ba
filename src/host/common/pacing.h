#pragma once
// When the window host waits and when it presents: pure rules over the times passed in.
#include <chrono>

namespace pacing {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

inline constexpr int DefaultRefreshRate_hz = 60;
// Reads that found nothing new, more of them in a row than any routine of the game makes before
// it draws again (at most three) and for this long since the last present or input, are idle
// polling: the host starts to wait. Each second the menu polls this long after its clock has
// ticked, so it is most of the idle cost.
inline constexpr int QuietReadsBeforeIdle = 4;
inline constexpr microseconds IdleAfter = microseconds(500);
// An idle wait ends this long after a new second begins, so the clock panel ticks on time.
inline constexpr microseconds PastTheSecond = milliseconds(1);

// The time between two presents for a display's refresh rate; 0 or less means unknown.
microseconds RefreshInterval(int rate_hz);

// Whole milliseconds for an SDL wait, rounded up so that the wait never ends early.
int WaitMilliseconds(Clock::duration wait);

// How long an idle wait may last, given the wall-clock time since the epoch: until just past
// the start of the next second, the soonest the program has something new to show by itself.
microseconds IdleWaitLength(std::chrono::system_clock::duration sinceEpoch);

// Whether a read should wait for input: only when nothing came and nothing is left to show, and
// only once the game has gone on reading with nothing new, so that the few reads a routine makes
// before it draws again never wait. quietReads counts the reads before this one that found
// nothing since quietSince, the last present or input.
bool ShouldWaitForInput(bool reads, bool delivered, bool screenChanged, int quietReads, Clock::time_point now,
                        Clock::time_point quietSince);

// Whether a query shows a changed screen: only a read does, at the next frame the refresh rate
// allows, and only then lets the game go on, so a loop that draws as it polls moves one step a
// frame. Showing, hiding or moving the cursor never presents: drawing between them runs at full
// speed and reaches the screen whole, with the cursor over it, at the read that follows.
bool PresentsChange(bool reads, bool screenChanged);

// When a delay wakes next: at its end, or earlier when a changed screen falls due.
Clock::time_point DelayWake(Clock::time_point end, bool screenChanged, Clock::time_point nextPresentDue);

}  // namespace pacing
