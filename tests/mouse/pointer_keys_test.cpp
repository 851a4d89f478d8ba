// The keys that move the pointer among the places that answer a click, and the keys that click.
#include "mouse/pointer_keys.h"

#include <gtest/gtest.h>

#include "platform/keyboard.h"

namespace {

// A key is given as a character code and a scan code, with 0 in the one that does not apply. The
// last case puts the number of ScanDown in the character's place: a lookup that mixed up the two
// would answer Next.
TEST(PointerKeys, EachKeyMeansWhatItDoes) {
  const struct {
    const char* name;
    uint8_t code, scan;
    PointerKey key;
  } cases[] = {
      {"Tab", 9, 0, PointerKey::Next},
      {"Down", 0, ScanDown, PointerKey::Next},
      {"Up", 0, ScanUp, PointerKey::Previous},
      {"Enter", 13, 0, PointerKey::Click},
      {"Space", ' ', 0, PointerKey::Click},
      {"F1", 0, ScanF1, PointerKey::Help},
      {"Left", 0, ScanLeft, PointerKey::None},
      {"a letter", 'a', 0, PointerKey::None},
      {"Escape", 27, 0, PointerKey::None},
      {"a scan code's number as a character", ScanDown, 0, PointerKey::None},
  };
  for (const auto& c : cases) EXPECT_EQ(PointerKeyOf(c.code, c.scan), c.key) << c.name;
}

// NextStop gives an index into the list, found from the stop whose area holds the pointer. Areas
// include their edges, so (20, 10) is still in stop 0. At (15, 40) stops 1 and 2 both match; stop
// 2 is taken, and Next wraps to 0, where stop 1 would have led to 2.
TEST(PointerKeys, TheNextStopFollowsTheListRoundItsEnds) {
  // Three stops one under the other; the second's area overlaps the third's by one row.
  const PointerStop stops[] = {{10, 10, 20, 20, 15, 15}, {10, 30, 20, 40, 15, 35}, {10, 40, 20, 50, 15, 45}};
  const struct {
    const char* name;
    int16_t x, y;
    PointerKey key;
    int next;
  } cases[] = {
      {"from the first, on", 15, 15, PointerKey::Next, 1},
      {"from the first, back round to the last", 15, 15, PointerKey::Previous, 2},
      {"from the last, on round to the first", 15, 45, PointerKey::Next, 0},
      {"from the middle, back", 15, 35, PointerKey::Previous, 0},
      {"the area's corner counts", 20, 10, PointerKey::Next, 1},
      {"one pixel beside the area does not", 21, 15, PointerKey::Next, 0},
      {"a shared row belongs to the later stop", 15, 40, PointerKey::Next, 0},
      {"from outside every area, on to the first", 300, 300, PointerKey::Next, 0},
      {"from outside every area, back to the last", 15, 25, PointerKey::Previous, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(NextStop(stops, c.x, c.y, c.key), c.next) << c.name;
  // An empty list has no index to give, so a caller must check for -1 before using the result.
  EXPECT_EQ(NextStop({}, 15, 15, PointerKey::Next), -1);
}

}  // namespace
