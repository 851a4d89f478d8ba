#pragma once
// The moves made and the time played on the board, shown in the window's title, and the best
// win of each picture and board kind, kept in a small text file in the current directory.
// None of it is part of the board's state: the saved game does not hold it, and a loaded game
// counts from 0.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "puzzle/puzzle_state.h"

// The best wins, one line each: picture name, pieces, moves, seconds.
inline constexpr const char* BestWinsFile = "BESTWINS.TXT";
inline constexpr const char* BestWinsNewFile = "BESTWINS.NEW";
// Held while a win reads and writes the best wins, so that the wins of two games both land.
inline constexpr const char* BestWinsLockFile = "BESTWINS.LCK";
// A longer file is not the game's: it is left alone and no best is kept.
inline constexpr size_t BestWinsMostBytes = size_t{1} << 20;
// The picture name of a board cut from whatever the picture area showed.
inline constexpr const char* NoPictureName = "-";
// The picture name of a loaded game saved by another run: the saved game does not name it.
inline constexpr const char* SavedGamePictureName = "LASTGAME";

struct PlayCountState {
  int32_t moves = 0;
  int32_t hints = 0;  // hints shown; a win after any is never kept as a best
  int64_t playedMs = 0;
  bool playing = false;  // PLAY's loop runs, so the time runs
  int64_t lastTickMs = 0;
  bool solved = false;   // won: the count stands until the next BUILD or LOAD
  bool newBest = false;  // the win beat the best kept for its picture and board kind
  std::string picture = NoPictureName;
  std::string savedPicture;  // the picture of the game this run saved last, if it did
};
extern PlayCountState PlayCount;

struct BestWin {
  std::string picture;
  int pieces = 0;
  int32_t moves = 0;
  int64_t seconds = 0;
};

// "TESSELIMBRA", "TESSELIMBRA - 37 moves - 2:14" or "TESSELIMBRA - solved in 37 moves - 2:14",
// with " - 3 hints" after the time once the player has asked for any.
std::string CountTitle(const PlayCountState& count);
// Minutes and seconds, "2:14"; from an hour on "1:02:14".
std::string PlayedTime(int64_t played_ms);
// Whether a win beats the best: fewer seconds, or as many in fewer moves.
bool BeatsBest(const BestWin& win, const BestWin& best);
// The record a line holds: a picture name and three numbers in range; nothing for any other line.
std::optional<BestWin> ParseBestWinLine(const std::string& line);
std::vector<BestWin> ParseBestWins(const std::string& text);
std::string FormatBestWins(const std::vector<BestWin>& wins);
// The file's text with the win in it: every record of its picture and board kind that it beats
// replaced, or a record added at the end when there is none; every other line kept as it is.
struct BestWinsUpdate {
  std::string text;
  bool known = false;    // a record of the picture and board kind was there
  bool newBest = false;  // the win beat it
};
BestWinsUpdate UpdateBestWins(const std::string& text, const BestWin& win);

// Hands the title of the count to the window.
void ShowCountTitle();
// The picture now in the picture area, as PATTERNS loaded it.
void CountPicture(const std::string& name);
// A new board (BUILD) or a loaded one (LOAD): moves, hints and time from 0.
void StartCount();
// PLAY's loop starts, runs a pass, ends: the time runs only in between.
void EnterPlayCount();
void TickPlayCount();
void LeavePlayCount();
// A piece moved.
void CountMove();
// A hint was shown.
void CountHint();
// The board of this kind is solved: the count stands and the win is kept if it is the best and
// came without hints.
void CountWin(const BoardKind& kind);
// The picture name of a game saved in this run comes back when it is loaded.
void SaveCountPicture();
void LoadCountPicture();

void ResetPlayCount();
