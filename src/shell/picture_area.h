#pragma once
// The picture area: the inside of the large sunken frame, where PATTERNS draws the picture and
// the boards are cut from it. Both bounds of each axis belong to it.
inline constexpr int PictureLeft = 125, PictureTop = 35, PictureRight = 625, PictureBottom = 335;
inline constexpr int PictureAreaWidth = PictureRight - PictureLeft + 1;
inline constexpr int PictureAreaHeight = PictureBottom - PictureTop + 1;
