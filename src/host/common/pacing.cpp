/*
 * Nothing here reads a clock or keeps state, so the caller must count the quiet reads, remember
 * when the quiet began and pass both in each time.
 */
#include "host/common/pacing.h"

#include <algorithm>
#include <cstdint>

namespace pacing {

microseconds RefreshInterval(int rate_hz) {
  if (rate_hz <= 0) rate_hz = DefaultRefreshRate_hz;
  return microseconds(1'000'000 / rate_hz);
}

int WaitMilliseconds(Clock::duration wait) {
  if (wait <= Clock::duration::zero()) return 0;
  const auto wait_ms = std::chrono::ceil<milliseconds>(wait).count();
  // Capping at 1'000'000 ms before the cast keeps a very long wait from overflowing int.
  return static_cast<int>(std::min<int64_t>(wait_ms, 1'000'000));
}

microseconds IdleWaitLength(std::chrono::system_clock::duration sinceEpoch) {
  const auto intoSecond = sinceEpoch - std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  // At 12.3 s since the epoch 700 ms remain, so the wait is 701 ms; exactly on a second it is 1001
  // ms.
  return std::chrono::ceil<microseconds>(std::chrono::seconds(1) - intoSecond) + PastTheSecond;
}

bool ShouldWaitForInput(bool reads, bool delivered, bool screenChanged, int quietReads, Clock::time_point now,
                        Clock::time_point quietSince) {
  return reads && !delivered && !screenChanged && quietReads >= QuietReadsBeforeIdle &&
         now - quietSince > IdleAfter;
}

bool PresentsChange(bool reads, bool screenChanged) { return reads && screenChanged; }

Clock::time_point DelayWake(Clock::time_point end, bool screenChanged, Clock::time_point nextPresentDue) {
  return screenChanged ? std::min(end, nextPresentDue) : end;
}

}  // namespace pacing
