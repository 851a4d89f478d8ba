#pragma once
// The score of the board in play: the moves made and the time played, shown in the window's
// title, and the win kept among the best wins. The keeper hears the game only through its play
// events. None of it is part of the board's state: the saved game does not hold it, and a
// loaded game counts from 0.
#include <cstdint>
#include <optional>
#include <string>

#include "keeper/best_wins.h"

// The picture name of a loaded game saved by another run: the saved game does not name it.
inline constexpr const char* SavedGamePictureName = "LASTGAME";
// The first line of README's "How to play", which F1 puts in the title for HowToPlayShownMs.
inline constexpr const char* HowToPlayLine =
    "PATTERNS picks a picture, BUILD cuts it into a board, PLAY slides it home";
inline constexpr int64_t HowToPlayShownMs = 4000;

struct ScoreState {
  int32_t moves = 0;
  int32_t hints = 0;  // hints shown; a win after any is never kept as a best
  int64_t playedMs = 0;
  bool playing = false;  // PLAY's loop runs, so the time runs
  int64_t lastTickMs = 0;
  bool solved = false;            // won: the score stands until the next BUILD or LOAD
  bool newBest = false;           // the win beat the best kept for its picture and board kind
  bool firstBest = false;         // the win was the first kept for its picture and board kind
  bool solutionShown = false;     // PLAY showed the solution: the win is never kept as a best
  std::optional<BestWin> best;    // the best kept for the picture and board in play, read at PLAY
  int64_t howToPlayUntilMs = -1;  // the title shows HowToPlayLine until then
  std::string picture = NoPictureName;
  std::string savedPicture;  // the picture of the game this run saved last, if it did
};
extern ScoreState Score;

// "TESSELIMBRA", "TESSELIMBRA - 37 moves - 2:14" or "TESSELIMBRA - solved in 37 moves - 2:14",
// with " - 3 hints" after the time once the player has asked for any and " - solution shown"
// once PLAY showed it; during PLAY the best kept follows (" - best 30 moves 1:50"), after a win
// that was kept " - a new best" or " - a first best".
std::string ScoreTitle(const ScoreState& score);
// Minutes and seconds, "2:14"; from an hour on "1:02:14".
std::string PlayedTime(int64_t played_ms);

// From now on the game's play events reach the keeper; hands its title to the window, and tells
// it when PLAY starts and stops.
void AttachScoreKeeper();
// The score back to its start, and the keeper no longer listening.
void ResetScoreKeeper();
