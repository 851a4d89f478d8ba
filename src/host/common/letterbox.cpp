// Where the screen lies in the window, and which screen pixel a window pixel shows.
#include "host/common/letterbox.h"

#include <algorithm>
#include <cstdint>

#include "platform/graph.h"

namespace {

// The shape of the picture as width : height.
struct Shape {
  int64_t width = 4;
  int64_t height = 3;
};

constexpr Shape MonitorShape{4, 3};
constexpr Shape SquarePixelShape{ScreenWidth, ScreenHeight};

// numerator / denominator rounded to the nearest integer, halves up; both non-negative.
int RoundedQuotient(int64_t numerator, int64_t denominator) {
  return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
}

// numerator / denominator rounded down, also for a negative numerator; denominator positive.
int64_t FloorQuotient(int64_t numerator, int64_t denominator) {
  const int64_t quotient = numerator / denominator;
  return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

// One axis of WindowToScreen: the screen pixel held inside 0..pixels-1, and whether the
// window pixel lies inside the picture on that axis.
bool MapAxis(int window, int start, int extent, int pixels, int& screen) {
  const int64_t offset = static_cast<int64_t>(window) - start;
  const int64_t mapped = FloorQuotient(offset * pixels, extent);
  screen = static_cast<int>(std::clamp<int64_t>(mapped, 0, pixels - 1));
  return offset >= 0 && offset < extent;
}

}  // namespace

Letterbox FitScreen(int windowWidth, int windowHeight, bool squarePixels) {
  const Shape shape = squarePixels ? SquarePixelShape : MonitorShape;
  const int64_t w = std::max(windowWidth, 0);
  const int64_t h = std::max(windowHeight, 0);
  Letterbox box;
  // A window wider than the shape keeps its height and gets bars left and right; a taller
  // one keeps its width and gets bars above and below.
  if (w * shape.height >= h * shape.width) {
    box.height = static_cast<int>(h);
    box.width = RoundedQuotient(h * shape.width, shape.height);
  } else {
    box.width = static_cast<int>(w);
    box.height = RoundedQuotient(w * shape.height, shape.width);
  }
  box.width = std::max(box.width, 1);
  box.height = std::max(box.height, 1);
  box.x = static_cast<int>(w - box.width) / 2;
  box.y = static_cast<int>(h - box.height) / 2;
  return box;
}

bool WindowToScreen(const Letterbox& box, int windowX, int windowY, int& screenX, int& screenY) {
  if (box.width <= 0 || box.height <= 0) {
    screenX = 0;
    screenY = 0;
    return false;
  }
  const bool insideX = MapAxis(windowX, box.x, box.width, ScreenWidth, screenX);
  const bool insideY = MapAxis(windowY, box.y, box.height, ScreenHeight, screenY);
  return insideX && insideY;
}

ScaleFactors SharpScaleFactors(const Letterbox& box, int maxTextureWidth, int maxTextureHeight) {
  ScaleFactors factors;
  factors.x = std::max(1, (box.width + ScreenWidth - 1) / ScreenWidth);
  factors.y = std::max(1, (box.height + ScreenHeight - 1) / ScreenHeight);
  if (maxTextureWidth > 0) factors.x = std::clamp(factors.x, 1, std::max(1, maxTextureWidth / ScreenWidth));
  if (maxTextureHeight > 0)
    factors.y = std::clamp(factors.y, 1, std::max(1, maxTextureHeight / ScreenHeight));
  return factors;
}

OutputPoint WindowToOutput(int windowX, int windowY, int windowWidth, int windowHeight, int outputWidth,
                           int outputHeight) {
  if (windowWidth <= 0 || windowHeight <= 0) return {windowX, windowY};
  return {static_cast<int>(FloorQuotient(static_cast<int64_t>(windowX) * outputWidth, windowWidth)),
          static_cast<int>(FloorQuotient(static_cast<int64_t>(windowY) * outputHeight, windowHeight))};
}
