#include "host/window/window_host.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

#include "host/common/pacing.h"
#include "host/common/photo_drop.h"
#include "host/common/screenshot.h"
#include "host/common/title_notice.h"
#include "host/png/shot_files.h"
#include "host/window/window_events.h"
#include "host/window/window_screen.h"
#include "platform/dos.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"

namespace {

using pacing::Clock;
using std::chrono::milliseconds;

// Paces the program's polling and drawing: waits while it only polls, presents when due.
class WindowHost final : public Host {
 public:
  explicit WindowHost(const WindowOptions& options)
      : screen_({options.scale, options.squarePixels, options.fullscreen}),
        events_(screen_, options.recorder),
        photos_(options.photos) {}
  ~WindowHost() override { CloseDisplay(); }
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  bool HasPointingDevice() override { return true; }
  bool OpenDisplay(std::string& reason) override;
  void CloseDisplay() override;
  void InputQuery(QueryKind kind) override;
  void Delay(int delay_ms) override;
  HostDateTime Now() override;
  int64_t SteadyMs() override {
    return std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count();
  }
  void SetTitle(const std::string& title) override;
  std::string TakeOfferedPicture() override;

 private:
  // What the player asked of the window itself since the last look: a screenshot; and the end
  // of the title's notice about one.
  void AfterEvents();
  void TakeScreenshot(KeyMeaning kind);
  // The title says this instead of the program's own title for a while.
  void ShowNotice(const std::string& notice, std::chrono::milliseconds length);
  // A wait shortened so that the notice ends on time.
  int UntilNoticeEnds(int wait_ms) const;
  void WaitWhileIdle();
  Clock::time_point NextPresentDue() const { return last_present_ + screen_.RefreshInterval(); }
  void PresentWhenDue();
  void Present();
  // Something new for the game (input, a present, the end of a wait): its polling starts afresh.
  void NoteActivity() {
    quiet_since_ = Clock::now();
    quiet_reads_ = 0;
  }

