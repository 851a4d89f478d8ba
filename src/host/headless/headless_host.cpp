#include "host/headless/headless_host.h"

#include "host/common/printable.h"
#include "host/common/stop_signals.h"
#include "platform/dos.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"
#include "platform/hosting/input.h"
#include "platform/hosting/standard_streams.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

HeadlessHost::HeadlessHost(Replay replay, ShotSink shots)
    : replay_(std::move(replay)), shots_(std::move(shots)) {}

bool HeadlessHost::HasPointingDevice() { return !replay_.noMouse; }

bool HeadlessHost::OpenDisplay(std::string& reason) {
  if (!refuse_display_.empty()) {
    reason = refuse_display_;
    return false;
  }
  return true;
}

void HeadlessHost::CloseDisplay() {}

namespace {
// Long waits are crossed in jumps of this many milliseconds: a multiple of every polling loop's
// length in queries up to 16, so that the next event meets the loop at the query it would have.
constexpr int64_t JumpMs = 720720;
}  // namespace

// A query costs 1 ms; once every event has been applied and the last wait has passed, the next
// read of input ends the run as a closed window would, and so does a stop signal at any query
// or delay. A read long before the next event is due lets the clock jump: the program is only
// polling, and what it draws then depends on the time alone.
void HeadlessHost::InputQuery(QueryKind kind) {
  if (StopSignalled()) Halt(0);
  if (kind == QueryKind::Read) {
    if (next_ >= replay_.events.size() && now_ms_ >= due_ms_) Halt(0);
    if (due_ms_ - now_ms_ > JumpMs) now_ms_ += (due_ms_ - now_ms_ - 1) / JumpMs * JumpMs;
  }
  ++step_;
  now_ms_ += 1;
  ApplyDue();
}

void HeadlessHost::Delay(int delay_ms) {
  if (StopSignalled()) Halt(0);
  ++step_;
  now_ms_ += delay_ms;
  ApplyDue();
}

HostDateTime HeadlessHost::Now() {
  const HostDateTime& s = replay_.clockStart;
  const int64_t start_s =
      DaysFromCivil(s.year, s.month, s.day) * 86400 + s.hour * 3600 + s.minute * 60 + s.second;
  const int64_t t_s = start_s + now_ms_ / 1000;
  HostDateTime now;
  CivilFromDays(t_s / 86400, now.year, now.month, now.day);
  const int64_t sec = t_s % 86400;
  now.hour = static_cast<int>(sec / 3600);
  now.minute = static_cast<int>(sec / 60 % 60);
  now.second = static_cast<int>(sec % 60);
  now.hundredths = static_cast<int>(now_ms_ % 1000 / 10);
  return now;
}

// Events due by now are applied in order; a shot waits for a later step than the one that
// applied the event before it, so that the program has seen that event.
void HeadlessHost::ApplyDue() {
  while (next_ < replay_.events.size()) {
    const ReplayEvent& e = replay_.events[next_];
    if (e.kind == ReplayKind::Wait) {
      due_ms_ += e.value;
      ++next_;
      continue;
    }
    if (due_ms_ > now_ms_) return;
    if (e.kind == ReplayKind::Shot && last_applied_step_ == step_) return;
    Apply(e);
    last_applied_step_ = step_;
    ++next_;
  }
}

void HeadlessHost::Apply(const ReplayEvent& e) {
  switch (e.kind) {
    case ReplayKind::Move: MouseDriverMoved(e.x, static_cast<int>(e.value)); break;
    case ReplayKind::Down: MouseDriverButton(MouseButton::Left, true); break;
    case ReplayKind::Up: MouseDriverButton(MouseButton::Left, false); break;
    case ReplayKind::RightDown: MouseDriverButton(MouseButton::Right, true); break;
    case ReplayKind::RightUp: MouseDriverButton(MouseButton::Right, false); break;
    case ReplayKind::Key: KeyboardPush(static_cast<uint8_t>(e.x)); break;
    case ReplayKind::Type:
      for (const char c : replay_.Text(e)) KeyboardPush(static_cast<uint8_t>(c));
      break;
    case ReplayKind::Wait: break;
    case ReplayKind::Shot: {
      const std::string_view file = replay_.Text(e);
      std::string error;
      if (!shots_(ShotPicture{file, now_ms_, VisualPage(), CurrentPalette(), title_}, error)) {
        StandardError() << "tesselimbra: shot " << Printable(file) << ": " << error << "\n" << std::flush;
        Halt(2);
      }
      break;
    }
  }
}
