#pragma once
// Replay files: what a player does, one command a line, '#' starts a comment.
//   clock YYYY-MM-DD HH:MM:SS   start of the virtual clock (only before other commands)
//   nomouse                     no mouse driver answers (only before other commands)
//   move X Y | down | up | rdown | rup | click X Y
//   key N | type TEXT | wait MS | shot FILE.png
// 'type' types every character after "type " up to the line end, '#' and spaces included.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hosting/host.h"

// The longest wait one command may ask for; a longer pause takes several.
inline constexpr int64_t MaxReplayWait_ms = 100000000;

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
