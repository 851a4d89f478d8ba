#include "host/window_screen.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "platform/mouse_driver.h"

namespace {

constexpr const char* WindowTitle = "TESSELIMBRA";
constexpr int LargestChosenScale = 2;

// The first window's width for a scale: 350 rows per scale step in the chosen shape.
int WindowWidthForScale(int scale, bool squarePixels) {
  if (squarePixels) return ScreenWidth * scale;
  return static_cast<int>(std::lround(ScreenHeight * scale * 4.0 / 3.0));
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

}  // namespace

bool WindowScreen::Open(std::string& reason) {
  if (window_) return true;
  // The reason is read before any clean-up, which may overwrite SDL's error text.
  const auto fail = [this, &reason]() {
    reason = SDL_GetError();
    Close();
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
      SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags));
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
  forced_ = true;
  return true;
}

void WindowScreen::Close() {
  scaled_texture_.reset();
  screen_texture_.reset();
  scaled_factors_ = {0, 0};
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

int WindowScreen::FirstScale() const {
  if (options_.scale > 0) return options_.scale;
  // The largest scale whose window fits the part of the display that windows may use.
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return LargestChosenScale;
  for (int scale = LargestChosenScale; scale > 1; --scale)
    if (WindowWidthForScale(scale, options_.squarePixels) <= usable.w && ScreenHeight * scale <= usable.h)
      return scale;
  return 1;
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
  CreateScreenTexture();
  forced_ = true;
}

void WindowScreen::ReadRefreshInterval() {
  int rate_hz = 0;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_.get());
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) rate_hz = mode.refresh_rate;
  refresh_interval_ = pacing::RefreshInterval(rate_hz);
}

bool WindowScreen::MapPointer(int windowX, int windowY, int& screenX, int& screenY) const {
  int window_w = 0, window_h = 0, output_w = 0, output_h = 0;
  SDL_GetWindowSize(window_.get(), &window_w, &window_h);
  SDL_GetRendererOutputSize(renderer_.get(), &output_w, &output_h);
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
  SDL_SetWindowFullscreen(window_.get(), fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  forced_ = true;
}

Letterbox WindowScreen::OutputLetterbox() const {
  int output_w = 0, output_h = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &output_w, &output_h);
  return FitScreen(output_w, output_h, options_.squarePixels);
}

void WindowScreen::Present() {
  presented_version_ = DisplayVersion();
  forced_ = false;
  DrawFrame();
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

void WindowScreen::DrawFrame() {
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

  // Whole-factor blocks first, then one smoothed step down to the letterbox, so rows and
  // columns stay even and edges crisp.
  const Letterbox box = OutputLetterbox();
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
