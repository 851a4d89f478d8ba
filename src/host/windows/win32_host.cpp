// The window host on Windows: the visible page in a Win32 window, drawn sharp by the processor
// into a DIB section and copied into the window with BitBlt; mouse and keys from its messages.
#include <windows.h>
// DragAcceptFiles and the dropped files of WM_DROPFILES.
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "host/common/button_changes.h"
#include "host/common/code_page.h"
#include "host/common/input_recording.h"
#include "host/common/letterbox.h"
#include "host/common/pacing.h"
#include "host/common/photo_drop.h"
#include "host/common/screenshot.h"
#include "host/common/sharp_scaler.h"
#include "host/common/title_notice.h"
#include "host/common/window_scale.h"
#include "host/png/shot_files.h"
#include "host/window/window_host.h"
#include "host/windows/win32_keys.h"
#include "platform/dos.h"
#include "platform/hosting/display.h"
#include "platform/hosting/input.h"
#include "platform/plain/windows_calls.h"

namespace {

using pacing::Clock;
using std::chrono::milliseconds;

constexpr wchar_t WindowClass[] = L"TesselimbraWindow";
constexpr DWORD WindowedStyle = WS_OVERLAPPEDWINDOW;
// How long the title tells of a screenshot, and of the photos handed over.
constexpr milliseconds NoticeLength{2000};
constexpr milliseconds PhotoNoticeLength{4000};

// Per-monitor DPI awareness where the system has it (Windows 10 1703 on), looked up at run time.
void BecomeDpiAware() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto set = user32 != nullptr ? reinterpret_cast<SetContext>(reinterpret_cast<void*>(
                                           GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                                     : nullptr;
  if (set != nullptr && set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
  SetProcessDPIAware();
}

class Win32Host final : public Host {
 public:
  explicit Win32Host(const WindowOptions& options)
      : options_(options), input_(options.recorder), photos_(options.photos) {}
  ~Win32Host() override {
    CloseDisplay();
    if (window_ != nullptr) DestroyWindow(window_);
    FreeDib();
  }
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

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
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  // Delivers what is pending; whether there was anything.
  bool DeliverPending();
  // Waits up to timeout_ms for a message, then delivers it and what followed it.
  bool WaitAndDeliver(int timeout_ms);
  // What the messages asked of the program as a whole: the end, a screenshot, the notice's end.
  void AfterEvents();
  void ShowWindowTitle(const std::string& title);
  // The title says this instead of the program's own title for a while.
  void ShowNotice(const std::string& notice, milliseconds length);
  // Takes the names of the files dropped on the window, as UTF-8.
  void TakeDrop(HDROP drop);
  void TakeScreenshot(KeyMeaning kind);
  int UntilNoticeEnds(int wait_ms) const;
  void HandleKey(WPARAM key, LPARAM flags);
  void PointerAt(int x, int y);
  void DeliverButton(MouseButton button, bool down);
  void ReleaseHeldButtons();
  void ToggleFullscreen();
  void FitDib();
  void FreeDib();
  // Copies a rectangle of the DIB into the window.
  void Send(HDC dc, const PixelRect& rect) const;
  bool Changed() const { return forced_ || DisplayVersion() != presented_version_; }
  Letterbox Box() const { return FitScreen(client_width_, client_height_, options_.squarePixels); }
  void WaitWhileIdle();
  Clock::time_point NextPresentDue() const { return last_present_ + refresh_interval_; }
  void PresentWhenDue();
  void Present();
  void NoteActivity() {
    quiet_since_ = Clock::now();
    quiet_reads_ = 0;
  }

  WindowOptions options_;
  InputRecording input_;
  PhotoOffers photos_;
  std::vector<std::string> dropped_;  // files dropped since the last look
  HWND window_ = nullptr;
  bool shown_ = false;
  bool close_requested_ = false;
  KeyMeaning screenshot_ = KeyMeaning::None;
  char16_t high_surrogate_ = 0;
  bool fullscreen_ = false;
  WINDOWPLACEMENT windowed_place_ = [] {
    WINDOWPLACEMENT place{};
    place.length = sizeof(place);
    return place;
  }();
  bool os_pointer_shown_ = true;
  // The window's pixels: a top-down 0x00RRGGBB DIB section the size of the client area.
  HBITMAP dib_ = nullptr;
  uint32_t* dib_pixels_ = nullptr;
  int client_width_ = 0;
  int client_height_ = 0;
  SharpScaler scaler_;
  Page frame_{};
  Page shown_frame_{};
  std::array<uint8_t, 16> shown_palette_{};
  bool dib_whole_ = false;  // the DIB holds a whole picture for its size
  bool forced_ = true;
  uint64_t presented_version_ = 0;
  pacing::microseconds refresh_interval_ = pacing::RefreshInterval(pacing::DefaultRefreshRate_hz);
  Clock::time_point last_present_{};
  Clock::time_point quiet_since_ = Clock::now();
  int quiet_reads_ = 0;
  std::string title_ = "TESSELIMBRA";
  TitleNotice notice_;  // the title tells of a screenshot or of photos instead, for a while
};

LRESULT CALLBACK Win32Host::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<Win32Host*>(create->lpCreateParams)->window_ = window;
  }
  auto* host = reinterpret_cast<Win32Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (host == nullptr) return DefWindowProcW(window, message, w, l);
  return host->Handle(message, w, l);
}

LRESULT Win32Host::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    // The program ends outside the window procedure, once the message loop has it back.
    case WM_CLOSE: close_requested_ = true; return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      client_width_ = LOWORD(l);
      client_height_ = HIWORD(l);
      forced_ = true;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      const HDC dc = BeginPaint(window_, &paint);
      if (dib_ != nullptr && dib_whole_) {
        const RECT& r = paint.rcPaint;
        Send(dc, {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                  static_cast<int>(r.bottom - r.top)});
      } else {
        forced_ = true;
      }
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(l);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SETCURSOR:
      if (LOWORD(l) == HTCLIENT) {
        SetCursor(os_pointer_shown_ ? LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)) : nullptr);
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE: PointerAt(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
      // The pointer moves to where the button acted before the button is reported.
      PointerAt(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
      const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
      const MouseButton button = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP   ? MouseButton::Left
                                 : message == WM_RBUTTONDOWN || message == WM_RBUTTONUP ? MouseButton::Right
                                                                                        : MouseButton::Middle;
      DeliverButton(button, down);
      // The release comes to the window even when the pointer left it meanwhile.
      if (down)
        SetCapture(window_);
      else if ((w & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0)
        ReleaseCapture();
      return 0;
    }
    case WM_KILLFOCUS: ReleaseHeldButtons(); return 0;
    case WM_DROPFILES: TakeDrop(reinterpret_cast<HDROP>(w)); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const KeyTranslation key =
          TranslateVirtualKey(static_cast<unsigned>(w),
                              {(GetKeyState(VK_SHIFT) & 0x8000) != 0, (GetKeyState(VK_CONTROL) & 0x8000) != 0,
                               (GetKeyState(VK_MENU) & 0x8000) != 0});
      // Alt+F4 and the system menu's other keys go on to the system.
      if (message == WM_SYSKEYDOWN && key.meaning == KeyMeaning::None) break;
      HandleKey(w, l);
      return 0;
    }
    case WM_SYSCHAR:
      // Alt with a key the window took (Alt+Enter) makes no beep.
      if (w == VK_RETURN) return 0;
      break;
    case WM_CHAR: {
      const auto unit = static_cast<char16_t>(w);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        high_surrogate_ = unit;
        return 0;
      }
      if (!TypedAsText(unit)) return 0;
      std::wstring text;
      if (unit >= 0xDC00 && unit <= 0xDFFF && high_surrogate_ != 0)
        text += static_cast<wchar_t>(high_surrogate_);
      text += static_cast<wchar_t>(unit);
      high_surrogate_ = 0;
      for (const uint8_t code : DosCodesFromText(windows_calls::Utf8(text.c_str()))) input_.PushKey(code);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(window_, message, w, l);
}

