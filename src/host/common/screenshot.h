#pragma once
// Screenshots of the window (F12): the visible page without the cursor, as the player sees it,
// in the shape the window shows it or at the screen's own pixels, and the file names they take.
#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/graph.h"
#include "platform/hosting/display.h"

// The 4:3 shape of an EGA monitor at the screen's own width, and the screen's own pixels.
inline constexpr int ShotWidth = ScreenWidth;
inline constexpr int ShotHeight43 = ScreenWidth * 3 / 4;

// The page through the palette as width x height RGB pixels, 3 bytes each: every output pixel
// shows the screen pixel under its centre.
std::vector<uint8_t> ScreenshotPixels(const Page& page, const std::array<uint8_t, 16>& palette, int width,
                                      int height);
// Screen row under the centre of an output row of a picture height rows tall.
int ScreenRowOf(int outputRow, int height);

// tesselimbra-YYYYMMDD-HHMMSS.png of a local time, with -2, -3, ... for the later ones of a second.
std::string ScreenshotName(const std::tm& local, int sequence = 1);
