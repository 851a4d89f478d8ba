#pragma once
// Recording what a player does in the window as a replay file.
#include <cstdint>
#include <string>

#include "platform/hosting/host.h"

// Writes what a player does as a replay, each line as it happens, with the waits between. The
// file is locked for the whole recording, so a second game cannot record into it.
class ReplayRecorder {
 public:
  ReplayRecorder() = default;
  ~ReplayRecorder() { Close(); }
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  // Creates or takes over the file and writes its first lines; false with a reason.
  bool Open(const std::string& path, const HostDateTime& start, std::string& error);
  bool IsOpen() const { return fd_ >= 0; }
  // Each event carries the milliseconds since the recording started. A write that fails is
  // reported on standard error at once, and the recording stops there.
  void Move(int64_t at_ms, int x, int y);
  void Button(int64_t at_ms, bool right, bool down);
  void Key(int64_t at_ms, uint8_t code);
  void Close();

 private:
  bool Write(const std::string& lines);
  void Line(int64_t at_ms, const std::string& text);
  int fd_ = -1;
  std::string path_;
  int64_t last_ms_ = 0;
};
