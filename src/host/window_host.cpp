#include "host/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "host/replay.h"
#include "host/window_input.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr const char* WindowTitle = "TESSELIMBRA";
constexpr int DefaultRefreshRate_hz = 60;
constexpr int LargestChosenScale = 2;
// Polling that found nothing new for this long is idle: the host starts to wait.
constexpr microseconds IdleAfter = milliseconds(2);
// The longest idle wait, so that the program still looks at its state this often.
constexpr microseconds LongestIdleWait = milliseconds(50);
// An idle wait ends this long after a new second begins, so the clock panel ticks on time.
constexpr microseconds PastTheSecond = milliseconds(1);

struct SdlDestroy {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlDestroy>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDestroy>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDestroy>;

// Whole milliseconds for an SDL wait, rounded up so that the wait never ends early.
int WaitMilliseconds(SteadyClock::duration wait) {
  if (wait <= SteadyClock::duration::zero()) return 0;
  const auto wait_ms = std::chrono::ceil<milliseconds>(wait).count();
  return static_cast<int>(std::min<int64_t>(wait_ms, 1'000'000));
}

// The first window's width for a scale: 350 rows per scale step in the chosen shape.
int WindowWidthForScale(int scale, bool squarePixels) {
  if (squarePixels) return ScreenWidth * scale;
  return static_cast<int>(std::lround(ScreenHeight * scale * 4.0 / 3.0));
}

// How long an idle wait may last: at most the longest wait, and no later than just past
// the start of the next wall-clock second.
microseconds IdleWaitLength() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto intoSecond = sinceEpoch - std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  const auto toNextSecond =
      std::chrono::seconds(1) - std::chrono::duration_cast<microseconds>(intoSecond) + PastTheSecond;
  return std::min(LongestIdleWait, toNextSecond);
}

// Whether a renderer draws through OpenGL that the processor rasterises (Mesa's llvmpipe and
// its kin, as on a virtual X server or a machine without a graphics driver).
bool RasterisedInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 ||
      std::string_view(info.name).find("opengl") == std::string_view::npos)
    return false;
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned int GlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(getString(GlRenderer));
  if (name == nullptr) return false;
  const std::string_view rasteriser(name);
  for (const std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (rasteriser.find(software) != std::string_view::npos) return true;
  return false;
}

// The index of SDL's own software renderer, -1 when it is not built in.
int SoftwareRendererIndex() {
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info{};
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string_view(info.name) == "software") return i;
  }
  return -1;
}

class WindowHost final : public Host {
 public:
  explicit WindowHost(const WindowOptions& options) : options_(options) {}
  ~WindowHost() override { CloseDisplay(); }
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  bool HasPointingDevice() override { return true; }
  bool OpenDisplay(std::string& reason) override;
  void CloseDisplay() override;
  void InputQuery(QueryKind kind) override;
  void Delay(int delay_ms) override;
  HostDateTime Now() override;
  int64_t SteadyMs() override { return static_cast<int64_t>(SDL_GetTicks64()); }
  void SetTitle(const std::string& title) override;

 private:
  int FirstScale() const;
  bool CreateScreenTexture();
  void ReadRefreshInterval();
  void StartRecording();
  int64_t RecordingTime_ms() const;

  // Events: each delivered to the mouse driver or the keyboard as it is taken.
  bool DeliverPending();
  bool WaitAndDeliver(int timeout_ms);
  bool WaitWhileIdle();
  void Handle(const SDL_Event& event);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void HandleKey(const SDL_KeyboardEvent& event);
  bool MapPointer(int windowX, int windowY, int& screenX, int& screenY) const;
  void PointerAt(int windowX, int windowY);
  void DeliverPointer(int screenX, int screenY);
  void DeliverButton(uint8_t sdlButton, bool down);
  void PushKey(uint8_t code);
  void ShowOsPointer(bool shown);
  void UpdateOsPointerAfterResize();
  void ToggleFullscreen();
  [[noreturn]] void CloseRequested();

  // Presenting the visual page.
  bool ScreenChanged() const { return present_forced_ || DisplayVersion() != presented_version_; }
  SteadyClock::time_point NextPresentDue() const { return last_present_ + refresh_interval_; }
  void PresentWhenDue();
  void Present();
  void DrawFrame();
  bool EnsureScaledTexture(int factorX, int factorY);
  Letterbox OutputLetterbox() const;

