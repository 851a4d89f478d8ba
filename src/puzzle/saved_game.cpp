#include "puzzle/saved_game.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "files/file_list.h"
#include "mouse/mouse.h"
#include "platform/dos_files.h"
#include "platform/graph.h"
#include "puzzle/numbers.h"
#include "puzzle/play_count.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/thumbnail.h"
#include "shell/message.h"

namespace {

constexpr int PictureLeft = 125, PictureTop = 35, PictureRight = 625, PictureBottom = 335;
constexpr size_t PictureWidth = PictureRight - PictureLeft + 1;
constexpr size_t PictureBytes = PictureWidth * (PictureBottom - PictureTop + 1);
constexpr size_t ThumbnailBytes = size_t{ThumbnailWidth} * ThumbnailHeight;
constexpr uint8_t CarriageReturn = 13, LineFeed = 10;
constexpr uint8_t HighestColour = 15;
// "Puzzle100" CR LF, the board of 100 numbers (292 bytes), picture, CR LF, thumbnail.
constexpr size_t LongestFile = 11 + 292 + PictureBytes + 2 + ThumbnailBytes;

// A saved game taken apart and checked, ready to go into the live state.
struct SavedGame {
  const BoardKind* kind = nullptr;
  std::vector<int16_t> board;  // in reading order: row by row, column by column
  std::vector<uint8_t> picture;
  std::vector<uint8_t> thumbnail;
};

// Writes the game to the new file and puts it in place of the saved game; false when any
// step failed, with the new file gone and the saved game untouched.
bool WriteSavedGame(const BoardKind& kind) {
  return WriteFileInPlace(SavedGameFile, SavedGameNewFile, [&](TextFile& f) {
    WriteString(f, kind.boardName);
    WriteLineEnd(f);
    for (int r = 0; r < kind.N; ++r)
      for (int c = 0; c < kind.N; ++c) {
        WriteInteger(f, kind.Board(c, r));
        WriteChar(f, ' ');
      }
    std::string row(PictureWidth, '\0');
    for (int y = PictureTop; y <= PictureBottom; ++y) {
      for (int x = PictureLeft; x <= PictureRight; ++x)
        row[x - PictureLeft] = static_cast<char>(GetPixel(x, y));
      WriteString(f, row);
    }
    WriteLineEnd(f);
    std::string thumbnailRow(ThumbnailWidth, '\0');
    for (int y = ThumbnailTop; y <= ThumbnailBottom; ++y) {
      for (int x = ThumbnailLeft; x <= ThumbnailRight; ++x)
        thumbnailRow[x - ThumbnailLeft] = static_cast<char>(Thumbnail.At(x, y) & 0xFF);
      WriteString(f, thumbnailRow);
    }
  });
}

// What reading the saved game gave: its bytes (at most one more than the longest valid file
// holds), or that it could not be opened (it went after FileExists saw it) or not be read.
struct SavedGameBytes {
  enum class Outcome { Read, Gone, Unreadable } outcome = Outcome::Read;
  std::vector<uint8_t> bytes;
};

SavedGameBytes ReadSavedGameFile() {
  SavedGameBytes file;
  IoCheckingOff checkingOff;
  TextFile f;
  Assign(f, SavedGameFile);
  Reset(f);
  if (IOResult() != 0) {
    file.outcome = SavedGameBytes::Outcome::Gone;
    return file;
  }
  // One byte more than the longest valid file tells a longer one apart.
  file.bytes.resize(LongestFile + 1);
  file.bytes.resize(ReadBytes(f, file.bytes.data(), file.bytes.size()));
  Close(f);
  if (IOResult() != 0) file.outcome = SavedGameBytes::Outcome::Unreadable;
  return file;
}

// Reads the file exactly as SAVE lays it out; nothing when any part is missing or wrong.
std::optional<SavedGame> ParseSavedGame(const std::vector<uint8_t>& bytes) {
  const auto lineEndAt = [&](size_t at) {
    return at + 1 < bytes.size() && bytes[at] == CarriageReturn && bytes[at + 1] == LineFeed;
  };
  SavedGame game;
  for (const BoardKind* kind : {&Kind25(), &Kind100()}) {
    const std::string header = kind->boardName;
    if (bytes.size() >= header.size() && std::equal(header.begin(), header.end(), bytes.begin()) &&
        lineEndAt(header.size()))
      game.kind = kind;
  }
  if (game.kind == nullptr) return std::nullopt;
  size_t pos = std::string(game.kind->boardName).size() + 2;

  // Each number in decimal without leading zeros, then one space; each of 1 to N*N once.
  const int pieces = game.kind->Pieces();
  std::vector<bool> seen(static_cast<size_t>(pieces) + 1, false);
  for (int i = 0; i < pieces; ++i) {
    int value = 0;
    const size_t start = pos;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9' && value <= pieces)
      value = value * 10 + (bytes[pos++] - '0');
    if (pos == start || bytes[start] == '0' || value > pieces) return std::nullopt;
    if (pos >= bytes.size() || bytes[pos++] != ' ' || seen[value]) return std::nullopt;
    seen[value] = true;
    game.board.push_back(static_cast<int16_t>(value));
  }

  if (bytes.size() != pos + PictureBytes + 2 + ThumbnailBytes) return std::nullopt;
  const auto colours = [&](size_t from, size_t count) {
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(from);
    return std::none_of(first, first + static_cast<std::ptrdiff_t>(count),
                        [](uint8_t b) { return b > HighestColour; });
  };
  if (!colours(pos, PictureBytes) || !lineEndAt(pos + PictureBytes)) return std::nullopt;
  game.picture.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                      bytes.begin() + static_cast<std::ptrdiff_t>(pos + PictureBytes));
  pos += PictureBytes + 2;
  if (!colours(pos, ThumbnailBytes)) return std::nullopt;
  game.thumbnail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
  return game;
}

