#include "host/common/window_scale.h"

#include <algorithm>
#include <cmath>

#include "platform/graph.h"

namespace {
// The share of the usable area, across and down, that a chosen window leaves free: one in this many.
constexpr int RoomShare = 20;
}  // namespace

int WindowWidthForScale(int scale, bool squarePixels) {
  if (squarePixels) return ScreenWidth * scale;
  return static_cast<int>(std::lround(ScreenHeight * scale * 4.0 / 3.0));
}

int FittingScale(int wanted, bool squarePixels, int usableWidth, int usableHeight) {
  for (int scale = wanted; scale > 1; --scale)
    if (WindowWidthForScale(scale, squarePixels) <= usableWidth && ScreenHeight * scale <= usableHeight)
      return scale;
  return 1;
}

int ScaleWithRoomToSpare(bool squarePixels, int usableWidth, int usableHeight) {
  const int roomWidth = usableWidth - usableWidth / RoomShare;
  const int roomHeight = usableHeight - usableHeight / RoomShare;
  return FittingScale(std::max(1, roomHeight / ScreenHeight), squarePixels, roomWidth, roomHeight);
}
