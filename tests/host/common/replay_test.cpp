/*
 * Feeds short scripts, one command to a line, to ParseReplay and checks either the exact error
 * with its line number or the events that result. Typed texts and shot names are fetched through
 * the replay that owns them, so each event can stay small.
 */
#include "host/common/replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// For type, one space ends the verb and the rest of the line is text: three spaces after it leave
// a text of two. A carriage return before the line feed is dropped, but the spaces before it stay.
TEST(ReplayReader, Table) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;               // empty when the replay parses
    std::vector<std::string> texts;  // the typed texts and shot names, in order
    // Compared only for scripts that parse, as the loop moves on after an expected error.
    size_t events = 0;
  };
  const Case cases[] = {
      {"a byte-order mark is skipped", "\xEF\xBB\xBFmove 1 2\n", "", {}, 1},
      {"only at the start",
       "move 1 2\n\xEF\xBB\xBFmove 1 2\n",
       "line 2: unknown command '\\xEF\\xBB\\xBFmove'",
       {},
       0},
      {"type keeps spaces after it", "type   \n", "", {"  "}, 1},
      {"type keeps trailing spaces and '#'", "type a b  # c  \r\n", "", {"a b  # c  "}, 1},
      {"type keeps leading spaces of its text", "  type  x\n", "", {" x"}, 1},
      {"type with nothing", "type\n", "line 1: expected type TEXT", {}, 0},
      {"type with only its space", "wait 1\ntype \n", "line 2: expected type TEXT", {}, 0},
      {"a verb that starts with type", "typed x\n", "line 1: unknown command 'typed'", {}, 0},
      {"shot names are kept", "shot a.png\nshot b.png\n", "", {"a.png", "b.png"}, 2},
      {"control bytes are shown escaped", "\x1B[2Jmove\n", "line 1: unknown command '\\x1B[2Jmove'", {}, 0},
      {"escaped in arguments too", "rdown \x07\n", "line 1: 'rdown' takes nothing", {}, 0},
      {"a wait too long", "wait 100000001\n", "line 1: expected wait MS", {}, 0},
      {"a negative key", "key -1\n", "line 1: expected key N with N 0-255", {}, 0},
      {"click is three events", "click 639 349\n", "", {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay;
    std::string error;
    EXPECT_EQ(ParseReplay(c.text, replay, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(replay.events.size(), c.events);
    std::vector<std::string> texts;
    for (const ReplayEvent& e : replay.events)
      if (e.kind == ReplayKind::Type || e.kind == ReplayKind::Shot) texts.emplace_back(replay.Text(e));
    EXPECT_EQ(texts, c.texts);
  }
}

// Widening a field breaks this: a 64-bit value alone would fill the 8 bytes and leave no room for
// the kind.
TEST(ReplayReader, AnEventIsAFewBytes) { EXPECT_LE(sizeof(ReplayEvent), 8u); }

}  // namespace
