#pragma once
// Replay files: what a player does, one command a line, '#' starts a comment.
//   clock YYYY-MM-DD HH:MM:SS   start of the virtual clock (only before other commands)
//   nomouse                     no mouse driver answers (only before other commands)
//   move X Y | down | up | rdown | rup | click X Y
//   key N | type TEXT | wait MS | shot FILE.png
// 'type' types every character after "type " up to the line end, '#' and spaces included.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hosting/host.h"

// Replay files larger than this are refused before they are read.
inline constexpr size_t MaxReplayBytes = 16u << 20;

enum class ReplayKind : uint8_t { Move, Down, Up, RightDown, RightUp, Key, Type, Wait, Shot };

// One command in eight bytes: a move's position, a key's code, a wait's milliseconds, or where
// a typed text or a shot's file name lies in the replay's text store.
struct ReplayEvent {
  ReplayKind kind = ReplayKind::Move;
  uint16_t x = 0;      // Move: column; Key: code
  uint32_t value = 0;  // Move: row; Wait: milliseconds; Type, Shot: offset in the text store
};

struct Replay {
  HostDateTime clockStart;
  bool noMouse = false;
  std::vector<ReplayEvent> events;
  std::string texts;  // typed texts and shot names, each a 4-byte length and its bytes

  // The typed text or shot name of an event.
  std::string_view Text(const ReplayEvent& event) const;
};

// Parses a whole replay; on failure returns false with a message naming the line.
bool ParseReplay(std::string_view text, Replay& replay, std::string& error);
bool ParseDateTime(std::string_view text, HostDateTime& when);

// Reads a replay file: only a regular file of at most MaxReplayBytes; false with a reason.
bool ReadReplayFile(const std::string& path, std::string& text, std::string& error);

// Bytes as they may be shown on a terminal: printable ASCII kept, every other byte as \xNN.
std::string Printable(std::string_view bytes);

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
