#include "keeper/score_keeper.h"

#include "keeper/game_keeper.h"
#include "platform/desktop.h"
#include "puzzle/play_events.h"
#include "puzzle/puzzle_state.h"

ScoreState Score;

namespace {

// Adds the time since the last tick while PLAY runs and the board is not yet won.
void AddPlayedTime() {
  if (!Score.playing) return;
  const int64_t now = SteadyClockMs();
  if (!Score.solved && now > Score.lastTickMs) Score.playedMs += now - Score.lastTickMs;
  Score.lastTickMs = now;
}

// The score's title, or the how-to-play line while F1 holds it there.
void ShowScoreTitle() {
  if (Score.howToPlayUntilMs >= 0 && SteadyClockMs() < Score.howToPlayUntilMs) {
    SetWindowTitle(std::string("TESSELIMBRA - ") + HowToPlayLine);
    return;
  }
  Score.howToPlayUntilMs = -1;
  SetWindowTitle(ScoreTitle(Score));
}

// A picture name that stays one word on its line.
std::string CleanPictureName(const std::string& name) {
  std::string clean;
  for (char c : name)
    if (static_cast<unsigned char>(c) > ' ' && c != 127) clean.push_back(c);
  return clean.empty() ? NoPictureName : clean;
}

// A new board's score: moves, hints and time from 0.
void StartScore() {
  Score.moves = 0;
  Score.hints = 0;
  Score.playedMs = 0;
  Score.solved = false;
  Score.newBest = false;
  Score.firstBest = false;
  Score.solutionShown = false;
  Score.best.reset();
  Score.lastTickMs = Score.playing ? SteadyClockMs() : 0;
  ShowScoreTitle();
}

class ScoreKeeper final : public PlayEvents {
 public:
  // A new picture takes the board's place: no game is kept until the next board.
  void PictureLoaded(const std::string& name) override {
    Score.picture = CleanPictureName(name);
    KeptGameGone();
  }
  void PictureFailed() override {
    Score.picture = NoPictureName;
    KeptGameGone();
  }
  void Built() override {
    StartScore();
    KeptGameChanged();
  }
  // The picture name of a game saved in this run comes back when it is loaded.
  void Loaded() override {
    Score.picture = Score.savedPicture.empty() ? SavedGamePictureName : Score.savedPicture;
    StartScore();
    KeptGameChanged();
  }
  void Saved() override { Score.savedPicture = Score.picture; }
  void PlayStarted() override {
    Score.playing = true;
    const BoardKind* kind = BuiltKind();
    Score.best = kind != nullptr ? FindBestWin(Score.picture, kind->Pieces()) : std::nullopt;
    Score.lastTickMs = SteadyClockMs();
    ShowScoreTitle();
    SetPlayRunning(true);
  }
  void PlayPassed() override {
    AddPlayedTime();
    ShowScoreTitle();
    KeepGameWhenDue();
  }
  void PlayStopped() override {
    AddPlayedTime();
    Score.playing = false;
    ShowScoreTitle();
    SetPlayRunning(false);
    KeptGameChanged();
  }
  void Moved() override {
    AddPlayedTime();
    if (!Score.solved) ++Score.moves;
    ShowScoreTitle();
    KeptGameChanged();
  }
  void Hinted() override {
    AddPlayedTime();
    if (!Score.solved) ++Score.hints;
    ShowScoreTitle();
    KeptGameChanged();
  }
  // The score stands from here; the win is kept when it is the best and came without hints.
  void Solved(const BoardKind& kind) override {
    AddPlayedTime();
    if (Score.solved) return;
    Score.solved = true;
    KeptGameGone();
    // A win the hints or the solution led to is not the player's own: it is never kept.
    if (Score.hints == 0 && !Score.solutionShown) {
      const BestWin win{Score.picture, kind.Pieces(), Score.moves, Score.playedMs / 1000};
      const KeptWin kept = KeepWinRecord(win);
      Score.newBest = kept == KeptWin::Beaten;
      Score.firstBest = kept == KeptWin::First;
      if (kept != KeptWin::NotKept) Score.best = win;
    }
    ShowScoreTitle();
  }
  void SolutionShown() override {
    AddPlayedTime();
    if (!Score.solved) Score.solutionShown = true;
    ShowScoreTitle();
  }
  void HelpAsked() override {
    Score.howToPlayUntilMs = SteadyClockMs() + HowToPlayShownMs;
    ShowScoreTitle();
  }
  // The how-to-play line leaves the title when its time is up.
  void MenuPassed() override {
    if (Score.howToPlayUntilMs >= 0 && SteadyClockMs() >= Score.howToPlayUntilMs) ShowScoreTitle();
  }
};

ScoreKeeper Keeper;

}  // namespace

std::string PlayedTime(int64_t played_ms) {
  const int64_t seconds = played_ms / 1000;
  const auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  if (seconds < 3600) return std::to_string(seconds / 60) + ":" + two(seconds % 60);
  return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

std::string ScoreTitle(const ScoreState& score) {
  const std::string moves = std::to_string(score.moves) + (score.moves == 1 ? " move" : " moves");
  const std::string hints =
      (score.hints == 0 ? ""
                        : " - " + std::to_string(score.hints) + (score.hints == 1 ? " hint" : " hints")) +
      (score.solutionShown ? " - solution shown" : "");
  if (score.solved)
    return "TESSELIMBRA - solved in " + moves + " - " + PlayedTime(score.playedMs) + hints +
           (score.newBest ? " - a new best" : "") + (score.firstBest ? " - a first best" : "");
  const std::string best = score.best ? " - best " + std::to_string(score.best->moves) +
                                            (score.best->moves == 1 ? " move " : " moves ") +
                                            PlayedTime(score.best->seconds * 1000)
                                      : "";
  if (score.playing) return "TESSELIMBRA - " + moves + " - " + PlayedTime(score.playedMs) + hints + best;
  return "TESSELIMBRA";
}

void AttachScoreKeeper() {
  AttachPlayListener(&Keeper);
  ShowScoreTitle();
}

void ResetScoreKeeper() {
  AttachPlayListener(nullptr);
  Score = ScoreState{};
  ResetGameKeeper();
}
