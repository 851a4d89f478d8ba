#pragma once
// SAVE and LOAD: one game in progress kept in LASTGAME.MOS in the current directory, with its
// board, every pixel of the picture area and the thumbnail (not the palette).
//
// File layout: "Puzzle25" or "Puzzle100" and CR LF; the board in reading order, each number
// in decimal followed by one space; the picture area row by row (301 rows of 501 colour
// bytes); CR LF; the thumbnail row by row (59 rows of 83 bytes); nothing after.

// The saved game, and the file SAVE writes first and puts in its place once it is complete.
inline constexpr const char* SavedGameFile = "LASTGAME.MOS";
inline constexpr const char* SavedGameNewFile = "LASTGAME.NEW";

// The SAVE command. A failed write leaves the previous saved game as it was.
void SaveGame();
// The LOAD command. The whole file is checked before anything changes; a damaged one changes
// nothing.
void LoadGame();
