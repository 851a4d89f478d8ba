#include "host/window/window_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/common/gpu_probe.h"
#include "host/window/video_start.h"
#include "host/window/x11_window_manager.h"
#include "platform/dos.h"
#include "platform/hosting/display.h"
#include "platform/hosting/standard_streams.h"
#include "platform/mouse_driver.h"

namespace {

// The first window's scale when the display's usable area is unknown.
constexpr int ScaleWithoutDisplayBounds = 2;
// The most window pixels a present sends past SDL: 256 KiB, more than the clock panel needs in a
// 3840 x 2160 window, far less than a picture.
constexpr int64_t DirectSendPixels = 65536;

// Whether a window surface keeps its pixels as 0x00RRGGBB words, which the scaler writes.
bool HoldsRgbWords(const SDL_Surface* surface) {
  const SDL_PixelFormat* f = surface->format;
  return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0x00FF00 && f->Bmask == 0x0000FF;
}

}  // namespace

WindowScreen::~WindowScreen() {
  canvas_.Detach();
  staging_.reset();
  scaled_texture_.reset();
  screen_texture_.reset();
  renderer_.reset();
  window_.reset();
  if (video_initialised_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // With nothing else of SDL in use, its own helpers (the desktop bus link) go as well.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
}

bool WindowScreen::Open(std::string& reason) {
  if (window_) {
    // The one window of the run comes back; it is never made a second time.
    if (!shown_) SDL_ShowWindow(window_.get());
    shown_ = true;
    forced_ = true;
    return true;
  }
  // The reason is read before any clean-up, which may overwrite SDL's error text.
  const auto fail = [this, &reason]() {
    reason = SDL_GetError();
    renderer_.reset();
    window_.reset();
    return false;
  };
  // A window drawn by the processor goes straight to the window system, never through a
  // renderer that SDL would make behind the window surface.
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool gpu = RealGpuPresent();
  const bool useRenderer = chosen != nullptr || gpu;
  if (!gpu) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!video_initialised_) {
    if (!StartVideo()) return fail();
    video_initialised_ = true;
  }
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
  // A GL renderer needs a GL window; asking for one now keeps SDL from making the window again.
  if (useRenderer && (chosen == nullptr || std::string_view(chosen).rfind("opengl", 0) == 0))
    flags |= SDL_WINDOW_OPENGL;
  // Centred in the part of the display that windows may use, so that it is wholly inside it.
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (SDL_Rect usable{};
      SDL_GetDisplayUsableBounds(0, &usable) == 0 && width <= usable.w && height <= usable.h) {
    x = usable.x + (usable.w - width) / 2;
    y = usable.y + (usable.h - height) / 2;
  }
  window_.reset(SDL_CreateWindow(title_.c_str(), x, y, width, height, flags));
  if (!window_) return fail();
  if (useRenderer && !CreateRenderer()) {
    // No renderer after all: the processor draws into the window surface.
    renderer_.reset();
    SDL_ClearError();
  }
  if (!renderer_) canvas_.Attach(window_.get());
  ReadRefreshInterval();
  shown_ = true;
  forced_ = true;
  surface_width_ = 0;
  surface_height_ = 0;
  return true;
}

bool WindowScreen::CreateRenderer() {
  // No vsync: the host paces its presents itself and must never spin inside one.
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_TARGETTEXTURE));
  if (!renderer_) return false;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
    max_texture_width_ = info.max_texture_width;
    max_texture_height_ = info.max_texture_height;
  }
  return CreateScreenTexture();
}

void WindowScreen::Close() {
  if (window_ && shown_) SDL_HideWindow(window_.get());
  shown_ = false;
  ShowOsPointer(true);
}

int WindowScreen::FirstScale() const {
  // A scale asked for is kept when its window fits the part of the display that windows may use,
  // else lowered until it does; without one the window takes the screen's size, with room to spare.
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
    return options_.scale > 0 ? options_.scale : ScaleWithoutDisplayBounds;
  if (options_.scale <= 0) return ScaleWithRoomToSpare(options_.squarePixels, usable.w, usable.h);
  const int scale = FittingScale(options_.scale, options_.squarePixels, usable.w, usable.h);
  if (scale != options_.scale)
    StandardError() << "tesselimbra: a window of scale " << options_.scale << " does not fit the display ("
                    << usable.w << " x " << usable.h << " usable); scale " << scale << " instead\n"
                    << std::flush;
  return scale;
}

bool WindowScreen::CreateScreenTexture() {
  screen_texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, ScreenWidth, ScreenHeight));
  if (!screen_texture_) return false;
  SDL_SetTextureScaleMode(screen_texture_.get(), SDL_ScaleModeNearest);
  scaled_texture_.reset();
  scaled_factors_ = {0, 0};
  return true;
}

void WindowScreen::DeviceReset() {
  if (renderer_) CreateScreenTexture();
  forced_ = true;
}

void WindowScreen::ReadRefreshInterval() {
  int rate_hz = 0;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_.get());
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) rate_hz = mode.refresh_rate;
  refresh_interval_ = pacing::RefreshInterval(rate_hz);
}

void WindowScreen::OutputSize(int& width, int& height) const {
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  } else {
    SDL_GetWindowSizeInPixels(window_.get(), &width, &height);
  }
}

bool WindowScreen::MapPointer(int windowX, int windowY, int& screenX, int& screenY) const {
  int window_w = 0, window_h = 0, output_w = 0, output_h = 0;
  SDL_GetWindowSize(window_.get(), &window_w, &window_h);
  OutputSize(output_w, output_h);
  const OutputPoint output = WindowToOutput(windowX, windowY, window_w, window_h, output_w, output_h);
  return WindowToScreen(FitScreen(output_w, output_h, options_.squarePixels), output.x, output.y, screenX,
                        screenY);
}

