/*
 * Checks that recorded input survives the trip through a file: events go into a ReplayRecorder,
 * ParseReplay reads the written text, and the resulting commands must equal the events in kind,
 * order, time and numbers. The starting clock makes the same trip.
 */
#include "host/replay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One event as the headless host applies it: what, when, and its numbers.
struct Event {
  ReplayKind kind;
  int64_t time_ms;
  int x = 0;
  int y = 0;
  int code = 0;
  bool operator==(const Event&) const = default;
};

// Lets GoogleTest print events readably when the two lists differ.
std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << "{kind " << static_cast<int>(e.kind) << " at " << e.time_ms << " ms, " << e.x << "," << e.y
             << " code " << e.code << "}";
}

TEST(ReplayRecorder, WhatIsRecordedReplaysAsTheSameEvents) {
  // Includes events that share a millisecond, whose order must survive, neighbours 1 ms apart, the
  // smallest and largest key codes a byte can hold, and the last pixel of a 640 x 350 screen.
  const std::vector<Event> played = {
      {ReplayKind::Move, 0, 105, 85},
      {ReplayKind::Move, 40, 50, 100},
      {ReplayKind::Down, 40},
      {ReplayKind::Up, 95},
      {ReplayKind::RightDown, 1200},
      {ReplayKind::RightUp, 1201},
      {ReplayKind::Key, 1500, 0, 0, 0},
      {ReplayKind::Key, 1500, 0, 0, 75},
      {ReplayKind::Key, 2750, 0, 0, 255},
      {ReplayKind::Move, 2750, 639, 349},
  };
  const fs::path file =
      fs::temp_directory_path() / ("tesselimbra-record-" + std::to_string(::getpid()) + ".rep");
  ReplayRecorder recorder;
  ASSERT_TRUE(recorder.Open(file.string(), HostDateTime{2027, 2, 28, 23, 59, 58, 0}));
  for (const Event& e : played) {
    switch (e.kind) {
      case ReplayKind::Move: recorder.Move(e.time_ms, e.x, e.y); break;
      // The first flag picks the right button, the second says pressed or released.
      case ReplayKind::Down: recorder.Button(e.time_ms, false, true); break;
      case ReplayKind::Up: recorder.Button(e.time_ms, false, false); break;
      case ReplayKind::RightDown: recorder.Button(e.time_ms, true, true); break;
      case ReplayKind::RightUp: recorder.Button(e.time_ms, true, false); break;
      case ReplayKind::Key: recorder.Key(e.time_ms, static_cast<uint8_t>(e.code)); break;
      default: FAIL() << "the window records no such event";
    }
  }
  // Closing comes before reading, so that no buffered text is missing from the file.
  recorder.Close();

  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  // Removed before the checks, so a failing one leaves no file behind.
  fs::remove(file);
  Replay replay;
  std::string error;
  ASSERT_TRUE(ParseReplay(text.str(), replay, error)) << error << "\n" << text.str();
  EXPECT_EQ(replay.clockStart.year, 2027);
  EXPECT_EQ(replay.clockStart.month, 2);
  EXPECT_EQ(replay.clockStart.day, 28);
  EXPECT_EQ(replay.clockStart.hour, 23);
  EXPECT_EQ(replay.clockStart.minute, 59);
  EXPECT_EQ(replay.clockStart.second, 58);
  std::vector<Event> replayed;
  for (const ReplayCommand& c : replay.commands) replayed.push_back({c.kind, c.time_ms, c.x, c.y, c.code});
  EXPECT_EQ(replayed, played) << text.str();
}

}  // namespace
