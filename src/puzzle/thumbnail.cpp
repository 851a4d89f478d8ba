#include "puzzle/thumbnail.h"

ThumbnailPixels Thumbnail;

void ClearThumbnail() { Thumbnail = ThumbnailPixels{}; }