void Win32Host::HandleKey(WPARAM w, LPARAM l) {
  const KeyTranslation key =
      TranslateVirtualKey(static_cast<unsigned>(w),
                          {(GetKeyState(VK_SHIFT) & 0x8000) != 0, (GetKeyState(VK_CONTROL) & 0x8000) != 0,
                           (GetKeyState(VK_MENU) & 0x8000) != 0});
  // Bit 30: the key was down before, a repeat.
  const bool repeat = (l & (1 << 30)) != 0;
  switch (key.meaning) {
    case KeyMeaning::ToggleFullscreen:
      // Holding the key down switches once, not on every repeat.
      if (!repeat) ToggleFullscreen();
      break;
    case KeyMeaning::Codes:
      for (int i = 0; i < key.count; ++i) input_.PushKey(key.codes[i]);
      break;
    case KeyMeaning::Quit: close_requested_ = true; break;
    case KeyMeaning::Screenshot:
    case KeyMeaning::ScreenshotPixels:
      if (!repeat) screenshot_ = key.meaning;
      break;
    case KeyMeaning::None: break;
  }
}

void Win32Host::PointerAt(int x, int y) {
  int screenX = 0, screenY = 0;
  const bool overPicture = WindowToScreen(Box(), x, y, screenX, screenY);
  // The program draws its own cursor over the picture; over the bars the player needs the system's.
  if (overPicture == os_pointer_shown_) {
    os_pointer_shown_ = !overPicture;
    SetCursor(os_pointer_shown_ ? LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)) : nullptr);
  }
  input_.DeliverPointer(screenX, screenY);
}