  WindowScreen screen_;
  WindowEvents events_;
  Clock::time_point last_present_{};
  Clock::time_point quiet_since_ = Clock::now();
  int quiet_reads_ = 0;                // reads since quiet_since_ that found nothing new
  std::string title_ = "TESSELIMBRA";  // the program's title
  TitleNotice notice_;                 // the title tells of a screenshot or of photos instead, for a while
  PhotoOffers photos_;
};

// How long the title tells of a screenshot, and of the photos handed over.
constexpr milliseconds NoticeLength{2000};
constexpr milliseconds PhotoNoticeLength{4000};

void WindowHost::SetTitle(const std::string& title) {
  title_ = title;
  if (!notice_.Shown()) screen_.SetTitle(title_);
}

std::string WindowHost::TakeOfferedPicture() {
  std::string notice;
  std::string offered = photos_.Take(notice);
  if (!notice.empty()) ShowNotice(notice, PhotoNoticeLength);
  return offered;
}

void WindowHost::ShowNotice(const std::string& notice, milliseconds length) {
  screen_.SetTitle(notice);
  notice_.Start(Clock::now(), length);
}

void WindowHost::AfterEvents() {
  const KeyMeaning request = events_.TakeScreenshotRequest();
  if (request != KeyMeaning::None) TakeScreenshot(request);
  const std::vector<std::string> dropped = events_.TakeDroppedFiles();
  if (!dropped.empty()) ShowNotice(photos_.Add(dropped), PhotoNoticeLength);
  if (notice_.Ends(Clock::now())) screen_.SetTitle(title_);
}

void WindowHost::TakeScreenshot(KeyMeaning kind) {
  const int height =
      kind == KeyMeaning::ScreenshotPixels || screen_.SquarePixels() ? ScreenHeight : ShotHeight43;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string name, error;
  const bool saved =
      SaveScreenshot(VisualPage(), CurrentPalette(), ShotWidth, height, title_, local, name, error);
  ShowNotice(saved ? "TESSELIMBRA - screenshot saved as " + name : "TESSELIMBRA - no screenshot: " + error,
             NoticeLength);
}

int WindowHost::UntilNoticeEnds(int wait_ms) const { return notice_.Shorten(wait_ms, Clock::now()); }

bool WindowHost::OpenDisplay(std::string& reason) {
  if (screen_.IsOpen()) return true;
  if (!screen_.Open(reason)) return false;
  SDL_StartTextInput();
  NoteActivity();
  return true;
}

void WindowHost::CloseDisplay() { screen_.Close(); }

void WindowHost::InputQuery(QueryKind kind) {
  const bool reads = kind == QueryKind::Read;
  if (reads) photos_.NoteRead();
  if (!screen_.IsOpen()) {
    // Without a window no input can come: a polling program only sleeps, a second at a time.
    if (reads && Clock::now() - quiet_since_ > pacing::IdleAfter) {
      std::this_thread::sleep_for(
          pacing::IdleWaitLength(std::chrono::system_clock::now().time_since_epoch()));
      NoteActivity();
    }
    return;
  }
  bool delivered = events_.DeliverPending();
  AfterEvents();
  if (delivered) NoteActivity();
  if (pacing::ShouldWaitForInput(reads, delivered, screen_.Changed(), quiet_reads_, Clock::now(),
                                 quiet_since_)) {
    WaitWhileIdle();
    AfterEvents();
    NoteActivity();
    delivered = true;
  }
  if (pacing::PresentsChange(reads, screen_.Changed())) {
    PresentWhenDue();
  } else if (reads && !delivered) {
    ++quiet_reads_;
  }
}

void WindowHost::Delay(int delay_ms) {
  const auto end = Clock::now() + milliseconds(std::max(delay_ms, 0));
  if (!screen_.IsOpen()) {
    std::this_thread::sleep_until(end);
  } else {
    for (;;) {
      events_.DeliverPending();
      AfterEvents();
      auto now = Clock::now();
      if (screen_.Changed() && now >= NextPresentDue()) {
        Present();
        now = Clock::now();
      }
      if (now >= end) break;
      events_.WaitAndDeliver(UntilNoticeEnds(
          pacing::WaitMilliseconds(pacing::DelayWake(end, screen_.Changed(), NextPresentDue()) - now)));
    }
  }
  // The delay was the program's own wait, not polling: what it asks next is answered at once.
  NoteActivity();
}

// Waits for the next event or the next second, whichever comes first; either is news for the
// program, which shows the new second on its clock panel.
void WindowHost::WaitWhileIdle() {
  events_.WaitAndDeliver(UntilNoticeEnds(
      pacing::WaitMilliseconds(pacing::IdleWaitLength(std::chrono::system_clock::now().time_since_epoch()))));
}

void WindowHost::PresentWhenDue() {
  // Never more often than the display refreshes: wait for the due moment, taking events.
  for (;;) {
    const auto now = Clock::now();
    const auto due = NextPresentDue();
    if (now >= due) break;
    events_.WaitAndDeliver(pacing::WaitMilliseconds(due - now));
    AfterEvents();
  }
  Present();
}

void WindowHost::Present() {
  last_present_ = Clock::now();
  screen_.Present();
  // The game goes on from the frame just shown: polling counts from here.
  NoteActivity();
}

HostDateTime WindowHost::Now() {
  const auto now = std::chrono::system_clock::now();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch());
  const auto into_ms = std::chrono::duration_cast<milliseconds>(now.time_since_epoch() - seconds).count();
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  localtime_r(&whole, &local);
  HostDateTime when;
  when.year = local.tm_year + 1900;
  when.month = local.tm_mon + 1;
  when.day = local.tm_mday;
  when.hour = local.tm_hour;
  when.minute = local.tm_min;
  when.second = local.tm_sec;
  when.hundredths = static_cast<int>(into_ms / 10);
  return when;
}

}  // namespace

std::unique_ptr<Host> MakeWindowHost(const WindowOptions& options) {
  return std::make_unique<WindowHost>(options);
}
