#pragma once
// The thumbnail: 83 x 59 colour numbers, indexed by the screen pixel where VIEW draws them,
// sampled from the picture area when a picture is loaded.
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

// The screen pixel that entry (x, y) samples: every sixth column from 139 (up to 631, right
// of the picture area) and every fifth row from 45.
inline constexpr int SampleX(int x) { return 139 + 6 * (x - ThumbnailLeft); }
inline constexpr int SampleY(int y) { return 45 + 5 * (y - ThumbnailTop); }

// Every entry of the thumbnail to 0.
void ClearThumbnail();
// Samples the thumbnail from the screen, with the mouse cursor hidden.
void CaptureThumbnail();
// The VIEW command: draws the thumbnail beside the board, or refuses when no puzzle is built.
void ViewThumbnail();
