/*
 * Checks by a table of cases that a pointer position is recorded again only when the screen
 * position, or the place the driver holds before the move, differs from the last record.
 */
#include "host/common/input_recording.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordedPointer, APositionIsWrittenOnceUnlessTheProgramMovedThePointer) {
  struct Case {
    const char* name;
    RecordedPointer last;
    int screenX, screenY;
    int driverXBefore, driverYBefore;
    bool written;
  };
  const RecordedPointer at10{10, 20, 10, 20};
  // The driver held a delivered (639, 5) inside a narrower range at (300, 5).
  const RecordedPointer held{639, 5, 300, 5};
  // The first case is zeros throughout, so a default RecordedPointer must not pass for a recorded
  // (0, 0). In the one-axis case only the driver's row differs, 85 against 20, and that alone must
  // force a write.
  const Case cases[] = {
      {"first position of the recording", RecordedPointer{}, 0, 0, 0, 0, true},
      {"the same position again", at10, 10, 20, 10, 20, false},
      {"a new column", at10, 11, 20, 11, 20, true},
      {"a new row", at10, 10, 21, 10, 20, true},
      {"the program put the pointer elsewhere", at10, 10, 20, 105, 85, true},
      {"the program moved it along one axis", at10, 10, 20, 10, 85, true},
      {"held by a range, the same position again", held, 639, 5, 300, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShouldRecordMove(c.last, c.screenX, c.screenY, c.driverXBefore, c.driverYBefore), c.written);
  }
}

}  // namespace
