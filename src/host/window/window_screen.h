#pragma once
// The window on the player's desktop: it shows the visual page with the cursor over it,
// letterboxed and sharply scaled, and maps pointer positions back to screen pixels. On a GPU it
// draws through one streaming texture; otherwise the processor scales only what changed into
// the window's own surface, and no GL driver is loaded at all.
#include <SDL.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/common/letterbox.h"
#include "host/common/pacing.h"
#include "host/common/sharp_scaler.h"
#include "host/common/window_scale.h"
#include "host/window/x11_canvas.h"
#include "platform/graph.h"
#include "platform/hosting/display.h"

struct ScreenOptions {
  int scale = 0;              // first window size as a multiple of 350 rows; 0 picks one
  bool squarePixels = false;  // 1:1 instead of the 4:3 shape of an EGA monitor
  bool fullscreen = false;
};

class WindowScreen {
 public:
  explicit WindowScreen(const ScreenOptions& options) : options_(options) {}
  ~WindowScreen();
  WindowScreen(const WindowScreen&) = delete;
  WindowScreen& operator=(const WindowScreen&) = delete;

  // Makes the window on first use, shows it again after a Close; it lasts as long as the screen.
  bool Open(std::string& reason);
  // Hides the window.
  void Close();
  bool IsOpen() const { return window_ != nullptr && shown_; }
  // Whether the window is drawn through a renderer (a GPU's, or the one the player chose).
  bool UsesRenderer() const { return renderer_ != nullptr; }
  SDL_Window* Window() const { return window_.get(); }

  // Whether what the player sees differs from what was presented last.
  bool Changed() const { return forced_ || DisplayVersion() != presented_version_; }
  // The next present draws everything, changed or not (the window was exposed or resized).
  void ForcePresent() { forced_ = true; }
  void Present();
  // The renderer lost its textures: they are made again before the next present.
  void DeviceReset();

  pacing::microseconds RefreshInterval() const { return refresh_interval_; }
  void ReadRefreshInterval();

  // Window position to screen pixel, held inside the screen; false over the bars.
  bool MapPointer(int windowX, int windowY, int& screenX, int& screenY) const;
  // The program draws its own cursor over the picture; over the bars the player needs the system's.
  void ShowOsPointer(bool shown);
  // The picture moved under a resting pointer: it may now be over a bar, or over the picture.
  void UpdateOsPointerAfterResize();
  void ToggleFullscreen();
  // The window's title, kept for a window made later.
  void SetTitle(const std::string& title);
  bool SquarePixels() const { return options_.squarePixels; }

 private:
  struct SdlDestroy {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
  };
  int FirstScale() const;
  bool CreateRenderer();
  bool CreateScreenTexture();
  bool EnsureScaledTexture(ScaleFactors factors);
  void OutputSize(int& width, int& height) const;
  void DrawThroughRenderer();
  void DrawIntoSurface(bool forced);

  struct SurfaceDestroy {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
  };

  ScreenOptions options_;
  bool video_initialised_ = false;
  std::unique_ptr<SDL_Window, SdlDestroy> window_;
  std::unique_ptr<SDL_Renderer, SdlDestroy> renderer_;
  std::unique_ptr<SDL_Texture, SdlDestroy> screen_texture_;  // one texel per screen pixel
  std::unique_ptr<SDL_Texture, SdlDestroy> scaled_texture_;  // blown up by whole factors, drawn smoothed
  ScaleFactors scaled_factors_{0, 0};
  int max_texture_width_ = 0;  // 0 when the renderer sets no limit
  int max_texture_height_ = 0;
  Page frame_{};
  // The software path: what the window shows now, and the scaling in force.
  Page shown_frame_{};
  std::array<uint8_t, 16> shown_palette_{};
  SharpScaler scaler_;
  int surface_width_ = 0;  // 0 until the surface holds a whole picture
  int surface_height_ = 0;
  std::unique_ptr<SDL_Surface, SurfaceDestroy> staging_;  // for a window surface not in 0x00RRGGBB
  X11Canvas canvas_;  // on X11, how changes within the picture reach the window
  bool shown_ = false;
  pacing::microseconds refresh_interval_ = pacing::RefreshInterval(pacing::DefaultRefreshRate_hz);
  uint64_t presented_version_ = 0;
  bool forced_ = true;
  bool os_pointer_shown_ = true;
  std::string title_ = "TESSELIMBRA";
};
