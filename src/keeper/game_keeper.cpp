#include "keeper/game_keeper.h"

#include <charconv>
#include <vector>

#include "keeper/score_keeper.h"
#include "mouse/mouse.h"
#include "picture/game_palette.h"
#include "platform/desktop.h"
#include "platform/dos_files.h"
#include "platform/files_in_place.h"
#include "platform/graph.h"
#include "puzzle/numbers.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/saved_game.h"
#include "puzzle/thumbnail.h"

namespace {

// Set by the program before a run, so it outlives the resets of the run's start.
bool KeepingOn = false;

struct GameKeeperState {
  bool taken = false;      // a board's game is taken and kept
  bool unwritten = false;  // taken since the last write
  int64_t lastWriteMs = 0;
  bool written = false;
  std::vector<uint8_t> game;
  bool numbers = false;
  bool view = false;
};
GameKeeperState Kept;

// Whether the thumbnail shows beside the menu, as VIEW draws it.
bool ThumbnailShown() {
  for (int y = ThumbnailTop; y <= ThumbnailBottom; ++y)
    for (int x = ThumbnailLeft; x <= ThumbnailRight; ++x)
      if (GetPixel(x, y) != (Thumbnail.At(x, y) & 0xFF)) return false;
  return true;
}

// The time played up to this moment, the part since the keeper's last tick included.
int64_t PlayedMsNow() {
  const int64_t now = SteadyClockMs();
  if (!Score.playing || Score.solved || now <= Score.lastTickMs) return Score.playedMs;
  return Score.playedMs + (now - Score.lastTickMs);
}

void WriteKeptGame() {
  const auto palette = PaletteLayoutInForce(Kept.game);
  const std::string counts =
      FormatKeptCounts({Score.moves, Score.hints, PlayedMsNow(), Kept.numbers, Kept.view, Score.picture});
  std::string paletteFile(palette.begin(), palette.end());
  paletteFile += counts;
  const std::string gameFile(Kept.game.begin(), Kept.game.end());
  // A kept game that cannot be written costs only the keeping: the game goes on.
  WritePairInPlace({KeptGameFile, KeptGameNewFile, [&](TextFile& f) { WriteString(f, gameFile); }},
                   {KeptPaletteFile, KeptPaletteNewFile, [&](TextFile& f) { WriteString(f, paletteFile); }});
  Kept.unwritten = false;
  Kept.written = true;
  Kept.lastWriteMs = SteadyClockMs();
}

void EraseKeptFiles() {
  IoCheckingOff checkingOff;
  for (const char* name : {KeptGameFile, KeptPaletteFile})
    if (FilePresent(name)) EraseFile(name);
  IOResult();
}

// The bytes of a file, at most limit of them and one more to tell a longer file apart; none
// when it cannot be read.
std::optional<std::vector<uint8_t>> ReadWhole(const char* name, size_t limit) {
  IoCheckingOff checkingOff;
  TextFile f;
  Assign(f, name);
  Reset(f);
  if (IOResult() != 0) return std::nullopt;
  std::vector<uint8_t> bytes(limit + 1);
  bytes.resize(ReadBytes(f, bytes.data(), bytes.size()));
  Close(f);
  if (IOResult() != 0 || bytes.size() > limit) return std::nullopt;
  return bytes;
}

// A kept game that cannot come back goes under the first free RESUME-N names, never deleted.
void SetKeptFilesAside() {
  IoCheckingOff checkingOff;
  for (int n = 1; n < 1000; ++n) {
    const std::string game = "RESUME-" + std::to_string(n) + ".MOS",
                      palette = "RESUME-" + std::to_string(n) + ".PAL";
    if (FilePresent(game) || FilePresent(palette)) continue;
    if (FilePresent(KeptGameFile)) RenameFileWhereNone(KeptGameFile, game);
    if (FilePresent(KeptPaletteFile)) RenameFileWhereNone(KeptPaletteFile, palette);
    break;
  }
  IOResult();
}

template <typename Number>
std::optional<Number> ParseDigits(const std::string& s) {
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string FormatKeptCounts(const KeptCounts& counts) {
  return std::to_string(counts.moves) + " " + std::to_string(counts.hints) + " " +
         std::to_string(counts.playedMs) + " " + (counts.numbers ? "1" : "0") + " " +
         (counts.view ? "1" : "0") + " " + counts.picture + "\r\n";
}

std::optional<KeptCounts> ParseKeptCounts(const std::string& line) {
  if (line.size() < 2 || line.size() > KeptCountsMostBytes || line.compare(line.size() - 2, 2, "\r\n") != 0)
    return std::nullopt;
  std::vector<std::string> words;
  size_t start = 0;
  const std::string body = line.substr(0, line.size() - 2);
  for (size_t space = body.find(' ');; space = body.find(' ', start)) {
    words.push_back(body.substr(start, space == std::string::npos ? std::string::npos : space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  if (words.size() != 6) return std::nullopt;
  const auto moves = ParseDigits<int32_t>(words[0]);
  const auto hints = ParseDigits<int32_t>(words[1]);
  const auto played = ParseDigits<int64_t>(words[2]);
  const auto flag = [](const std::string& w) { return w == "0" || w == "1"; };
  if (!moves || !hints || !played || !flag(words[3]) || !flag(words[4]) || words[5].empty())
    return std::nullopt;
  for (const char c : words[5])
    if (static_cast<unsigned char>(c) <= ' ' || c == 127) return std::nullopt;
  return KeptCounts{*moves, *hints, *played, words[3] == "1", words[4] == "1", words[5]};
}

void KeepGamesInProgress(bool on) { KeepingOn = on; }

void KeptGameChanged() {
  const BoardKind* kind = BuiltKind();
  if (!KeepingOn || kind == nullptr || Score.solved) return;
  // The picture without the labels, so that they come back as labels.
  Kept.numbers = kind->NumbersShown();
  HideMouse();
  if (Kept.numbers) HideNumbers(*kind);
  Kept.game = GameInProgressLayout();
  if (Kept.numbers) ShowNumbers(*kind);
  ShowMouse();
  Kept.view = ThumbnailShown();
  Kept.taken = Kept.unwritten = true;
  KeepGameWhenDue();
}

void KeepGameWhenDue() {
  // A host about to lose the player asks for what changed to be written now, not when due.
  const bool asked = KeepAskedByHost();
  if (!KeepingOn || !Kept.taken || !Kept.unwritten) return;
  if (!asked && Kept.written && SteadyClockMs() - Kept.lastWriteMs < KeepEveryMs) return;
  WriteKeptGame();
}

void KeepGameNow() {
  if (KeepingOn && Kept.taken) WriteKeptGame();
}

void KeptGameGone() {
  if (!KeepingOn) return;
  // The next board is written as soon as it is built.
  Kept.taken = Kept.unwritten = Kept.written = false;
  Kept.game.clear();
  EraseKeptFiles();
}

void TidyKeptGame() {
  TidyGamePair({KeptGameFile, KeptGameNewFile, KeptPaletteFile, KeptPaletteNewFile}, KeptCountsMostBytes);
}

void BringBackKeptGame() {
  if (!KeepingOn) return;
  if (!FilePresent(KeptGameFile) && !FilePresent(KeptPaletteFile)) return;
  // "Puzzle100", its board, the picture and the thumbnail: no kept game is longer.
  const auto game = ReadWhole(KeptGameFile, 11 + 292 + 150801 + 2 + 4897);
  const auto palette = ReadWhole(KeptPaletteFile, SavedPaletteBytes + KeptCountsMostBytes);
  std::optional<KeptCounts> counts;
  std::optional<std::array<uint8_t, 11>> codes;
  if (game && palette && palette->size() > SavedPaletteBytes) {
    codes = SavedPaletteCodes({palette->begin(), palette->begin() + SavedPaletteBytes}, *game);
    counts = ParseKeptCounts(std::string(palette->begin() + SavedPaletteBytes, palette->end()));
  }
  if (!codes || !counts || !InstallGameLayout(*game)) {
    SetKeptFilesAside();
    return;
  }
  for (int i = 1; i <= 11; ++i) GamePalette.colors[i] = (*codes)[i - 1];
  ApplyGamePalette();
  const BoardKind& kind = *BuiltKind();
  HideMouse();
  if (counts->numbers) ShowNumbers(kind);
  ShowMouse();
  if (counts->view) ViewThumbnail();
  Score.picture = counts->picture;
  Score.moves = counts->moves;
  Score.hints = counts->hints;
  Score.playedMs = counts->playedMs;
  Score.solved = Score.newBest = false;
  Kept.game = *game;
  Kept.numbers = counts->numbers;
  Kept.view = counts->view;
  Kept.taken = Kept.written = true;
  Kept.unwritten = false;
  Kept.lastWriteMs = SteadyClockMs();
}

void ResetGameKeeper() { Kept = GameKeeperState{}; }
