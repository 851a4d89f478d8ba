/*
 * Writes player input as replay commands, turning the time between events into wait lines. Open
 * comes first: it writes the clock line and sets the zero from which the first wait is measured.
 * Move, Button and Key then go through Line to Write, and while no file is open their events are
 * dropped silently.
 */
#include "host/common/replay_recorder.h"

#include <algorithm>
#include <cstdio>

#include "host/common/printable.h"
#include "host/common/replay.h"
#include "platform/hosting/host.h"
#include "platform/hosting/standard_streams.h"

bool ReplayRecorder::Open(const std::string& path, const HostDateTime& start, std::string& error) {
  Close();
  if (!file_.Open(path, error)) return false;
  path_ = path;
  last_ms_ = 0;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "clock %04d-%02d-%02d %02d:%02d:%02d", start.year, start.month,
                start.day, start.hour, start.minute, start.second);
  if (!file_.WriteAll(std::string("# recorded in the window\n") + stamp + "\n", error)) {
    Close();
    return false;
  }
  return true;
}

bool ReplayRecorder::Write(const std::string& lines) {
  std::string error;
  if (file_.WriteAll(lines, error)) return true;
  StandardError() << "tesselimbra: writing the recording " << Printable(path_) << " failed: " << error
                  << "; the recording stops here\n"
                  << std::flush;
  // Makes IsOpen false, so later events return early in Line and the failure is reported once.
  Close();
  return false;
}

void ReplayRecorder::Line(int64_t at_ms, const std::string& text) {
  if (!IsOpen()) return;
  // The wait and its event go out in one write, so a line is never left half written.
  std::string lines;
  // A replay's wait is at most 100000000 ms; a longer pause takes several.
  for (int64_t gap = at_ms - last_ms_; gap > 0; gap -= MaxReplayWait_ms)
    lines += "wait " + std::to_string(std::min(gap, MaxReplayWait_ms)) + "\n";
  // An event at 90 after one at 100 adds no wait and leaves last_ms_ at 100, so the next at 130
  // waits 30.
  last_ms_ = std::max(last_ms_, at_ms);
  lines += text;
  lines += '\n';
  Write(lines);
}

void ReplayRecorder::Move(int64_t at_ms, int x, int y) {
  Line(at_ms, "move " + std::to_string(x) + " " + std::to_string(y));
}

void ReplayRecorder::Button(int64_t at_ms, bool right, bool down) {
  Line(at_ms, right ? (down ? "rdown" : "rup") : (down ? "down" : "up"));
}

void ReplayRecorder::Key(int64_t at_ms, uint8_t code) { Line(at_ms, "key " + std::to_string(code)); }
