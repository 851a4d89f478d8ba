/*
 * Checks the timing decisions of the host loop: how long to wait, when a read may wait for input,
 * and when a changed screen is shown. The tests hand in fixed durations and instants, so nothing
 * here sleeps or depends on the machine's speed.
 */
#include "host/common/pacing.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using pacing::Clock;

// Rounding down would turn a wait of 1 us into 0 ms and end it before its time. The cap holds 5000
// s, which is 5,000,000 ms, to 1,000,000.
TEST(Pacing, WaitMillisecondsRoundUp) {
  struct Case {
    const char* name;
    Clock::duration wait;
    int expected_ms;
  };
  const Case cases[] = {
      {"past due", -5ms, 0},
      {"due now", 0ms, 0},
      {"a microsecond is a whole millisecond", 1us, 1},
      {"exact milliseconds", 16ms, 16},
      {"a fraction over rounds up", 16ms + 1us, 17},
      {"very long waits are capped", 5000s, 1'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pacing::WaitMilliseconds(c.wait), c.expected_ms);
  }
}

// The interval is cut to whole microseconds: 1,000,000 / 60 = 16666.67 and 1,000,000 / 144 =
// 6944.4.
TEST(Pacing, RefreshInterval) {
  EXPECT_EQ(pacing::RefreshInterval(60), 16666us);
  EXPECT_EQ(pacing::RefreshInterval(144), 6944us);
  EXPECT_EQ(pacing::RefreshInterval(0), 16666us) << "an unknown rate counts as 60 Hz";
  EXPECT_EQ(pacing::RefreshInterval(-1), 16666us);
}

// The wait is the distance to the next whole second plus 1 ms, rounded up to a microsecond. With
// 500 ns left that is 1000.5 us, so 1001. Before the epoch the next second is still the later one:
// from -4.75 s it is 750 ms to -4 s, so 751 ms.
TEST(Pacing, IdleWaitEndsJustPastTheNextSecond) {
  struct Case {
    const char* name;
    std::chrono::system_clock::duration sinceEpoch;
    std::chrono::microseconds wait;
  };
  constexpr auto second = std::chrono::seconds(1'700'000'000);
  const Case cases[] = {
      {"start of a second: the whole second and 1 ms", second, 1001ms},
      {"late in a second: until 1 ms past the next", second + 990ms, 11ms},
      {"a fraction of a millisecond before the next", second + 999'500us, 1500us},
      {"a part of a microsecond is a whole one", second + std::chrono::nanoseconds(999'999'500), 1001us},
      {"before the epoch's seconds start", std::chrono::seconds(-5) + 250ms, 751ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pacing::IdleWaitLength(c.sinceEpoch), c.wait);
  }
}

// All conditions must hold together: the call is a read, it delivered nothing, the screen is
// unchanged, at least four quiet reads came before, and more than 500 us have passed since the
// last news. Exactly 500 us is not enough.
TEST(Pacing, OnlyAReadAfterQuietReadsWaits) {
  struct Case {
    const char* name;
    bool reads;
    bool delivered;
    bool screenChanged;
    // Counts the quiet reads before this one, so 4 makes this the fifth.
    int quietReads;
    Clock::duration sinceNews;
    bool waits;
  };
  const Case cases[] = {
      {"a read polling for long enough waits", true, false, false, 50, 501us, true},
      {"the fifth quiet read in a row may wait", true, false, false, 4, 501us, true},
      {"a read right after news does not", true, false, false, 50, 500us, false},
      {"the first reads after news never wait, however late", true, false, false, 0, 1s, false},
      {"nor does the fourth", true, false, false, 3, 1s, false},
      {"a control call never waits", false, false, false, 5, 1s, false},
      {"input just came", true, true, false, 5, 1s, false},
      {"a changed screen is shown first", true, false, true, 5, 1s, false},
  };
  const Clock::time_point start{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pacing::ShouldWaitForInput(c.reads, c.delivered, c.screenChanged, c.quietReads,
                                         start + c.sinceNews, start),
              c.waits);
  }
}

TEST(Pacing, OnlyAReadPresentsAChange) {
  EXPECT_TRUE(pacing::PresentsChange(true, true)) << "a read shows what changed";
  EXPECT_FALSE(pacing::PresentsChange(true, false)) << "nothing to show";
  EXPECT_FALSE(pacing::PresentsChange(false, true)) << "a hide, show or move of the cursor shows nothing";
  EXPECT_FALSE(pacing::PresentsChange(false, false));
}

// The wake time is the earlier of the delay's end and the frame's due time, and the due time
// counts only when the screen has changed.
TEST(Pacing, DelayWakesForADueFrame) {
  const Clock::time_point end = Clock::time_point{} + 100ms;
  EXPECT_EQ(pacing::DelayWake(end, false, end - 90ms), end) << "nothing to show: sleep to the end";
  EXPECT_EQ(pacing::DelayWake(end, true, end - 90ms), end - 90ms) << "a changed screen falls due first";
  EXPECT_EQ(pacing::DelayWake(end, true, end + 5ms), end) << "the frame falls due after the end";
}

}  // namespace
