/*
 * Keeps the score of one game, meaning its moves, hints and played time, shows it in the window
 * title and stores the best win for each picture and board size in a text file. All counting goes
 * through the one PlayCount record: StartCount zeroes it, EnterPlayCount starts the clock, and the
 * later calls add the time since the previous tick before they change anything else. Once CountWin
 * has set solved, the moves, hints and time stand still until the count is started afresh or
 * reset.
 */
#include "puzzle/play_count.h"

#include "files/file_list.h"
#include "platform/desktop.h"
#include "platform/dos_files.h"

PlayCountState PlayCount;

namespace {

// Adds the time since the last tick while PLAY runs and the board is not yet won.
void AddPlayedTime() {
  if (!PlayCount.playing) return;
  const int64_t now = SteadyClockMs();
  if (!PlayCount.solved && now > PlayCount.lastTickMs) PlayCount.playedMs += now - PlayCount.lastTickMs;
  // Moves on even when nothing was added, so no stretch counts twice: ticks at 1000, 1400 and 1900
  // add 400 and 500.
  PlayCount.lastTickMs = now;
}

// A whole small text file, or nothing when it cannot be read.
std::optional<std::string> ReadSmallFile(const std::string& name) {
  if (!FileExists(name)) return std::nullopt;
  IoCheckingOff checkingOff;
  TextFile f;
  Assign(f, name);
  Reset(f);
  std::string text;
  // IOResult is asked before each read, so a failed Reset ends the loop before any character is
  // read.
  while (IOResult() == 0 && text.size() < 65536 && !AtPhysicalEnd(f))
    text.push_back(static_cast<char>(ReadChar(f)));
  Close(f);
  if (IOResult() != 0) return std::nullopt;
  return text;
}

// Writes the file whole beside its place and puts it there in one step; false on any failure.
bool WriteSmallFile(const std::string& name, const std::string& newName, const std::string& text) {
  return WriteFileInPlace(name, newName, [&](TextFile& f) { WriteString(f, text); });
}

bool IsDigits(const std::string& s) {
  return !s.empty() && s.size() <= 12 && s.find_first_not_of("0123456789") == std::string::npos;
}

// A picture name that stays one word on its line.
std::string CleanPictureName(const std::string& name) {
  // The record file splits its lines at blanks, so blanks and control characters are dropped: "MY
  // CAT" becomes "MYCAT". Names that differ only in these share one record.
  std::string clean;
  for (char c : name)
    if (static_cast<unsigned char>(c) > ' ' && c != 127) clean.push_back(c);
  return clean.empty() ? NoPictureName : clean;
}

}  // namespace

void ShowCountTitle() { SetWindowTitle(CountTitle(PlayCount)); }

// Parts of a second are dropped: 65999 ms gives 1:05 and 3725000 ms gives 1:02:05.
std::string PlayedTime(int64_t played_ms) {
  const int64_t seconds = played_ms / 1000;
  const auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  if (seconds < 3600) return std::to_string(seconds / 60) + ":" + two(seconds % 60);
  return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

std::string CountTitle(const PlayCountState& count) {
  const std::string moves = std::to_string(count.moves) + (count.moves == 1 ? " move" : " moves");
  const std::string hints =
      count.hints == 0 ? "" : " - " + std::to_string(count.hints) + (count.hints == 1 ? " hint" : " hints");
  // Tested before playing, so the result stays in the title while PLAY goes on and after it stops.
  if (count.solved)
    return "TESSELIMBRA - solved in " + moves + " - " + PlayedTime(count.playedMs) + hints +
           (count.newBest ? " - a new best" : "");
  if (count.playing) return "TESSELIMBRA - " + moves + " - " + PlayedTime(count.playedMs) + hints;
  return "TESSELIMBRA";
}

// Time decides and moves only break a tie: 90 seconds with 200 moves beats 91 with 50. An equal
// win does not beat the record.
bool BeatsBest(const BestWin& win, const BestWin& best) {
  return win.seconds < best.seconds || (win.seconds == best.seconds && win.moves < best.moves);
}

std::vector<BestWin> ParseBestWins(const std::string& text) {
  std::vector<BestWin> wins;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> words;
    std::string word;
    // Goes one step past the line's end and takes a space there, which closes the last word.
    for (size_t i = start; i <= end; ++i) {
      const char c = i < end ? text[i] : ' ';
      if (c == ' ' || c == '\t' || c == '\r') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word.push_back(c);
      }
    }
    // A line that is not four words of a name and three numbers is passed over.
    if (words.size() == 4 && IsDigits(words[1]) && IsDigits(words[2]) && IsDigits(words[3]))
      wins.push_back(
          {words[0], std::stoi(words[1]), static_cast<int32_t>(std::stol(words[2])), std::stoll(words[3])});
    start = end + 1;
  }
  return wins;
}

