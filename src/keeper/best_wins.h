#pragma once
// The best win of each picture and board kind, kept in a small text file in the current
// directory, one line each: picture name, pieces, moves, seconds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* BestWinsFile = "BESTWINS.TXT";
inline constexpr const char* BestWinsNewFile = "BESTWINS.NEW";
// The lock file earlier versions held while a win was written. The folder lock keeps every other
// game out of the folder, so a win needs none; an empty one left behind is tidied away.
inline constexpr const char* BestWinsLockFile = "BESTWINS.LCK";
// A longer file is not the game's: it is left alone and no best is kept.
inline constexpr size_t BestWinsMostBytes = size_t{1} << 20;
// The picture name of a board cut from whatever the picture area showed.
inline constexpr const char* NoPictureName = "-";

struct BestWin {
  std::string picture;
  int pieces = 0;
  int32_t moves = 0;
  int64_t seconds = 0;
};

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

// Puts the win into the file when the file holds no record of its picture and board kind or one
// it beats; true when it beat one. A file that cannot be read or written costs only the record.
bool KeepWin(const BestWin& win);
// What KeepWin did with a win: kept it as the first of its picture and board kind, kept it
// over the record it beat, or kept nothing.
enum class KeptWin : uint8_t { NotKept, First, Beaten };
KeptWin KeepWinRecord(const BestWin& win);
// The best win kept for this picture and board kind; nothing when there is none or the file
// cannot be read.
std::optional<BestWin> FindBestWin(const std::string& picture, int pieces);
// At start-up, with no other game in the folder: the temporaries of wins written by games that
// are gone, and an empty lock file of an earlier version, go.
void TidyBestWins();
