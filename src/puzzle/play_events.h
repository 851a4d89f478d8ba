#pragma once
// What the commands tell about the play on the board, for whoever keeps its score: the game's one
// way out to the moves, the time played and the best wins. The game plays the same with nobody
// listening, as it does until a listener is attached.
#include <string>

struct BoardKind;

class PlayEvents {
 public:
  virtual ~PlayEvents() = default;
  // PATTERNS drew the picture of this name into the picture area, or failed and left none there.
  virtual void PictureLoaded(const std::string& name) = 0;
  virtual void PictureFailed() = 0;
  // A new board: BUILD cut one, or LOAD put a saved one in place.
  virtual void Built() = 0;
  virtual void Loaded() = 0;
  // SAVE wrote the game in progress.
  virtual void Saved() = 0;
  // PLAY's loop starts, runs one more pass, ends.
  virtual void PlayStarted() = 0;
  virtual void PlayPassed() = 0;
  virtual void PlayStopped() = 0;
  // A piece slid into the hole; a hint was shown.
  virtual void Moved() = 0;
  virtual void Hinted() = 0;
  // The board of this kind is in order.
  virtual void Solved(const BoardKind& kind) = 0;
  // PLAY began to show the solution on the board: its win is not the player's own.
  virtual void SolutionShown() {}
  // The player asked how to play (F1 at the menu).
  virtual void HelpAsked() {}
  // The menu's wait runs one more pass.
  virtual void MenuPassed() {}
};

// The listener attached, or one that does nothing while none is.
PlayEvents& PlayListener();
// The listener the commands tell from now on; nullptr for none.
void AttachPlayListener(PlayEvents* listener);
