#pragma once
// The one palette of the screen: 0 black, 1-11 the picture's colours, 12-15 the interface.
#include "platform/graph.h"

extern PaletteType GamePalette;

// The start-up codes: 0 black, 1-11 the EGA codes 1-11, 12 green, 13 dark grey,
// 14 light grey, 15 white.
void InitGamePalette();
// Puts all 16 entries in force at once, pixels already drawn included.
void ApplyGamePalette();
// Back to the state before start-up: every entry 0, size 16.
void ResetGamePalette();
