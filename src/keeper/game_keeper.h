#pragma once
// The game in progress kept for the player beside the saved game, so that it comes back at the
// next start as it was left: RESUME.MOS in the saved game's layout, and RESUME.PAL, which holds
// LASTGAME.PAL's layout of its colours followed by one line of what the keeper counts:
//   MOVES HINTS PLAYED_MS NUMBERS VIEW PICTURE CR LF
// (NUMBERS and VIEW 1 when the labels or the thumbnail were shown, else 0). Both are written as
// SAVE writes its pair: whole and together, or not at all. The picture is kept without the
// labels, which are drawn again when they were shown. Nothing is kept until the program asks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr const char* KeptGameFile = "RESUME.MOS";
inline constexpr const char* KeptGameNewFile = "RESUME.NEW";
inline constexpr const char* KeptPaletteFile = "RESUME.PAL";
inline constexpr const char* KeptPaletteNewFile = "RESUMPAL.NEW";
// The longest line of counts RESUME.PAL holds after its palette layout.
inline constexpr size_t KeptCountsMostBytes = 96;
// A game that changes is written at most this often; every way out writes it at once.
inline constexpr int64_t KeepEveryMs = 10000;

// What RESUME.PAL keeps after the palette layout.
struct KeptCounts {
  int32_t moves = 0;
  int32_t hints = 0;
  int64_t playedMs = 0;
  bool numbers = false;
  bool view = false;
  std::string picture;
};
std::string FormatKeptCounts(const KeptCounts& counts);
// The counts a line holds as FormatKeptCounts writes it; nothing for anything else.
std::optional<KeptCounts> ParseKeptCounts(const std::string& line);

// From now on the game in progress is kept and brought back (the window's runs); off, as at
// first, for a replay. The resets of a run leave it as it is.
void KeepGamesInProgress(bool on);
// The board or what shows of it changed: it is taken as it is now, and written when due.
void KeptGameChanged();
// Writes what changed once KeepEveryMs has passed since the last write, or at once when the host
// asks for it.
void KeepGameWhenDue();
// A way out: the game in progress is written now, with the time played so far.
void KeepGameNow();
// The board is won or gone: nothing is kept from now on until the next board.
void KeptGameGone();
// At start-up, with no other game in the folder: what a write of the kept game stopped on its way
// left is put in place when it makes a whole pair, and every other temporary of it goes.
void TidyKeptGame();
// After the start-up: the kept game comes back as LOAD brings a saved game back, with its
// labels, thumbnail and counts; a kept game that is not whole is set aside under RESUME-N.MOS
// and RESUME-N.PAL, and the game starts as it always did.
void BringBackKeptGame();
// The keeper back to its start: nothing taken.
void ResetGameKeeper();