  WindowOptions options_;
  bool video_initialised_ = false;
  WindowHandle window_;
  RendererHandle renderer_;
  TextureHandle screen_texture_;  // the 640 x 350 picture, one texel per screen pixel
  TextureHandle scaled_texture_;  // the picture blown up by whole factors, drawn smoothed
  int scaled_factor_x_ = 0;
  int scaled_factor_y_ = 0;
  int max_texture_width_ = 0;  // 0 when the renderer sets no limit
  int max_texture_height_ = 0;
  Page frame_{};

  microseconds refresh_interval_{1'000'000 / DefaultRefreshRate_hz};
  SteadyClock::time_point last_present_{};
  SteadyClock::time_point last_activity_ = SteadyClock::now();
  uint64_t presented_version_ = 0;
  bool present_forced_ = true;
  bool os_pointer_shown_ = true;

  ReplayRecorder recorder_;
  bool recording_started_ = false;
  SteadyClock::time_point recording_start_{};
  int recorded_x_ = -1;  // last pointer position written, -1 before the first
  int recorded_y_ = -1;
  int driver_x_ = -1;  // where the driver held the pointer after the last delivery
  int driver_y_ = -1;
  std::string title_ = WindowTitle;
};

void WindowHost::SetTitle(const std::string& title) {
  title_ = title;
  if (window_) SDL_SetWindowTitle(window_.get(), title_.c_str());
}

bool WindowHost::OpenDisplay(std::string& reason) {
  if (window_) return true;
  // The reason is read before any clean-up, which may overwrite SDL's error text.
  const auto fail = [this, &reason]() {
    reason = SDL_GetError();
    CloseDisplay();
    return false;
  };
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail();
  video_initialised_ = true;
  // Without a window system SDL falls back to drivers whose windows nobody sees; the player
  // has to ask for one of those by name.
  const char* driverName = SDL_GetCurrentVideoDriver();
  const std::string_view driver = driverName != nullptr ? driverName : "";
  if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr && (driver == "offscreen" || driver == "dummy")) {
    SDL_SetError("no window system to open a window on");
    return fail();
  }

  const int scale = FirstScale();
  const int width = WindowWidthForScale(scale, options_.squarePixels);
  const int height = ScreenHeight * scale;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_.reset(
      SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags));
  if (!window_) return fail();
  // No vsync: the host paces its presents itself and must never spin inside one.
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_TARGETTEXTURE));
  if (!renderer_) return fail();
  // OpenGL rasterised by the processor costs several times what SDL's software renderer
  // does, writing straight to the window; unless the player chose a renderer, use that one.
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr && RasterisedInSoftware(renderer_.get())) {
    if (const int software = SoftwareRendererIndex(); software >= 0) {
      renderer_.reset();
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      renderer_.reset(SDL_CreateRenderer(window_.get(), software, SDL_RENDERER_TARGETTEXTURE));
      if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_TARGETTEXTURE));
      if (!renderer_) return fail();
    }
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
    max_texture_width_ = info.max_texture_width;
    max_texture_height_ = info.max_texture_height;
  }
  if (!CreateScreenTexture()) return fail();

  ReadRefreshInterval();
  SDL_StartTextInput();
  present_forced_ = true;
  last_activity_ = SteadyClock::now();
  StartRecording();
  return true;
}

void WindowHost::CloseDisplay() {
  if (recorder_.IsOpen()) recorder_.Close();
  scaled_texture_.reset();
  screen_texture_.reset();
  scaled_factor_x_ = 0;
  scaled_factor_y_ = 0;
  renderer_.reset();
  window_.reset();
  if (video_initialised_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // With nothing else of SDL in use, its own helpers (the desktop bus link) go as well.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    video_initialised_ = false;
  }
  os_pointer_shown_ = true;
}

int WindowHost::FirstScale() const {
  if (options_.scale > 0) return options_.scale;
  // The largest scale whose window fits the part of the display that windows may use.
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return LargestChosenScale;
  for (int scale = LargestChosenScale; scale > 1; --scale)
    if (WindowWidthForScale(scale, options_.squarePixels) <= usable.w && ScreenHeight * scale <= usable.h)
      return scale;
  return 1;
}