int DriverBit(MouseButton button) { return 1 << static_cast<int>(button); }

void Win32Host::DeliverButton(MouseButton button, bool down) {
  const ButtonChanges changes =
      ButtonEventChanges((MouseDriverState().buttons & DriverBit(button)) != 0, down);
  for (int i = 0; i < changes.count; ++i) input_.DeliverButtonChange(button, changes.down[i]);
}

void Win32Host::ReleaseHeldButtons() {
  for (const MouseButton button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle})
    if ((MouseDriverState().buttons & DriverBit(button)) != 0) input_.DeliverButtonChange(button, false);
}

void Win32Host::ToggleFullscreen() {
  // Full screen is a frameless window over the whole monitor; the window comes back where it was.
  if (!fullscreen_) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetWindowPlacement(window_, &windowed_place_) ||
        !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor))
      return;
    SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    const RECT& r = monitor.rcMonitor;
    SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else {
    SetWindowLongPtrW(window_, GWL_STYLE, WindowedStyle | WS_VISIBLE);
    SetWindowPlacement(window_, &windowed_place_);
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  fullscreen_ = !fullscreen_;
  forced_ = true;
}

bool Win32Host::OpenDisplay(std::string& reason) {
  if (window_ != nullptr) {
    // The one window of the run comes back; it is never made a second time.
    if (!shown_) ShowWindow(window_, SW_SHOW);
    shown_ = true;
    forced_ = true;
    NoteActivity();
    return true;
  }
  BecomeDpiAware();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, L"TESSELIMBRA");
  windowClass.hCursor = nullptr;
  windowClass.lpszClassName = WindowClass;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    reason = "no window class (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // The client area takes the scale asked for, or the largest that leaves room to spare in the
  // monitor's work area, in its own pixels.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT work = monitor.rcWork;
  const int usableWidth = work.right - work.left, usableHeight = work.bottom - work.top;
  const int scale = options_.scale > 0
                        ? FittingScale(options_.scale, options_.squarePixels, usableWidth, usableHeight)
                        : ScaleWithRoomToSpare(options_.squarePixels, usableWidth, usableHeight);
  RECT frame{0, 0, WindowWidthForScale(scale, options_.squarePixels), ScreenHeight * scale};
  AdjustWindowRectEx(&frame, WindowedStyle, FALSE, WS_EX_ACCEPTFILES);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  const int x = work.left + std::max(0, (usableWidth - width) / 2);
  const int y = work.top + std::max(0, (usableHeight - height) / 2);
  // The window takes files dropped on it (WM_DROPFILES).
  if (CreateWindowExW(WS_EX_ACCEPTFILES, WindowClass, windows_calls::Wide(title_).c_str(), WindowedStyle, x,
                      y, width, height, nullptr, nullptr, instance, this) == nullptr) {
    reason = "no window (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (DEVMODEW mode{};
      (mode.dmSize = sizeof(mode), EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)))
    refresh_interval_ = pacing::RefreshInterval(static_cast<int>(mode.dmDisplayFrequency));
  ShowWindow(window_, SW_SHOW);
  if (options_.fullscreen) ToggleFullscreen();
  shown_ = true;
  forced_ = true;
  NoteActivity();
  return true;
}

