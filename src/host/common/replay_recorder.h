#pragma once
// Recording what a player does in the window as a replay file.
#include <cstdint>
#include <string>

#include "platform/hosting/host.h"

// The file a recording goes into, one for each system: only a regular file, locked against a
// second recorder for as long as it is open, emptied once the lock is held.
class RecordingFile {
 public:
  RecordingFile() = default;
  ~RecordingFile() { Close(); }
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // Creates or takes over the file; false with a reason.
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return handle_ != Closed; }
  // Writes every byte, or fails with a reason.
  bool WriteAll(const std::string& bytes, std::string& error);
  void Close();

 private:
  static constexpr intptr_t Closed = -1;
  intptr_t handle_ = Closed;  // the descriptor, or the Windows handle
};

// Writes what a player does as a replay, each line as it happens, with the waits between. The
// file is locked for the whole recording, so a second game cannot record into it.
class ReplayRecorder {
 public:
  // Creates or takes over the file and writes its first lines; false with a reason.
  bool Open(const std::string& path, const HostDateTime& start, std::string& error);
  bool IsOpen() const { return file_.IsOpen(); }
  // Each event carries the milliseconds since the recording started. A write that fails is
  // reported on standard error at once, and the recording stops there.
  void Move(int64_t at_ms, int x, int y);
  void Button(int64_t at_ms, bool right, bool down);
  void Key(int64_t at_ms, uint8_t code);
  void Close() { file_.Close(); }

 private:
  bool Write(const std::string& lines);
  void Line(int64_t at_ms, const std::string& text);
  RecordingFile file_;
  std::string path_;
  int64_t last_ms_ = 0;
};
