#include "host/common/replay_recorder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/common/replay.h"
#include "platform/dos.h"
#include "platform/hosting/host.h"
#include "platform/hosting/standard_streams.h"
#include "support/host_files.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// One event as the headless host applies it: what, when, and its numbers.
struct Event {
  ReplayKind kind;
  int64_t time_ms;
  int x = 0;
  int y = 0;
  int code = 0;
  // Lets whole vectors be compared, so a missing, extra or reordered event fails as well as a
  // wrong number.
  bool operator==(const Event&) const = default;
};

// GoogleTest finds this operator through Event's namespace and prints a mismatch field by field
// instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << "{kind " << static_cast<int>(e.kind) << " at " << e.time_ms << " ms, " << e.x << "," << e.y
             << " code " << e.code << "}";
}

// The recorder is given times counted from the start, while a replay holds the waits between
// events, so the test adds the waits up again before comparing. Events that share a time, such as
// the move and the press at 40 ms, must come back with no wait between them.
TEST(ReplayRecorder, WhatIsRecordedReplaysAsTheSameEvents) {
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
      // More than a replay's longest wait later.
      {ReplayKind::Key, 2750 + 250'000'000, 0, 0, 13},
  };
  const ScratchDirectory folder(ScratchDirectory::Aside);
  const fs::path file = folder.Path() / "record.rep";
  ReplayRecorder recorder;
  std::string error;
  // The month, day, hour, minute and second all differ, so two swapped fields cannot pass
  // unnoticed.
  ASSERT_TRUE(recorder.Open(file.string(), HostDateTime{2027, 2, 28, 23, 59, 58, 0}, error)) << error;
  for (const Event& e : played) {
    switch (e.kind) {
      case ReplayKind::Move: recorder.Move(e.time_ms, e.x, e.y); break;
      case ReplayKind::Down: recorder.Button(e.time_ms, false, true); break;
      case ReplayKind::Up: recorder.Button(e.time_ms, false, false); break;
      case ReplayKind::RightDown: recorder.Button(e.time_ms, true, true); break;
      case ReplayKind::RightUp: recorder.Button(e.time_ms, true, false); break;
      case ReplayKind::Key: recorder.Key(e.time_ms, static_cast<uint8_t>(e.code)); break;
      default: FAIL() << "the window records no such event";
    }
  }
  recorder.Close();

  const std::string text = ReadHostFile(file);
  Replay replay;
  ASSERT_TRUE(ParseReplay(text, replay, error)) << error << "\n" << text;
  EXPECT_EQ(replay.clockStart.year, 2027);
  EXPECT_EQ(replay.clockStart.month, 2);
  EXPECT_EQ(replay.clockStart.day, 28);
  EXPECT_EQ(replay.clockStart.hour, 23);
  EXPECT_EQ(replay.clockStart.minute, 59);
  EXPECT_EQ(replay.clockStart.second, 58);
  std::vector<Event> replayed;
  int64_t time_ms = 0;
  for (const ReplayEvent& e : replay.events) {
    switch (e.kind) {
      // One gap may arrive as several waits. The reader refuses a wait of 100,000,001 ms, so the
      // last gap of 250,000,000 ms takes at least three.
      case ReplayKind::Wait: time_ms += e.value; break;
      // A move keeps its row in value and a key keeps its code in x, so both are moved to Event's
      // own fields here.
      case ReplayKind::Move: replayed.push_back({e.kind, time_ms, e.x, static_cast<int>(e.value)}); break;
      case ReplayKind::Key: replayed.push_back({e.kind, time_ms, 0, 0, e.x}); break;
      default: replayed.push_back({e.kind, time_ms}); break;
    }
  }
  EXPECT_EQ(replayed, played) << text;
}

// A write that fails mid-recording is reported when it happens, and the recording stops.
TEST(ReplayRecorder, AFailedWriteIsReportedAtOnce) {
  ScratchDirectory scratch;
  const std::string path = "rec.rep";
  ReplayRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open(path, HostDateTime{}, error)) << error;
  std::ostringstream out, err;
  // Key hands no result to the caller here; the failure shows on the error stream, which is caught
  // in err.
  SetStandardStreams(&out, &err);
  recorder.Move(10, 1, 2);
  EXPECT_EQ(err.str(), "");
  // The file may grow no further, so the next line cannot be written.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit full = saved;
  // The limit is the file's present size, so the next byte added to it fails. Only the soft limit
  // changes: an unprivileged process could not raise a lowered hard limit again.
  full.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(path));
  // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored the write fails with EFBIG instead, the "File too large" of the message.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  recorder.Key(20, 13);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Restored after the limit, so the signal stays ignored for as long as the limit could raise it.
  std::signal(SIGXFSZ, previous);
  SetStandardStreams(nullptr, nullptr);
  EXPECT_EQ(err.str(), "tesselimbra: writing the recording " + path +
                           " failed: File too large; the recording stops here\n");
  EXPECT_FALSE(recorder.IsOpen());
}

// Opening a FIFO for writing normally blocks until a reader comes, so a plain open would hang this
// test on its first path.
TEST(ReplayRecorder, OnlyARegularFileIsRecordedIntoAndAFifoWithoutReaderDoesNotWait) {
  ScratchDirectory scratch;
  ASSERT_EQ(::mkfifo("fifo.rep", 0644), 0);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The pipe has its read end open and /dev/null takes any write, so opening these two would
  // succeed; they have to be refused for their file type.
  for (const std::string& path :
       {std::string("fifo.rep"), "/proc/self/fd/" + std::to_string(ends[1]), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    ReplayRecorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.Open(path, HostDateTime{}, error));
    EXPECT_EQ(error, "not a regular file");
  }
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
