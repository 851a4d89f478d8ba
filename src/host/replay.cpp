/*
 * Turns replay text into timed commands, and writes a player's input as text of the same form.
 * ParseReplay goes line by line, drops comments and blank lines, and stamps each command with the
 * total of the waits before it; a wait adds no command of its own. ReplayRecorder works the other
 * way: Open writes the clock line, then Move, Button and Key go through Line, which puts a wait in
 * front when time has passed.
 */
#include "host/replay.h"

#include <cstdio>
#include <sstream>

namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// A whole decimal number within [lo, hi], nothing else on the token.
bool ParseNumber(const std::string& token, long lo, long hi, long& value) {
  if (token.empty() || token.size() > 12) return false;
  size_t i = token[0] == '-' ? 1 : 0;
  if (i == token.size()) return false;
  for (size_t k = i; k < token.size(); ++k)
    if (token[k] < '0' || token[k] > '9') return false;
  // value is set before the range test, so a false result can still change it.
  value = std::stol(token);
  return value >= lo && value <= hi;
}

// m must already be 1-12, since it indexes the table. 2000 and 2024 have a 29 February, 2023 does
// not.
bool DaysInMonthOk(int y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d >= 1 && d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace

bool ParseDateTime(const std::string& text, HostDateTime& when) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  // tail catches whatever follows the seconds: a full match counts 6, and one more character, even
  // a space, makes it 7 and is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return false;
  if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || !DaysInMonthOk(y, mo, d)) return false;
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
  when = HostDateTime{y, mo, d, h, mi, s, 0};
  return true;
}

bool ParseReplay(const std::string& text, Replay& replay, std::string& error) {
  replay = Replay{};
  std::istringstream in(text);
  std::string raw;
  int lineNumber = 0;
  int64_t time_ms = 0;
  bool started = false;
  // Returns false so that a caller can report and leave in one statement. Commands parsed before
  // the bad line stay in replay.
  const auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNumber) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNumber;
    // 'type' keeps the rest of its line as it stands, '#' included.
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trim(line);
    if (trimmed.rfind("type ", 0) != 0 && trimmed != "type") {
      const size_t hash = line.find('#');
      if (hash != std::string::npos) line = line.substr(0, hash);
    }
    line = Trim(line);
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    ReplayCommand c;
    c.line = lineNumber;
    c.time_ms = time_ms;
    long a = 0, b = 0;
    if (verb == "clock") {
      if (started) return fail("'clock' must come before every other command");
      // The trimmed line begins with the five letters of the verb, so the rest is the date; sscanf
      // skips the space in front of it.
      if (!ParseDateTime(line.substr(5), replay.clockStart))
        return fail("expected clock YYYY-MM-DD HH:MM:SS");
      continue;
    }
    if (verb == "nomouse") {
      if (started) return fail("'nomouse' must come before every other command");
      if (!args.empty()) return fail("'nomouse' takes nothing");
      replay.noMouse = true;
      continue;
    }
    // Reached by every verb but the two settings, so even a wait rules out a later clock or
    // nomouse.
    started = true;
    if (verb == "move" || verb == "click") {
      if (args.size() != 2 || !ParseNumber(args[0], 0, 639, a) || !ParseNumber(args[1], 0, 349, b))
        return fail("expected " + verb + " X Y with X 0-639 and Y 0-349");
      c.kind = ReplayKind::Move;
      c.x = static_cast<int>(a);
      c.y = static_cast<int>(b);
      replay.commands.push_back(c);
      // A click becomes Move, Down and Up, all with the same time and position.
      if (verb == "click") {
        c.kind = ReplayKind::Down;
        replay.commands.push_back(c);
        c.kind = ReplayKind::Up;
        replay.commands.push_back(c);
      }
    } else if (verb == "down" || verb == "up" || verb == "rdown" || verb == "rup") {
      if (!args.empty()) return fail("'" + verb + "' takes nothing");
      c.kind = verb == "down"    ? ReplayKind::Down
               : verb == "up"    ? ReplayKind::Up
               : verb == "rdown" ? ReplayKind::RightDown
                                 : ReplayKind::RightUp;
      replay.commands.push_back(c);
    } else if (verb == "key") {
      if (args.size() != 1 || !ParseNumber(args[0], 0, 255, a)) return fail("expected key N with N 0-255");
      c.kind = ReplayKind::Key;
      c.code = static_cast<int>(a);
      replay.commands.push_back(c);
    } else if (verb == "type") {
      const size_t at = line.find("type") + 4;
      // Skips just the one character after the verb, so a second space is typed: two spaces and an
      // a give codes 32 and 97.
      const std::string typed = at < line.size() ? line.substr(at + 1) : "";
      if (typed.empty()) return fail("expected type TEXT");
      for (char ch : typed) {
        c.kind = ReplayKind::Key;
        // The cast keeps bytes from 128 up positive where char is signed.
        c.code = static_cast<uint8_t>(ch);
        replay.commands.push_back(c);
      }
    } else if (verb == "wait") {
      if (args.size() != 1 || !ParseNumber(args[0], 0, 100000000, a)) return fail("expected wait MS");
      // Later commands take the new total: wait 100, key 13, wait 50, key 27 puts the keys at 100
      // and 150 ms.
      time_ms += a;
    } else if (verb == "shot") {
      if (args.size() != 1) return fail("expected shot FILE.png");
      c.kind = ReplayKind::Shot;
      c.file = args[0];
      replay.commands.push_back(c);
    } else {
      return fail("unknown command '" + verb + "'");
    }
  }
  return true;
}

bool ReplayRecorder::Open(const std::string& path, const HostDateTime& start) {
  out_.open(path, std::ios::out | std::ios::trunc);
  if (!out_) return false;
  char stamp[64];
  // The clock line has no place for hundredths, and ParseDateTime sets them to 0 when reading it
  // back.
  std::snprintf(stamp, sizeof stamp, "clock %04d-%02d-%02d %02d:%02d:%02d", start.year, start.month,
                start.day, start.hour, start.minute, start.second);
  out_ << "# recorded in the window\n" << stamp << "\n";
  last_ms_ = 0;
  return true;
}

// Events at 100, 100 and 250 ms get a wait of 100, no wait, and a wait of 150. A time earlier than
// the last adds no wait and leaves last_ms_ alone.
void ReplayRecorder::Line(int64_t at_ms, const std::string& text) {
  if (!out_.is_open()) return;
  if (at_ms > last_ms_) {
    out_ << "wait " << (at_ms - last_ms_) << "\n";
    last_ms_ = at_ms;
  }
  out_ << text << "\n";
}

void ReplayRecorder::Move(int64_t at_ms, int x, int y) {
  Line(at_ms, "move " + std::to_string(x) + " " + std::to_string(y));
}

void ReplayRecorder::Button(int64_t at_ms, bool right, bool down) {
  Line(at_ms, right ? (down ? "rdown" : "rup") : (down ? "down" : "up"));
}

void ReplayRecorder::Key(int64_t at_ms, uint8_t code) { Line(at_ms, "key " + std::to_string(code)); }

void ReplayRecorder::Close() {
  if (out_.is_open()) out_.close();
}