void Win32Host::CloseDisplay() {
  if (window_ != nullptr && shown_) ShowWindow(window_, SW_HIDE);
  shown_ = false;
}

bool Win32Host::DeliverPending() {
  MSG message{};
  bool any = false;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) close_requested_ = true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    any = true;
  }
  return any;
}

bool Win32Host::WaitAndDeliver(int timeout_ms) {
  if (timeout_ms > 0)
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(timeout_ms), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  return DeliverPending();
}

void Win32Host::AfterEvents() {
  // Closing the window, Ctrl+Q or Alt+F4: the game ends as on EXIT, with exit code 0.
  if (close_requested_) Halt(0);
  const KeyMeaning request = std::exchange(screenshot_, KeyMeaning::None);
  if (request != KeyMeaning::None) TakeScreenshot(request);
  if (!dropped_.empty()) ShowNotice(photos_.Add(std::exchange(dropped_, {})), PhotoNoticeLength);
  if (notice_.Ends(Clock::now())) ShowWindowTitle(title_);
}

void Win32Host::ShowWindowTitle(const std::string& title) {
  if (window_ != nullptr) SetWindowTextW(window_, windows_calls::Wide(title).c_str());
}

void Win32Host::SetTitle(const std::string& title) {
  title_ = title;
  if (!notice_.Shown()) ShowWindowTitle(title_);
}

void Win32Host::TakeScreenshot(KeyMeaning kind) {
  const int height =
      kind == KeyMeaning::ScreenshotPixels || options_.squarePixels ? ScreenHeight : ShotHeight43;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  std::string name, error;
  const bool saved =
      SaveScreenshot(VisualPage(), CurrentPalette(), ShotWidth, height, title_, local, name, error);
  ShowNotice(saved ? "TESSELIMBRA - screenshot saved as " + name : "TESSELIMBRA - no screenshot: " + error,
             NoticeLength);
}

void Win32Host::ShowNotice(const std::string& notice, milliseconds length) {
  ShowWindowTitle(notice);
  notice_.Start(Clock::now(), length);
}

std::string Win32Host::TakeOfferedPicture() {
  std::string notice;
  std::string offered = photos_.Take(notice);
  if (!notice.empty()) ShowNotice(notice, PhotoNoticeLength);
  return offered;
}

void Win32Host::TakeDrop(HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    if (length == 0 || DragQueryFileW(drop, i, name.data(), length + 1) != length) continue;
    name.resize(length);
    dropped_.push_back(windows_calls::Utf8(name.c_str()));
  }
  DragFinish(drop);
}

int Win32Host::UntilNoticeEnds(int wait_ms) const { return notice_.Shorten(wait_ms, Clock::now()); }

void Win32Host::InputQuery(QueryKind kind) {
  const bool reads = kind == QueryKind::Read;
  if (reads) photos_.NoteRead();
  if (window_ == nullptr || !shown_) {
    // Without a window no input can come: a polling program only sleeps, a second at a time.
    if (reads && Clock::now() - quiet_since_ > pacing::IdleAfter) {
      Sleep(static_cast<DWORD>(pacing::WaitMilliseconds(
          pacing::IdleWaitLength(std::chrono::system_clock::now().time_since_epoch()))));
      NoteActivity();
    }
    return;
  }
  bool delivered = DeliverPending();
  AfterEvents();
  if (delivered) NoteActivity();
  if (pacing::ShouldWaitForInput(reads, delivered, Changed(), quiet_reads_, Clock::now(), quiet_since_)) {
    WaitWhileIdle();
    AfterEvents();
    NoteActivity();
    delivered = true;
  }
  if (pacing::PresentsChange(reads, Changed())) {
    PresentWhenDue();
  } else if (reads && !delivered) {
    ++quiet_reads_;
  }
}

void Win32Host::Delay(int delay_ms) {
  const auto end = Clock::now() + milliseconds(std::max(delay_ms, 0));
  if (window_ == nullptr || !shown_) {
    Sleep(static_cast<DWORD>(std::max(delay_ms, 0)));
  } else {
    for (;;) {
      DeliverPending();
      AfterEvents();
      auto now = Clock::now();
      if (Changed() && now >= NextPresentDue()) {
        Present();
        now = Clock::now();
      }
      if (now >= end) break;
      WaitAndDeliver(UntilNoticeEnds(
          pacing::WaitMilliseconds(pacing::DelayWake(end, Changed(), NextPresentDue()) - now)));
    }
  }
  // The delay was the program's own wait, not polling: what it asks next is answered at once.
  NoteActivity();
}