// Puts a checked game into the live state and onto the screen.
void InstallSavedGame(const SavedGame& game) {
  const BoardKind& kind = *game.kind;
  // The picture area is replaced, so no patch of the old labels may go back onto it.
  ReleaseNumberPatches();
  Kind25().Built() = false;
  Kind100().Built() = false;
  kind.Built() = true;
  for (int i = 0; i < kind.Pieces(); ++i) {
    const int c = i % kind.N, r = i / kind.N;
    kind.Board(c, r) = game.board[static_cast<size_t>(i)];
    kind.Hole(c, r) = game.board[static_cast<size_t>(i)] == 1 ? 1 : 0;
  }
  size_t i = 0;
  for (int y = PictureTop; y <= PictureBottom; ++y)
    for (int x = PictureLeft; x <= PictureRight; ++x) PutPixel(x, y, game.picture[i++]);
  i = 0;
  for (int y = ThumbnailTop; y <= ThumbnailBottom; ++y)
    for (int x = ThumbnailLeft; x <= ThumbnailRight; ++x) Thumbnail.At(x, y) = game.thumbnail[i++];
}

}  // namespace

void SaveGame() {
  const BoardKind* kind = BuiltKind();
  if (kind == nullptr) {
    ShowMessage("ERROR:", "Must first build game.", 15);
    return;
  }
  HideMouse();
  const bool saved = WriteSavedGame(*kind);
  ShowMouse();
  if (saved) SaveCountPicture();
  if (!saved) ShowMessage("ERROR:", "Cannot save game.", 15);
}

void LoadGame() {
  if (!FileExists(SavedGameFile)) {
    ShowMessage("NOTICE:", "No game found to load.", 15);
    return;
  }
  HideMouse();
  const SavedGameBytes file = ReadSavedGameFile();
  std::optional<SavedGame> game;
  if (file.outcome == SavedGameBytes::Outcome::Read) game = ParseSavedGame(file.bytes);
  if (game) InstallSavedGame(*game);
  ShowMouse();
  if (game) {
    LoadCountPicture();
    StartCount();
  }
  if (file.outcome == SavedGameBytes::Outcome::Gone)
    ShowMessage("NOTICE:", "No game found to load.", 15);
  else if (file.outcome == SavedGameBytes::Outcome::Unreadable)
    ShowMessage("ERROR:", "Cannot read saved game.", 15);
  else if (!game)
    ShowMessage("ERROR:", "Saved game damaged.", 15);
}
