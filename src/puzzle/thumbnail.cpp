/*
 * Keeps a reduced copy of the on-screen picture in one shared array, which capturing fills and
 * VIEW paints back pixel by pixel.
 */
#include "puzzle/thumbnail.h"

#include "mouse/mouse.h"
#include "platform/graph.h"
#include "puzzle/puzzle_state.h"

ThumbnailPixels Thumbnail;

void ClearThumbnail() { Thumbnail = ThumbnailPixels{}; }

void CaptureThumbnail() {
  // A cursor left showing over the picture could be sampled into the thumbnail.
  HideMouse();
  for (int y = ThumbnailTop; y <= ThumbnailBottom; ++y)
    for (int x = ThumbnailLeft; x <= ThumbnailRight; ++x)
      Thumbnail.At(x, y) = GetPixel(SampleX(x), SampleY(y));
  ShowMouse();
}

void ViewThumbnail() {
  if (BuiltKindOrRefuse() == nullptr) return;
  HideMouse();
  for (int y = ThumbnailTop; y <= ThumbnailBottom; ++y)
    for (int x = ThumbnailLeft; x <= ThumbnailRight; ++x) PutPixel(x, y, Thumbnail.At(x, y));
  ShowMouse();
}
