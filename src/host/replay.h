#pragma once
// Replay files: what a player does, one command a line, '#' starts a comment.
//   clock YYYY-MM-DD HH:MM:SS   start of the virtual clock (only before other commands)
//   nomouse                     no mouse driver answers (only before other commands)
//   move X Y | down | up | rdown | rup | click X Y
//   key N | type TEXT | wait MS | shot FILE.png
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host.h"

enum class ReplayKind { Move, Down, Up, RightDown, RightUp, Key, Shot };

struct ReplayCommand {
  ReplayKind kind = ReplayKind::Move;
  int64_t time_ms = 0;  // sum of the waits before the command
  int x = 0;
  int y = 0;
  int code = 0;
  std::string file;
  int line = 0;
};

struct Replay {
  HostDateTime clockStart;
  bool noMouse = false;
  std::vector<ReplayCommand> commands;
};

// Parses a whole replay; on failure returns false with a message naming the line.
bool ParseReplay(const std::string& text, Replay& replay, std::string& error);
bool ParseDateTime(const std::string& text, HostDateTime& when);

// Writes what a player does as a replay, with the waits between the commands.
class ReplayRecorder {
 public:
  bool Open(const std::string& path, const HostDateTime& start);
  bool IsOpen() const { return out_.is_open(); }
  // Each event carries the milliseconds since the recording started.
  void Move(int64_t at_ms, int x, int y);
  void Button(int64_t at_ms, bool right, bool down);
  void Key(int64_t at_ms, uint8_t code);
  void Close();

 private:
  void Line(int64_t at_ms, const std::string& text);
  std::ofstream out_;
  int64_t last_ms_ = 0;
};