bool WindowHost::CreateScreenTexture() {
  screen_texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, ScreenWidth, ScreenHeight));
  if (!screen_texture_) return false;
  SDL_SetTextureScaleMode(screen_texture_.get(), SDL_ScaleModeNearest);
  scaled_texture_.reset();
  scaled_factor_x_ = 0;
  scaled_factor_y_ = 0;
  return true;
}

void WindowHost::ReadRefreshInterval() {
  int rate_hz = 0;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_.get());
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) rate_hz = mode.refresh_rate;
  if (rate_hz <= 0) rate_hz = DefaultRefreshRate_hz;
  refresh_interval_ = microseconds(1'000'000 / rate_hz);
}

void WindowHost::StartRecording() {
  // One recording covers the whole run, so opening the display again does not restart it.
  if (options_.recordFile.empty() || recording_started_) return;
  recording_started_ = true;
  recording_start_ = SteadyClock::now();
  if (!recorder_.Open(options_.recordFile, Now()))
    StandardError() << "Cannot write the replay file " << options_.recordFile << "\n";
}

int64_t WindowHost::RecordingTime_ms() const {
  return std::chrono::duration_cast<milliseconds>(SteadyClock::now() - recording_start_).count();
}

// ---- Waiting -------------------------------------------------------------------------------

void WindowHost::InputQuery(QueryKind kind) {
  const bool reads = kind == QueryKind::Read;
  if (!window_) {
    // Without a window no input can come: a polling program only sleeps, a little at a time.
    if (reads && SteadyClock::now() - last_activity_ > IdleAfter) {
      std::this_thread::sleep_for(IdleWaitLength());
      last_activity_ = SteadyClock::now();
    }
    return;
  }
  bool delivered = DeliverPending();
  // Only a program reading input can be polling for it; the other calls never wait.
  if (reads && !delivered && !ScreenChanged() && SteadyClock::now() - last_activity_ > IdleAfter)
    delivered = WaitWhileIdle();
  if (delivered) last_activity_ = SteadyClock::now();
  if (!ScreenChanged()) return;
  last_activity_ = SteadyClock::now();
  // Showing, hiding or moving the cursor presents when a frame is due but never waits for one,
  // so drawing that wraps each step in such calls runs at full speed; a read waits its turn.
  if (reads) {
    PresentWhenDue();
  } else if (SteadyClock::now() >= NextPresentDue()) {
    Present();
  }
}

void WindowHost::Delay(int delay_ms) {
  const auto end = SteadyClock::now() + milliseconds(std::max(delay_ms, 0));
  if (!window_) {
    std::this_thread::sleep_until(end);
  } else {
    for (;;) {
      DeliverPending();
      auto now = SteadyClock::now();
      if (ScreenChanged() && now >= NextPresentDue()) {
        Present();
        now = SteadyClock::now();
      }
      if (now >= end) break;
      // Sleep until the delay is over or a changed screen is due, whichever comes first.
      auto wake = end;
      if (ScreenChanged()) wake = std::min(wake, NextPresentDue());
      WaitAndDeliver(WaitMilliseconds(wake - now));
    }
  }
  // The delay was the program's own wait, not polling: what it asks next is answered at once.
  last_activity_ = SteadyClock::now();
}

// Waits for the next event, at most until the idle wait runs out; whether there is news for
// the program: an event, or the new second its clock panel shows.
bool WindowHost::WaitWhileIdle() {
  const microseconds wait = IdleWaitLength();
  if (WaitAndDeliver(WaitMilliseconds(wait))) return true;
  return wait < LongestIdleWait;
}