void WindowScreen::ShowOsPointer(bool shown) {
  if (shown == os_pointer_shown_) return;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
  os_pointer_shown_ = shown;
}

void WindowScreen::UpdateOsPointerAfterResize() {
  if (SDL_GetMouseFocus() != window_.get()) return;
  int windowX = 0, windowY = 0, screenX = 0, screenY = 0;
  SDL_GetMouseState(&windowX, &windowY);
  ShowOsPointer(!MapPointer(windowX, windowY, screenX, screenY));
}

void WindowScreen::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
  // Without a window manager to grant it the window quietly stays as it is, and clicks are mapped
  // into it as before.
  if (!fullscreen && !CanGrantFullscreen(window_.get())) return;
  SDL_SetWindowFullscreen(window_.get(), fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  forced_ = true;
}

void WindowScreen::Present() {
  const bool forced = forced_;
  presented_version_ = DisplayVersion();
  forced_ = false;
  if (!window_) return;
  // The visual page with the mouse cursor laid over it.
  frame_ = VisualPage();
  DrawCursorOverlay(frame_);
  if (renderer_) {
    DrawThroughRenderer();
  } else {
    DrawIntoSurface(forced);
  }
}

bool WindowScreen::EnsureScaledTexture(ScaleFactors factors) {
  if (scaled_texture_ && factors.x == scaled_factors_.x && factors.y == scaled_factors_.y) return true;
  scaled_texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                          ScreenWidth * factors.x, ScreenHeight * factors.y));
  if (!scaled_texture_) return false;
  SDL_SetTextureScaleMode(scaled_texture_.get(), SDL_ScaleModeLinear);
  scaled_factors_ = factors;
  return true;
}

void WindowScreen::DrawThroughRenderer() {
  if (!screen_texture_) return;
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

  // Whole-factor blocks first, then one smoothed step down to the letterbox, so rows and
  // columns stay even and edges crisp.
  int output_w = 0, output_h = 0;
  OutputSize(output_w, output_h);
  const Letterbox box = FitScreen(output_w, output_h, options_.squarePixels);
  SDL_Texture* picture = screen_texture_.get();
  if (EnsureScaledTexture(SharpScaleFactors(box, max_texture_width_, max_texture_height_)) &&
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

void WindowScreen::DrawIntoSurface(bool forced) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (surface == nullptr) return;
  const std::array<uint8_t, 16>& palette = CurrentPalette();
  // A new size or new colours redraw everything, bars included; otherwise only what changed.
  const bool whole =
      surface->w != surface_width_ || surface->h != surface_height_ || palette != shown_palette_;
  if (whole) {
    const Letterbox box = FitScreen(surface->w, surface->h, options_.squarePixels);
    scaler_.Fit(box, SharpScaleFactors(box, 0, 0));
  }
  const std::vector<PixelRect> changed =
      whole ? std::vector<PixelRect>{{0, 0, ScreenWidth, ScreenHeight}} : ChangedRects(shown_frame_, frame_);
  if (changed.empty()) {
    // Nothing new, but the window system lost what it showed: send the surface again.
    if (forced) SDL_UpdateWindowSurface(window_.get());
    return;
  }

  SDL_Surface* target = surface;
  if (!HoldsRgbWords(surface)) {
    if (!staging_ || staging_->w != surface->w || staging_->h != surface->h)
      staging_.reset(SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888));
    if (!staging_) return;
    target = staging_.get();
  }
  std::array<uint32_t, 16> rgb{};
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = EgaCodeToRgb(palette[i]);
  if (whole) SDL_FillRect(target, nullptr, 0);
  std::vector<SDL_Rect> rects;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  auto* pixels = static_cast<uint32_t*>(target->pixels);
  const int pitch_pixels = target->pitch / 4;
  for (const PixelRect& screenRect : changed) {
    const PixelRect out = scaler_.OutputRectFor(screenRect);
    if (out.width <= 0 || out.height <= 0) continue;
    scaler_.Draw(frame_, rgb, out, pixels, pitch_pixels);
    rects.push_back({out.x, out.y, out.width, out.height});
  }
  // A small change, such as the clock's tick, goes straight to the X server without waiting for
  // its reply; everything else through SDL, whose shared memory suits large pictures best.
  int64_t changedPixels = 0;
  for (const SDL_Rect& rect : rects) changedPixels += int64_t{rect.w} * rect.h;
  const bool direct = !forced && !whole && changedPixels <= DirectSendPixels && target == surface &&
                      !SDL_MUSTLOCK(target) && canvas_.Attached();
  if (direct) {
    std::vector<CanvasRect> sent;
    for (const SDL_Rect& rect : rects) sent.push_back({rect.x, rect.y, rect.w, rect.h});
    canvas_.Send(pixels, surface->w, surface->h, pitch_pixels, sent);
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (whole) rects.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
  if (target != surface)
    for (SDL_Rect& rect : rects) SDL_BlitSurface(target, &rect, surface, &rect);
  if (forced || whole) {
    SDL_UpdateWindowSurface(window_.get());
  } else if (!direct) {
    SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(), static_cast<int>(rects.size()));
  }
  shown_frame_ = frame_;
  shown_palette_ = palette;
  surface_width_ = surface->w;
  surface_height_ = surface->h;
}

void WindowScreen::SetTitle(const std::string& title) {
  title_ = title;
  if (window_) SDL_SetWindowTitle(window_.get(), title_.c_str());
}