// Lines that ParseBestWins passed over are not in the list, so rewriting the file drops them.
std::string FormatBestWins(const std::vector<BestWin>& wins) {
  std::string text;
  for (const BestWin& w : wins)
    text += w.picture + " " + std::to_string(w.pieces) + " " + std::to_string(w.moves) + " " +
            std::to_string(w.seconds) + "\r\n";
  return text;
}

void CountPicture(const std::string& name) { PlayCount.picture = CleanPictureName(name); }

void StartCount() {
  PlayCount.moves = 0;
  PlayCount.hints = 0;
  PlayCount.playedMs = 0;
  PlayCount.solved = false;
  PlayCount.newBest = false;
  // The playing flag is left alone; if PLAY is running, the new count's clock starts now.
  PlayCount.lastTickMs = PlayCount.playing ? SteadyClockMs() : 0;
  ShowCountTitle();
}

// The tick starts at now so that time outside PLAY is not counted. Moves and time are kept, so
// playing on continues the same count.
void EnterPlayCount() {
  PlayCount.playing = true;
  PlayCount.lastTickMs = SteadyClockMs();
  ShowCountTitle();
}

void TickPlayCount() {
  AddPlayedTime();
  ShowCountTitle();
}

void LeavePlayCount() {
  // Must come before playing is cleared, or the last stretch would be lost.
  AddPlayedTime();
  PlayCount.playing = false;
  ShowCountTitle();
}

void CountMove() {
  AddPlayedTime();
  if (!PlayCount.solved) ++PlayCount.moves;
  ShowCountTitle();
}

void CountHint() {
  AddPlayedTime();
  if (!PlayCount.solved) ++PlayCount.hints;
  ShowCountTitle();
}

void CountWin(const BoardKind& kind) {
  // Adds the last stretch while solved is still false; a repeated announcement then returns
  // without touching the file.
  AddPlayedTime();
  if (PlayCount.solved) return;
  PlayCount.solved = true;
  // A win the hints led to is not the player's own: it is never kept.
  if (PlayCount.hints > 0) {
    ShowCountTitle();
    return;
  }
  const BestWin win{PlayCount.picture, kind.Pieces(), PlayCount.moves, PlayCount.playedMs / 1000};
  std::vector<BestWin> wins = ParseBestWins(ReadSmallFile(BestWinsFile).value_or(""));
  bool known = false;
  // Goes on after a match, so duplicate lines for the same picture and size are each compared.
  for (BestWin& best : wins) {
    if (best.picture != win.picture || best.pieces != win.pieces) continue;
    known = true;
    if (BeatsBest(win, best)) {
      best = win;
      PlayCount.newBest = true;
    }
  }
  // A first win is stored but not called a new best, since it beat no record.
  if (!known) wins.push_back(win);
  // A record that cannot be written costs the player only the record, never the game.
  if (!known || PlayCount.newBest) WriteSmallFile(BestWinsFile, BestWinsNewFile, FormatBestWins(wins));
  ShowCountTitle();
}

void SaveCountPicture() { PlayCount.savedPicture = PlayCount.picture; }

void LoadCountPicture() {
  // An empty savedPicture falls back to the fixed name.
  PlayCount.picture = PlayCount.savedPicture.empty() ? SavedGamePictureName : PlayCount.savedPicture;
}

void ResetPlayCount() { PlayCount = PlayCountState{}; }
