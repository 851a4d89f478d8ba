#pragma once
// SAVE and LOAD: one game in progress kept in LASTGAME.MOS in the current directory, with its
// board, every pixel of the picture area and the thumbnail; its colours beside it in LASTGAME.PAL.
//
// LASTGAME.MOS: "Puzzle25" or "Puzzle100" and CR LF; the board in reading order, each number
// in decimal followed by one space; the picture area row by row (301 rows of 501 colour
// bytes); CR LF; the thumbnail row by row (59 rows of 83 bytes); nothing after.
//
// LASTGAME.PAL, 15 bytes: the EGA codes (0-63) of palette entries 1 to 11, one byte each, then
// the CRC-32 (the polynomial of zlib and PNG) of every byte of the LASTGAME.MOS it belongs to,
// least significant byte first. A saved game without it, or with one that is not whole or
// belongs to another LASTGAME.MOS, loads in the colours in force.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The saved game, and the file SAVE writes first and puts in its place once it is complete.
inline constexpr const char* SavedGameFile = "LASTGAME.MOS";
inline constexpr const char* SavedGameNewFile = "LASTGAME.NEW";
// The saved game's colours, and the file written first for them.
inline constexpr const char* SavedPaletteFile = "LASTGAME.PAL";
inline constexpr const char* SavedPaletteNewFile = "LASTPAL.NEW";
inline constexpr size_t SavedPaletteBytes = 15;

// The bytes of LASTGAME.PAL for the picture colours 1-11 and the saved game's bytes.
std::array<uint8_t, SavedPaletteBytes> SavedPaletteLayout(const std::array<uint8_t, 11>& codes,
                                                          const std::vector<uint8_t>& savedGame);
// The colours 1-11 that LASTGAME.PAL holds for these saved-game bytes; none when the file is
// not whole, holds a code above 63, or belongs to other bytes.
std::optional<std::array<uint8_t, 11>> SavedPaletteCodes(const std::vector<uint8_t>& palette,
                                                         const std::vector<uint8_t>& savedGame);

// The SAVE command: the game and its colours are put in place together, or "Cannot save game."
// says that neither was, and the previous pair stays as it was.
void SaveGame();
// At start-up, with no other game in the folder: what a SAVE stopped on its way left is put in
// place when it makes a whole pair, and every other temporary of the saved game goes.
void TidySavedGame();

// A game file and its palette file written as a pair, as SAVE writes LASTGAME.MOS and LASTGAME.PAL.
struct GamePairFiles {
  const char* game;
  const char* gameNew;
  const char* palette;
  const char* paletteNew;
};
// TidySavedGame for another pair, whose palette file may hold up to extraBytes after the layout.
void TidyGamePair(const GamePairFiles& files, size_t extraBytes);
// The bytes SAVE would write for the game in progress; none when no board is built.
std::vector<uint8_t> GameInProgressLayout();
// The bytes of LASTGAME.PAL for the colours in force beside these saved-game bytes.
std::array<uint8_t, SavedPaletteBytes> PaletteLayoutInForce(const std::vector<uint8_t>& savedGame);
// Puts a game laid out as SAVE writes it in place, as LOAD does, without a message and without
// telling the play events; false, with nothing changed, when the bytes are not such a game.
bool InstallGameLayout(const std::vector<uint8_t>& bytes);
// The LOAD command. The whole file is checked before anything changes; a damaged one changes
// nothing.
void LoadGame();
