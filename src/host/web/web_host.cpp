#include "host/web/web_host.h"

#include <emscripten.h>

#include <chrono>
#include <string>
#include <utility>

#include "host/common/code_page.h"
#include "host/web/web_keys.h"
#include "host/web/web_photos.h"
#include "platform/hosting/display.h"
#include "platform/hosting/input.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

// The page's side, each a function of Module.web in web_glue.js.
EM_JS(int, web_take_event, (int* fields, char* text, int capacity),
      { return Module.web.takeEvent(fields, text, capacity); });
EM_ASYNC_JS(void, web_wait_for_input, (int wait_ms), { await Module.web.waitForInput(wait_ms); });
EM_ASYNC_JS(int, web_next_frame, (int wait_ms), { return await Module.web.nextFrame(wait_ms); });
EM_ASYNC_JS(void, web_sleep, (int wait_ms), { await Module.web.sleep(wait_ms); });
EM_JS(void, web_draw, (const uint8_t* rgba, int cursor_x, int cursor_y, double started_ms),
      { Module.web.draw(rgba, cursor_x, cursor_y, started_ms); });
EM_JS(void, web_keys_delivered, (const uint8_t* codes, int count),
      { Module.web.keysDelivered(codes, count); });
EM_JS(void, web_set_title, (const char* title), { Module.web.setTitle(UTF8ToString(title)); });
EM_JS(void, web_play_running, (int running), { Module.web.playRunning(running > 0); });
EM_JS(int, web_files_changed, (), { return Module.web.filesChanged() ? 1 : 0; });
EM_ASYNC_JS(void, web_save_files, (), { await Module.web.saveFiles(); });
EM_JS(void, web_local_time, (int* fields), { Module.web.localTime(fields); });
EM_JS(void, web_display_open, (), { Module.web.displayOpen(); });
EM_JS(int, web_take_keep_request, (), { return Module.web.takeKeepRequest() ? 1 : 0; });

namespace {

using pacing::Clock;
using std::chrono::milliseconds;

// The text an event carries: a key's name or typed characters.
constexpr int TextCapacity = 256;

}  // namespace

bool WebHost::OpenDisplay(std::string&) {
  web_display_open();
  NoteActivity();
  return true;
}

void WebHost::NoteActivity() {
  quiet_since_ = Clock::now();
  quiet_reads_ = 0;
}

bool WebHost::DeliverPending() {
  bool delivered = false;
  int fields[2] = {0, 0};
  char text[TextCapacity];
  for (;;) {
    const auto kind = static_cast<WebEvent>(web_take_event(fields, text, TextCapacity));
    if (kind == WebEvent::None) break;
    delivered = true;
    switch (kind) {
      case WebEvent::Move: MouseDriverMoved(fields[0], fields[1]); break;
      case WebEvent::Button:
        MouseDriverButton(fields[0] == 0 ? MouseButton::Left : MouseButton::Right, fields[1] != 0);
        break;
      case WebEvent::Key: {
        const WebKeyCodes key = TranslateWebKey(text);
        for (int i = 0; i < key.count; ++i) KeyboardPush(key.codes[static_cast<size_t>(i)]);
        if (key.count > 0) web_keys_delivered(key.codes.data(), key.count);
        break;
      }
      case WebEvent::Text: {
        const std::vector<uint8_t> codes = DosCodesFromText(text);
        for (const uint8_t code : codes) KeyboardPush(code);
        if (!codes.empty()) web_keys_delivered(codes.data(), static_cast<int>(codes.size()));
        break;
      }
      // Photos handed to the page: added to the folder, the first picture offered to the menu.
      case WebEvent::Photos:
        offered_ = AddPhotosFromPage(fields[0]);
        reads_since_offer_ = 0;
        break;
      case WebEvent::None: break;
    }
  }
  return delivered;
}

// As in the window: a read presents a changed screen, here at the page's next animation frame;
// reads that keep finding nothing new wait for input or the next second. Files the game wrote
// are stored in the browser before the game goes on, so a command's writes are kept when it ends.
void WebHost::InputQuery(QueryKind kind) {
  const bool reads = kind == QueryKind::Read;
  // A picture offered is for the menu's wait alone, which asks for it once a pass of its two reads
  // of input: a program that reads on twice without taking it was busy elsewhere.
  if (reads && ++reads_since_offer_ > 1) offered_.clear();
  bool delivered = DeliverPending();
  if (delivered) NoteActivity();
  if (reads && web_files_changed() != 0) {
    web_save_files();
    delivered = DeliverPending() || delivered;
    NoteActivity();
  }
  if (pacing::ShouldWaitForInput(reads, delivered, Changed(), quiet_reads_, Clock::now(), quiet_since_)) {
    web_wait_for_input(pacing::WaitMilliseconds(
        pacing::IdleWaitLength(std::chrono::system_clock::now().time_since_epoch())));
    DeliverPending();
    NoteActivity();
    delivered = true;
  }
  if (pacing::PresentsChange(reads, Changed())) {
    web_next_frame(1000);
    DeliverPending();
    Present();
  } else if (reads && !delivered) {
    ++quiet_reads_;
  }
}

void WebHost::Delay(int delay_ms) {
  const auto end = Clock::now() + milliseconds(delay_ms > 0 ? delay_ms : 0);
  for (;;) {
    DeliverPending();
    const auto now = Clock::now();
    if (now >= end) break;
    const int left = pacing::WaitMilliseconds(end - now);
    // A changed screen is shown at the next frame that comes within the delay.
    if (Changed()) {
      if (web_next_frame(left) != 0) Present();
    } else {
      web_sleep(left);
    }
  }
  // The delay was the program's own wait, not polling: what it asks next is answered at once.
  NoteActivity();
}

void WebHost::Present() {
  const double started_ms = emscripten_get_now();
  presented_version_ = DisplayVersion();
  frame_ = VisualPage();
  DrawCursorOverlay(frame_);
  std::array<uint32_t, 16> rgb{};
  const std::array<uint8_t, 16>& palette = CurrentPalette();
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = EgaCodeToRgb(palette[i]);
  uint8_t* out = rgba_.data();
  for (const uint8_t colour : frame_) {
    const uint32_t c = rgb[colour & 0x0F];
    out[0] = static_cast<uint8_t>(c >> 16);
    out[1] = static_cast<uint8_t>(c >> 8);
    out[2] = static_cast<uint8_t>(c);
    out[3] = 255;
    out += 4;
  }
  const MouseDriverView mouse = MouseDriverState();
  web_draw(rgba_.data(), mouse.x, mouse.y, started_ms);
  NoteActivity();
}

HostDateTime WebHost::Now() {
  int fields[7] = {};
  web_local_time(fields);
  HostDateTime when;
  when.year = fields[0];
  when.month = fields[1];
  when.day = fields[2];
  when.hour = fields[3];
  when.minute = fields[4];
  when.second = fields[5];
  when.hundredths = fields[6];
  return when;
}

int64_t WebHost::SteadyMs() { return static_cast<int64_t>(emscripten_get_now()); }

void WebHost::SetTitle(const std::string& title) { web_set_title(title.c_str()); }

std::string WebHost::TakeOfferedPicture() { return std::exchange(offered_, {}); }

void WebHost::SetPlayRunning(bool running) { web_play_running(running ? 1 : 0); }

bool WebHost::TakeKeepRequest() { return web_take_keep_request() != 0; }
