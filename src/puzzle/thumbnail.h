#pragma once
// The thumbnail: 83 x 59 colour numbers, indexed by the screen pixel where VIEW draws them.
#include <array>
#include <cstdint>

inline constexpr int ThumbnailLeft = 14, ThumbnailRight = 96;
inline constexpr int ThumbnailTop = 236, ThumbnailBottom = 294;
inline constexpr int ThumbnailWidth = ThumbnailRight - ThumbnailLeft + 1;
inline constexpr int ThumbnailHeight = ThumbnailBottom - ThumbnailTop + 1;

struct ThumbnailPixels {
  std::array<std::array<int16_t, ThumbnailHeight>, ThumbnailWidth> cells{};
  // Indexed by screen x 14-96 and y 236-294.
  int16_t& At(int x, int y) { return cells[x - ThumbnailLeft][y - ThumbnailTop]; }
  int16_t At(int x, int y) const { return cells[x - ThumbnailLeft][y - ThumbnailTop]; }
};

extern ThumbnailPixels Thumbnail;

// Every entry of the thumbnail to 0.
void ClearThumbnail();