void WindowHost::PresentWhenDue() {
  // Never more often than the display refreshes: wait for the due moment, taking events.
  for (;;) {
    const auto now = SteadyClock::now();
    const auto due = NextPresentDue();
    if (now >= due) break;
    WaitAndDeliver(WaitMilliseconds(due - now));
  }
  Present();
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

// ---- Events --------------------------------------------------------------------------------

bool WindowHost::DeliverPending() {
  SDL_Event event{};
  bool any = false;
  while (SDL_PollEvent(&event) != 0) {
    Handle(event);
    any = true;
  }
  return any;
}

bool WindowHost::WaitAndDeliver(int timeout_ms) {
  if (timeout_ms <= 0) return DeliverPending();
  SDL_Event event{};
  if (SDL_WaitEventTimeout(&event, timeout_ms) == 0) return false;
  Handle(event);
  DeliverPending();
  return true;
}

void WindowHost::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: CloseRequested();
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
    case SDL_MOUSEMOTION: PointerAt(event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // The pointer moves to where the button acted before the button is reported.
      PointerAt(event.button.x, event.button.y);
      DeliverButton(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_KEYDOWN: HandleKey(event.key); break;
    case SDL_TEXTINPUT:
      for (const uint8_t code : DosCodesFromText(event.text.text)) PushKey(code);
      break;
    case SDL_RENDER_TARGETS_RESET: present_forced_ = true; break;
    case SDL_RENDER_DEVICE_RESET:
      // The renderer lost its textures: make them again before the next present.
      CreateScreenTexture();
      present_forced_ = true;
      break;
    default: break;
  }
}

void WindowHost::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: CloseRequested();
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      UpdateOsPointerAfterResize();
      present_forced_ = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: present_forced_ = true; break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: ReadRefreshInterval(); break;
    case SDL_WINDOWEVENT_LEAVE: ShowOsPointer(true); break;
    default: break;
  }
}

void WindowHost::HandleKey(const SDL_KeyboardEvent& event) {
  const KeyTranslation key = TranslateKey(event.keysym.sym, event.keysym.mod);
  switch (key.meaning) {
    case KeyMeaning::ToggleFullscreen:
      // Holding the key down switches once, not on every repeat.
      if (event.repeat == 0) ToggleFullscreen();
      break;
    case KeyMeaning::Codes:
      for (int i = 0; i < key.count; ++i) PushKey(key.codes[i]);
      break;
    case KeyMeaning::None: break;
  }
}

bool WindowHost::MapPointer(int windowX, int windowY, int& screenX, int& screenY) const {
  // Mouse positions come in window units; the picture is laid out in output pixels, which
  // differ on a high-density display.
  int window_w = 0, window_h = 0, output_w = 0, output_h = 0;
  SDL_GetWindowSize(window_.get(), &window_w, &window_h);
  SDL_GetRendererOutputSize(renderer_.get(), &output_w, &output_h);
  int outputX = windowX;
  int outputY = windowY;
  if (window_w > 0 && window_h > 0) {
    outputX = static_cast<int>(std::floor(static_cast<double>(windowX) * output_w / window_w));
    outputY = static_cast<int>(std::floor(static_cast<double>(windowY) * output_h / window_h));
  }
  return WindowToScreen(FitScreen(output_w, output_h, options_.squarePixels), outputX, outputY, screenX,
                        screenY);
}

void WindowHost::PointerAt(int windowX, int windowY) {
  int screenX = 0, screenY = 0;
  const bool overPicture = MapPointer(windowX, windowY, screenX, screenY);
  // The program draws its own cursor over the picture; over the bars the player needs the system's.
  ShowOsPointer(!overPicture);
  DeliverPointer(screenX, screenY);
}

void WindowHost::DeliverPointer(int screenX, int screenY) {
  const MouseDriverView before = MouseDriverState();
  MouseDriverMoved(screenX, screenY);
  if (recorder_.IsOpen()) {
    // A position already written is skipped, unless the program has put the pointer elsewhere since.
    const bool movedByProgram = before.x != driver_x_ || before.y != driver_y_;
    if (screenX != recorded_x_ || screenY != recorded_y_ || movedByProgram) {
      recorder_.Move(RecordingTime_ms(), screenX, screenY);
      recorded_x_ = screenX;
      recorded_y_ = screenY;
    }
  }
  const MouseDriverView after = MouseDriverState();
  driver_x_ = after.x;
  driver_y_ = after.y;
}

void WindowHost::DeliverButton(uint8_t sdlButton, bool down) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: MouseDriverButton(MouseButton::Left, down); break;
    case SDL_BUTTON_RIGHT: MouseDriverButton(MouseButton::Right, down); break;
    case SDL_BUTTON_MIDDLE: MouseDriverButton(MouseButton::Middle, down); return;
    default: return;
  }
  // Replays know the left and the right button only.
  if (recorder_.IsOpen()) recorder_.Button(RecordingTime_ms(), sdlButton == SDL_BUTTON_RIGHT, down);
}

void WindowHost::PushKey(uint8_t code) {
  KeyboardPush(code);
  if (recorder_.IsOpen()) recorder_.Key(RecordingTime_ms(), code);
}

