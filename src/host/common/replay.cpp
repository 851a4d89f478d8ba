/*
 * Turns replay text into a flat list of small events plus one string holding their variable-length
 * texts. ParseReplay goes line by line, takes out 'type' before comments are stripped, splits the
 * other lines into words and checks each argument's range before it appends events. StoreText
 * hands back the offset that the event keeps and Replay::Text later follows. The result is built
 * in a local Replay and moved out only on success, so a failed parse leaves the caller's object
 * untouched.
 */
#include "host/common/replay.h"

#include <cstdio>
#include <cstring>

#include "host/common/printable.h"
#include "platform/hosting/host.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < s.size()) {
    while (at < s.size() && IsBlank(s[at])) ++at;
    const size_t start = at;
    while (at < s.size() && !IsBlank(s[at])) ++at;
    if (at > start) words.push_back(s.substr(start, at - start));
  }
  return words;
}

// A whole decimal number within [lo, hi], nothing else on the token.
bool ParseNumber(std::string_view token, long lo, long hi, long& value) {
  // At most twelve digits keep the sum below 10^12, so it cannot overflow a 64-bit long.
  if (token.empty() || token.size() > 12) return false;
  value = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= lo && value <= hi;
}

// The month must already be 1-12 because it indexes the table; ParseDateTime tests that earlier in
// the same condition.
bool DaysInMonthOk(int y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d >= 1 && d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Appends a text to the store as a 4-byte length and its bytes; returns its offset.
uint32_t StoreText(std::string& texts, std::string_view text) {
  // Storing "hi" first takes bytes 0-5, four for the length and two for the text, so the next text
  // gets offset 6.
  const auto offset = static_cast<uint32_t>(texts.size());
  const auto length = static_cast<uint32_t>(text.size());
  char bytes[4];
  std::memcpy(bytes, &length, sizeof length);
  texts.append(bytes, sizeof bytes);
  texts.append(text);
  return offset;
}

}  // namespace

// Valid only for Type and Shot events of this same replay, since other kinds keep a row,
// milliseconds or nothing in value. The view points into texts and must not outlive that string or
// a change to it.
std::string_view Replay::Text(const ReplayEvent& event) const {
  uint32_t length = 0;
  std::memcpy(&length, texts.data() + event.value, sizeof length);
  return std::string_view(texts).substr(event.value + sizeof length, length);
}

bool ParseDateTime(std::string_view text, HostDateTime& when) {
  const std::string copy(Trim(text));
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  // The final %c catches trailing characters: a plain date and time fills six fields, while one
  // ending in "00x" fills seven and is refused.
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return false;
  if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || !DaysInMonthOk(y, mo, d)) return false;
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
  when = HostDateTime{y, mo, d, h, mi, s, 0};
  return true;
}

bool ParseReplay(std::string_view text, Replay& parsed, std::string& error) {
  Replay replay;
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) text.remove_prefix(ByteOrderMark.size());
  int lineNumber = 0;
  bool started = false;
  const auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNumber) + ": " + why;
    return false;
  };
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline end is npos: the line takes all that is left and this empties text,
    // which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);

    // 'type' keeps the rest of its line as it stands: '#', spaces and all.
    if (line.substr(0, 4) == "type" && (line.size() == 4 || IsBlank(line[4]))) {
      // Only the one blank at position 4 separates, so a second space after 'type' is already part
      // of the typed text.
      const std::string_view typed = line.size() > 5 ? line.substr(5) : std::string_view{};
      if (typed.empty()) return fail("expected type TEXT");
      started = true;
      replay.events.push_back({ReplayKind::Type, 0, StoreText(replay.texts, typed)});
      continue;
    }
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const std::vector<std::string_view> words = Words(line);
    const std::string_view verb = words[0];
    const size_t args = words.size() - 1;
    // The verb may hold any bytes, so messages show it escaped.
    const std::string shownVerb = Printable(verb);
    long a = 0, b = 0;
    if (verb == "clock") {
      if (started) return fail("'clock' must come before every other command");
      // The date and the time are two words, so the rest of the line after the five letters of
      // "clock" is passed on unsplit.
      if (!ParseDateTime(line.substr(5), replay.clockStart))
        return fail("expected clock YYYY-MM-DD HH:MM:SS");
      continue;
    }
    if (verb == "nomouse") {
      if (started) return fail("'nomouse' must come before every other command");
      if (args != 0) return fail("'nomouse' takes nothing");
      replay.noMouse = true;
      continue;
    }
    // 'clock' and 'nomouse' leave the loop body before this, so the two may come in either order.
    started = true;
    if (verb == "move" || verb == "click") {
      if (args != 2 || !ParseNumber(words[1], 0, 639, a) || !ParseNumber(words[2], 0, 349, b))
        return fail("expected " + shownVerb + " X Y with X 0-639 and Y 0-349");
      // A click becomes three events, Move, Down and Up, so playback needs no kind of its own for
      // it.
      replay.events.push_back({ReplayKind::Move, static_cast<uint16_t>(a), static_cast<uint32_t>(b)});
      if (verb == "click") {
        replay.events.push_back({ReplayKind::Down});
        replay.events.push_back({ReplayKind::Up});
      }
    } else if (verb == "down" || verb == "up" || verb == "rdown" || verb == "rup") {
      if (args != 0) return fail("'" + shownVerb + "' takes nothing");
      replay.events.push_back({verb == "down"    ? ReplayKind::Down
                               : verb == "up"    ? ReplayKind::Up
                               : verb == "rdown" ? ReplayKind::RightDown
                                                 : ReplayKind::RightUp});
    } else if (verb == "key") {
      if (args != 1 || !ParseNumber(words[1], 0, 255, a)) return fail("expected key N with N 0-255");
      replay.events.push_back({ReplayKind::Key, static_cast<uint16_t>(a)});
    } else if (verb == "wait") {
      if (args != 1 || !ParseNumber(words[1], 0, MaxReplayWait_ms, a)) return fail("expected wait MS");
      // The limit of 100000000 fits the 32-bit value, so the cast loses nothing.
      replay.events.push_back({ReplayKind::Wait, 0, static_cast<uint32_t>(a)});
    } else if (verb == "shot") {
      if (args != 1) return fail("expected shot FILE.png");
      replay.events.push_back({ReplayKind::Shot, 0, StoreText(replay.texts, words[1])});
    } else {
      return fail("unknown command '" + shownVerb + "'");
    }
  }
  replay.events.shrink_to_fit();
  parsed = std::move(replay);
  return true;
}
