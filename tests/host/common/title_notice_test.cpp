// The title's notice lasts its time, ends once, and shortens the waits that would outlast it.
#include "host/common/title_notice.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

TEST(TitleNotice, EndsOnceAtItsTimeAndNoWaitOutlastsIt) {
  // Every time is passed in as an offset from this fixed point, so the test never sleeps or reads
  // a clock.
  const pacing::Clock::time_point start{};
  TitleNotice notice;
  EXPECT_EQ(notice.Shorten(1000, start), 1000) << "no notice shown: the wait stays";
  notice.Start(start, milliseconds(2000));
  EXPECT_TRUE(notice.Shown());
  const struct Case {
    const char* name;
    // The result is the smaller of the wait and the time left: at 1500 of 2000 ms, 500 remain, so
    // a wait of 1000 becomes 500.
    int at_ms, wait_ms, shortened_ms;
  } cases[] = {
      {"a wait that ends before the notice", 0, 1000, 1000},
      {"a wait past the notice's end", 1500, 1000, 500},
      {"the notice ends within the millisecond", 1999, 1000, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(notice.Shorten(c.wait_ms, start + milliseconds(c.at_ms)), c.shortened_ms) << c.name;
  EXPECT_FALSE(notice.Ends(start + milliseconds(1999)));
  // The end time itself counts as over. This call also clears the notice, so the order matters:
  // the checks below rely on it.
  EXPECT_TRUE(notice.Ends(start + milliseconds(2000)));
  EXPECT_FALSE(notice.Ends(start + milliseconds(2001))) << "the notice ends once";
  EXPECT_FALSE(notice.Shown());
  EXPECT_EQ(notice.Shorten(1000, start + milliseconds(2001)), 1000);
}

}  // namespace