void WindowHost::ShowOsPointer(bool shown) {
  if (shown == os_pointer_shown_) return;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
  os_pointer_shown_ = shown;
}

void WindowHost::UpdateOsPointerAfterResize() {
  // The picture moved under a resting pointer: it may now be over a bar, or over the picture.
  if (SDL_GetMouseFocus() != window_.get()) return;
  int windowX = 0, windowY = 0, screenX = 0, screenY = 0;
  SDL_GetMouseState(&windowX, &windowY);
  ShowOsPointer(!MapPointer(windowX, windowY, screenX, screenY));
}

void WindowHost::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_.get(), fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  present_forced_ = true;
}

void WindowHost::CloseRequested() {
  // Closing the last window also queues a quit event; it belongs to this same request.
  SDL_FlushEvent(SDL_QUIT);
  Halt(0);
}

// ---- Presenting ----------------------------------------------------------------------------

Letterbox WindowHost::OutputLetterbox() const {
  int output_w = 0, output_h = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &output_w, &output_h);
  return FitScreen(output_w, output_h, options_.squarePixels);
}

void WindowHost::Present() {
  presented_version_ = DisplayVersion();
  present_forced_ = false;
  last_present_ = SteadyClock::now();
  DrawFrame();
}

bool WindowHost::EnsureScaledTexture(int factorX, int factorY) {
  if (scaled_texture_ && factorX == scaled_factor_x_ && factorY == scaled_factor_y_) return true;
  scaled_texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                          ScreenWidth * factorX, ScreenHeight * factorY));
  if (!scaled_texture_) return false;
  SDL_SetTextureScaleMode(scaled_texture_.get(), SDL_ScaleModeLinear);
  scaled_factor_x_ = factorX;
  scaled_factor_y_ = factorY;
  return true;
}

void WindowHost::DrawFrame() {
  if (!renderer_ || !screen_texture_) return;
  // The visual page with the mouse cursor laid over it, in the colours of the palette.
  frame_ = VisualPage();
  DrawCursorOverlay(frame_);
  std::array<uint32_t, 16> argb{};
  const std::array<uint8_t, 16>& palette = CurrentPalette();
  for (size_t i = 0; i < argb.size(); ++i) argb[i] = 0xFF000000u | EgaCodeToRgb(palette[i]);
  void* pixels = nullptr;
  int pitch_bytes = 0;
  if (SDL_LockTexture(screen_texture_.get(), nullptr, &pixels, &pitch_bytes) == 0) {
    for (int y = 0; y < ScreenHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch_bytes);
      const uint8_t* colours = frame_.data() + y * ScreenWidth;
      for (int x = 0; x < ScreenWidth; ++x) row[x] = argb[colours[x] & 0x0F];
    }
    SDL_UnlockTexture(screen_texture_.get());
  }

  // Sharp scaling: whole-factor blocks first, at least as large as the letterbox in each
  // axis, then one smoothed step down to it, so rows and columns stay even and edges crisp.
  const Letterbox box = OutputLetterbox();
  int factorX = std::max(1, (box.width + ScreenWidth - 1) / ScreenWidth);
  int factorY = std::max(1, (box.height + ScreenHeight - 1) / ScreenHeight);
  if (max_texture_width_ > 0) factorX = std::clamp(factorX, 1, std::max(1, max_texture_width_ / ScreenWidth));
  if (max_texture_height_ > 0)
    factorY = std::clamp(factorY, 1, std::max(1, max_texture_height_ / ScreenHeight));
  SDL_Texture* picture = screen_texture_.get();
  if (EnsureScaledTexture(factorX, factorY) &&
      SDL_SetRenderTarget(renderer_.get(), scaled_texture_.get()) == 0) {
    SDL_RenderCopy(renderer_.get(), screen_texture_.get(), nullptr, nullptr);
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    picture = scaled_texture_.get();
  }

  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  const SDL_Rect target{box.x, box.y, box.width, box.height};
  SDL_RenderCopy(renderer_.get(), picture, nullptr, &target);
  SDL_RenderPresent(renderer_.get());
}

}  // namespace

std::unique_ptr<Host> MakeWindowHost(const WindowOptions& options) {
  return std::make_unique<WindowHost>(options);
}
