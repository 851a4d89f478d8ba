/*
 * Fills one shared table of 16 EGA codes and hands it to the graphics library; the screen changes
 * only when ApplyGamePalette runs.
 */
#include "picture/game_palette.h"

PaletteType GamePalette;

void InitGamePalette() {
  GamePalette.colors[0] = 0;
  for (int i = 1; i <= 11; ++i) GamePalette.colors[i] = static_cast<uint8_t>(i);
  GamePalette.colors[12] = 2;
  GamePalette.colors[13] = 56;
  GamePalette.colors[14] = 7;
  GamePalette.colors[15] = 63;
}

void ApplyGamePalette() {
  GamePalette.size = 16;
  SetAllPalette(GamePalette);
}

void ResetGamePalette() { GamePalette = PaletteType{}; }
