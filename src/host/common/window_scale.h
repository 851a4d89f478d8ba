#pragma once
// The first window's size: 350 rows per scale step, in the 4:3 shape of an EGA monitor or in
// square pixels, chosen to fit the part of the display that windows may use.

// The first window's width for a scale: 350 rows per scale step in the chosen shape.
int WindowWidthForScale(int scale, bool squarePixels);

// The largest scale up to the one wanted whose window fits a usable area of the display; 1 when
// none does.
int FittingScale(int wanted, bool squarePixels, int usableWidth, int usableHeight);

// The first window's scale when none is asked for: the largest whose window leaves a twentieth of
// the usable area free across and down, room for the frame and title bar a window manager adds at
// any desktop scaling; 1 when none does.
int ScaleWithRoomToSpare(bool squarePixels, int usableWidth, int usableHeight);
