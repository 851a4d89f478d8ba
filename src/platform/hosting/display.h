#pragma once
// What a host reads to present the screen: the pages, the palette and the cursor, and a
// version that tells when any of them may have changed (graph.h states the display contract).
#include <array>
#include <cstdint>

#include "platform/graph.h"
#include "platform/plain/ega_colour.h"

// A page: one colour number per pixel, row by row from the top left.
using Page = std::array<uint8_t, ScreenWidth * ScreenHeight>;

const Page& VisualPage();
int VisualPageNumber();
const Page& ActivePageData();
Page& ActivePageForWriting();
int ActivePageNumber();
const std::array<uint8_t, 16>& CurrentPalette();
// Incremented whenever what the player sees may have changed (visual page, palette, cursor).
uint64_t DisplayVersion();
void MarkDisplayChanged();

// The mouse driver's state as the host presents it.
struct MouseDriverView {
  int x = 0, y = 0;
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool cursorShown = false;
  int buttons = 0;
};
MouseDriverView MouseDriverState();
// Lays the graphics cursor over a copy of the visual page, if it is shown.
void DrawCursorOverlay(Page& frame);

// The end of a run: graphics and the display go, without counting as the program's CloseGraph.
void ReleaseDisplay();