// Waits for the next message or the next second, whichever comes first.
void Win32Host::WaitWhileIdle() {
  WaitAndDeliver(UntilNoticeEnds(
      pacing::WaitMilliseconds(pacing::IdleWaitLength(std::chrono::system_clock::now().time_since_epoch()))));
}

void Win32Host::PresentWhenDue() {
  // Never more often than the display refreshes: wait for the due moment, taking messages.
  for (;;) {
    const auto now = Clock::now();
    const auto due = NextPresentDue();
    if (now >= due) break;
    WaitAndDeliver(pacing::WaitMilliseconds(due - now));
    AfterEvents();
  }
  Present();
}

void Win32Host::FreeDib() {
  if (dib_ != nullptr) DeleteObject(dib_);
  dib_ = nullptr;
  dib_pixels_ = nullptr;
  dib_whole_ = false;
}

void Win32Host::FitDib() {
  BITMAP now{};
  if (dib_ != nullptr && GetObjectW(dib_, sizeof(now), &now) != 0 && now.bmWidth == client_width_ &&
      now.bmHeight == client_height_)
    return;
  FreeDib();
  if (client_width_ <= 0 || client_height_ <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = client_width_;
  info.bmiHeader.biHeight = -client_height_;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dib_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  dib_pixels_ = static_cast<uint32_t*>(bits);
  if (dib_ == nullptr) dib_pixels_ = nullptr;
}

void Win32Host::Send(HDC dc, const PixelRect& rect) const {
  const HDC memory = CreateCompatibleDC(dc);
  const HGDIOBJ before = SelectObject(memory, dib_);
  BitBlt(dc, rect.x, rect.y, rect.width, rect.height, memory, rect.x, rect.y, SRCCOPY);
  SelectObject(memory, before);
  DeleteDC(memory);
}

void Win32Host::Present() {
  last_present_ = Clock::now();
  const bool forced = forced_;
  presented_version_ = DisplayVersion();
  forced_ = false;
  NoteActivity();
  // The visual page with the mouse cursor laid over it.
  frame_ = VisualPage();
  DrawCursorOverlay(frame_);
  FitDib();
  if (dib_pixels_ == nullptr) return;
  const std::array<uint8_t, 16>& palette = CurrentPalette();
  // A new size or new colours redraw everything, bars included; otherwise only what changed.
  const bool whole = !dib_whole_ || forced || palette != shown_palette_;
  if (whole) {
    const Letterbox box = Box();
    scaler_.Fit(box, SharpScaleFactors(box, 0, 0));
    std::fill(dib_pixels_, dib_pixels_ + static_cast<size_t>(client_width_) * client_height_, 0u);
  }
  const std::vector<PixelRect> changed =
      whole ? std::vector<PixelRect>{{0, 0, ScreenWidth, ScreenHeight}} : ChangedRects(shown_frame_, frame_);
  std::array<uint32_t, 16> rgb{};
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = EgaCodeToRgb(palette[i]);
  const HDC dc = GetDC(window_);
  for (const PixelRect& screenRect : changed) {
    const PixelRect out = scaler_.OutputRectFor(screenRect);
    if (out.width <= 0 || out.height <= 0) continue;
    scaler_.Draw(frame_, rgb, out, dib_pixels_, client_width_);
    if (!whole) Send(dc, out);
  }
  if (whole) Send(dc, {0, 0, client_width_, client_height_});
  ReleaseDC(window_, dc);
  dib_whole_ = true;
  shown_frame_ = frame_;
  shown_palette_ = palette;
}

HostDateTime Win32Host::Now() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  HostDateTime when;
  when.year = local.wYear;
  when.month = local.wMonth;
  when.day = local.wDay;
  when.hour = local.wHour;
  when.minute = local.wMinute;
  when.second = local.wSecond;
  when.hundredths = local.wMilliseconds / 10;
  return when;
}

}  // namespace

std::unique_ptr<Host> MakeWindowHost(const WindowOptions& options) {
  return std::make_unique<Win32Host>(options);
}
