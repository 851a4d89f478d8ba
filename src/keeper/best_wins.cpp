#include "keeper/best_wins.h"

#include <charconv>

#include "files/file_list.h"
#include "platform/dos_files.h"
#include "platform/files_in_place.h"

namespace {

// The whole best wins file: empty when there is none, nothing when it cannot be read or is
// longer than the game ever makes it.
std::optional<std::string> ReadBestWinsFile() {
  if (!FilePresent(BestWinsFile)) return std::string();
  IoCheckingOff checkingOff;
  TextFile f;
  Assign(f, BestWinsFile);
  Reset(f);
  if (IOResult() != 0) return std::nullopt;
  // One byte more than the limit tells a longer file apart.
  std::string text(BestWinsMostBytes + 1, '\0');
  text.resize(ReadBytes(f, reinterpret_cast<uint8_t*>(text.data()), text.size()));
  Close(f);
  if (IOResult() != 0 || text.size() > BestWinsMostBytes) return std::nullopt;
  return text;
}

// Writes the file whole beside its place and puts it there in one step; false on any failure.
bool WriteSmallFile(const std::string& name, const std::string& newName, const std::string& text) {
  return WriteFileInPlace(name, newName, [&](TextFile& f) { WriteString(f, text); });
}

// A decimal number of digits only that fits its type.
template <typename Number>
std::optional<Number> ParseNumber(const std::string& s) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

bool BeatsBest(const BestWin& win, const BestWin& best) {
  return win.seconds < best.seconds || (win.seconds == best.seconds && win.moves < best.moves);
}

std::optional<BestWin> ParseBestWinLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i <= line.size(); ++i) {
    const char c = i < line.size() ? line[i] : ' ';
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (words.size() != 4) return std::nullopt;
  const auto pieces = ParseNumber<int>(words[1]);
  const auto moves = ParseNumber<int32_t>(words[2]);
  const auto seconds = ParseNumber<int64_t>(words[3]);
  if (!pieces || !moves || !seconds) return std::nullopt;
  return BestWin{words[0], *pieces, *moves, *seconds};
}

namespace {

// Calls visit with each line of the text, without its line feed, and where the line starts.
template <typename Visit>
void ForEachLine(const std::string& text, Visit visit) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    visit(text.substr(start, end - start), start);
    start = end + 1;
  }
}

}  // namespace

std::vector<BestWin> ParseBestWins(const std::string& text) {
  std::vector<BestWin> wins;
  ForEachLine(text, [&](const std::string& line, size_t) {
    if (auto win = ParseBestWinLine(line)) wins.push_back(std::move(*win));
  });
  return wins;
}

BestWinsUpdate UpdateBestWins(const std::string& text, const BestWin& win) {
  BestWinsUpdate update;
  ForEachLine(text, [&](const std::string& line, size_t start) {
    const auto best = ParseBestWinLine(line);
    const bool ofThisGame = best && best->picture == win.picture && best->pieces == win.pieces;
    update.known = update.known || ofThisGame;
    if (ofThisGame && BeatsBest(win, *best)) {
      update.newBest = true;
      // The record's own line end stays, CR and all.
      const bool carriageReturn = !line.empty() && line.back() == '\r';
      std::string record = FormatBestWins({win});
      record.resize(record.size() - 2);
      update.text += record + (carriageReturn ? "\r" : "");
    } else {
      update.text += line;
    }
    if (start + line.size() < text.size()) update.text += '\n';
  });
  if (!update.known) {
    if (!update.text.empty() && update.text.back() != '\n') update.text += "\r\n";
    update.text += FormatBestWins({win});
  }
  return update;
}

std::string FormatBestWins(const std::vector<BestWin>& wins) {
  std::string text;
  for (const BestWin& w : wins)
    text += w.picture + " " + std::to_string(w.pieces) + " " + std::to_string(w.moves) + " " +
            std::to_string(w.seconds) + "\r\n";
  return text;
}

bool KeepWin(const BestWin& win) { return KeepWinRecord(win) == KeptWin::Beaten; }

KeptWin KeepWinRecord(const BestWin& win) {
  // Read again at each win: the file may have been changed by hand since the last one. A record
  // that cannot be read or written costs the player only the record, never the game.
  const std::optional<std::string> text = ReadBestWinsFile();
  if (!text) return KeptWin::NotKept;
  const BestWinsUpdate update = UpdateBestWins(*text, win);
  if (!update.known || update.newBest) WriteSmallFile(BestWinsFile, BestWinsNewFile, update.text);
  if (update.newBest) return KeptWin::Beaten;
  return update.known ? KeptWin::NotKept : KeptWin::First;
}

std::optional<BestWin> FindBestWin(const std::string& picture, int pieces) {
  const std::optional<std::string> text = ReadBestWinsFile();
  if (!text) return std::nullopt;
  std::optional<BestWin> best;
  for (const BestWin& win : ParseBestWins(*text))
    if (win.picture == picture && win.pieces == pieces && (!best || BeatsBest(win, *best))) best = win;
  return best;
}

void TidyBestWins() {
  IoCheckingOff checkingOff;
  for (const std::string& name : LeftTemporaries(BestWinsNewFile)) EraseFile(name);
  IOResult();
  if (!FilePresent(BestWinsLockFile)) return;
  TextFile f;
  Assign(f, BestWinsLockFile);
  Reset(f);
  if (IOResult() != 0) return;
  uint8_t byte = 0;
  const bool empty = ReadBytes(f, &byte, 1) == 0;
  Close(f);
  if (IOResult() == 0 && empty) EraseFile(BestWinsLockFile);
  IOResult();
}
