#include "puzzle/saved_game.h"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/file_list.h"
#include "mouse/mouse.h"
#include "picture/game_palette.h"
#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/files_in_place.h"
#include "platform/graph.h"
#include "puzzle/move_history.h"
#include "puzzle/numbers.h"
#include "puzzle/play_events.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/thumbnail.h"
#include "shell/message.h"
#include "shell/picture_area.h"

namespace {

constexpr size_t PictureBytes = size_t{PictureAreaWidth} * PictureAreaHeight;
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

// The saved game's bytes as SAVE lays them out.
std::vector<uint8_t> SavedGameLayout(const BoardKind& kind) {
  std::vector<uint8_t> bytes;
  bytes.reserve(LongestFile);
  const auto append = [&](const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); };
  append(kind.boardName);
  append("\r\n");
  for (int r = 0; r < kind.N; ++r)
    for (int c = 0; c < kind.N; ++c) append(std::to_string(kind.Board(c, r)) + " ");
  for (int y = PictureTop; y <= PictureBottom; ++y)
    for (int x = PictureLeft; x <= PictureRight; ++x) bytes.push_back(static_cast<uint8_t>(GetPixel(x, y)));
  append("\r\n");
  for (int y = ThumbnailTop; y <= ThumbnailBottom; ++y)
    for (int x = ThumbnailLeft; x <= ThumbnailRight; ++x)
      bytes.push_back(static_cast<uint8_t>(Thumbnail.At(x, y) & 0xFF));
  return bytes;
}

// What writes these bytes whole into a text file.
std::function<void(TextFile&)> WritingOf(const uint8_t* bytes, size_t count) {
  return [=](TextFile& f) { WriteString(f, std::string(reinterpret_cast<const char*>(bytes), count)); };
}

uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

// The bytes of LASTGAME.PAL for the colours in force beside these saved-game bytes.
std::array<uint8_t, SavedPaletteBytes> PaletteFileFor(const std::vector<uint8_t>& savedGame) {
  std::array<uint8_t, 11> codes{};
  for (int i = 1; i <= 11; ++i) codes[i - 1] = GamePalette.colors[i];
  return SavedPaletteLayout(codes, savedGame);
}

// The colours kept beside the saved game whose bytes these are, if LASTGAME.PAL holds them.
// The bytes of a palette file, one more than the layout holds to tell a longer file apart;
// none when it cannot be read.
std::optional<std::vector<uint8_t>> ReadPaletteFile(const std::string& name, size_t extraBytes = 0) {
  IoCheckingOff checkingOff;
  TextFile f;
  Assign(f, name);
  Reset(f);
  if (IOResult() != 0) return std::nullopt;
  std::vector<uint8_t> palette(SavedPaletteBytes + extraBytes + 1);
  palette.resize(ReadBytes(f, palette.data(), palette.size()));
  Close(f);
  if (IOResult() != 0) return std::nullopt;
  return palette;
}

std::optional<std::array<uint8_t, 11>> ReadSavedPalette(const std::vector<uint8_t>& savedGame) {
  const auto palette = ReadPaletteFile(SavedPaletteFile);
  return palette ? SavedPaletteCodes(*palette, savedGame) : std::nullopt;
}

// What reading the saved game gave: its bytes (at most one more than the longest valid file
// holds), or that it went after LOAD saw it, or could not be opened or read.
struct SavedGameBytes {
  enum class Outcome { Read, Gone, Unreadable } outcome = Outcome::Read;
  std::vector<uint8_t> bytes;
};

SavedGameBytes ReadSavedGameFile(const std::string& name = SavedGameFile) {
  SavedGameBytes file;
  IoCheckingOff checkingOff;
  TextFile f;
  Assign(f, name);
  Reset(f);
  if (const int error = IOResult(); error != 0) {
    // Gone since it was seen, or there and not to be opened (no permission, no regular file).
    file.outcome =
        error == FileNotFoundError ? SavedGameBytes::Outcome::Gone : SavedGameBytes::Outcome::Unreadable;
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
  ResetMoveHistory();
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

std::array<uint8_t, SavedPaletteBytes> SavedPaletteLayout(const std::array<uint8_t, 11>& codes,
                                                          const std::vector<uint8_t>& savedGame) {
  std::array<uint8_t, SavedPaletteBytes> layout{};
  std::copy(codes.begin(), codes.end(), layout.begin());
  const uint32_t crc = Crc32(savedGame);
  for (int i = 0; i < 4; ++i) layout[11 + i] = static_cast<uint8_t>(crc >> (8 * i));
  return layout;
}

std::optional<std::array<uint8_t, 11>> SavedPaletteCodes(const std::vector<uint8_t>& palette,
                                                         const std::vector<uint8_t>& savedGame) {
  if (palette.size() != SavedPaletteBytes) return std::nullopt;
  std::array<uint8_t, 11> codes{};
  std::copy(palette.begin(), palette.begin() + 11, codes.begin());
  if (std::any_of(codes.begin(), codes.end(), [](uint8_t code) { return code > 63; })) return std::nullopt;
  if (!std::equal(palette.begin(), palette.end(), SavedPaletteLayout(codes, savedGame).begin()))
    return std::nullopt;
  return codes;
}

void SaveGame() {
  const BoardKind* kind = BuiltKindOrRefuse();
  if (kind == nullptr) return;
  HideMouse();
  const std::vector<uint8_t> bytes = SavedGameLayout(*kind);
  const auto palette = PaletteFileFor(bytes);
  // The game and its colours take their places together, or neither does.
  const bool saved =
      WritePairInPlace({SavedGameFile, SavedGameNewFile, WritingOf(bytes.data(), bytes.size())},
                       {SavedPaletteFile, SavedPaletteNewFile, WritingOf(palette.data(), palette.size())});
  ShowMouse();
  if (saved) PlayListener().Saved();
  if (!saved) ShowMessage("ERROR:", "Cannot save game.", 15);
}

void LoadGame() {
  // A read-only saved game loads; one that is there but cannot be read is said to be so.
  if (!FilePresent(SavedGameFile)) {
    ShowMessage("NOTICE:", "No game found to load.", 15);
    return;
  }
  HideMouse();
  const SavedGameBytes file = ReadSavedGameFile();
  std::optional<SavedGame> game;
  if (file.outcome == SavedGameBytes::Outcome::Read) game = ParseSavedGame(file.bytes);
  if (game) {
    InstallSavedGame(*game);
    // Its colours only when they are whole and belong to these bytes; else those in force.
    if (const auto codes = ReadSavedPalette(file.bytes)) {
      for (int i = 1; i <= 11; ++i) GamePalette.colors[i] = (*codes)[i - 1];
      ApplyGamePalette();
    }
  }
  ShowMouse();
  if (game) PlayListener().Loaded();
  if (file.outcome == SavedGameBytes::Outcome::Gone)
    ShowMessage("NOTICE:", "No game found to load.", 15);
  else if (file.outcome == SavedGameBytes::Outcome::Unreadable)
    ShowMessage("ERROR:", "Cannot read saved game.", 15);
  else if (!game)
    ShowMessage("ERROR:", "Saved game damaged.", 15);
}

void TidyGamePair(const GamePairFiles& files, size_t extraBytes) {
  IoCheckingOff checkingOff;
  struct Left {
    std::string name;
    std::vector<uint8_t> bytes;
    bool whole = false;
  };
  const auto leftOf = [&](const char* newName, bool game) {
    std::vector<Left> left;
    for (const std::string& name : LeftTemporaries(newName)) {
      Left file{name, {}, false};
      if (game) {
        SavedGameBytes read = ReadSavedGameFile(name);
        file.whole = read.outcome == SavedGameBytes::Outcome::Read && ParseSavedGame(read.bytes).has_value();
        file.bytes = std::move(read.bytes);
      } else if (auto palette = ReadPaletteFile(name, extraBytes)) {
        file.bytes = std::move(*palette);
        file.whole =
            file.bytes.size() >= SavedPaletteBytes && file.bytes.size() <= SavedPaletteBytes + extraBytes;
      }
      left.push_back(std::move(file));
    }
    return left;
  };
  std::vector<Left> games = leftOf(files.gameNew, true);
  std::vector<Left> palettes = leftOf(files.paletteNew, false);
  if (games.empty() && palettes.empty()) return;
  // The palette layout leads the file; what follows it is the owner's.
  const auto belong = [](const Left& palette, const std::vector<uint8_t>& game) {
    return palette.whole &&
           SavedPaletteCodes({palette.bytes.begin(), palette.bytes.begin() + SavedPaletteBytes}, game)
               .has_value();
  };
  // A SAVE stopped with both new files whole: they go in place, the game first, as SAVE does.
  bool done = false;
  for (const Left& game : games)
    for (const Left& palette : palettes)
      if (!done && game.whole && belong(palette, game.bytes) && PutFileInPlace(game.name, files.game)) {
        PutFileInPlace(palette.name, files.palette);
        done = true;
      }
  // A SAVE stopped once its game was in place: its colours follow it.
  if (!done) {
    const SavedGameBytes saved = ReadSavedGameFile(files.game);
    if (saved.outcome == SavedGameBytes::Outcome::Read && ParseSavedGame(saved.bytes))
      for (const Left& palette : palettes)
        if (!done && belong(palette, saved.bytes)) done = PutFileInPlace(palette.name, files.palette);
  }
  // Whatever else is left goes.
  for (const std::vector<Left>* left : {&games, &palettes})
    for (const Left& file : *left)
      if (FilePresent(file.name)) EraseFile(file.name);
  IOResult();
}

void TidySavedGame() {
  TidyGamePair({SavedGameFile, SavedGameNewFile, SavedPaletteFile, SavedPaletteNewFile}, 0);
}

std::vector<uint8_t> GameInProgressLayout() {
  const BoardKind* kind = BuiltKind();
  return kind == nullptr ? std::vector<uint8_t>() : SavedGameLayout(*kind);
}

std::array<uint8_t, SavedPaletteBytes> PaletteLayoutInForce(const std::vector<uint8_t>& savedGame) {
  return PaletteFileFor(savedGame);
}

bool InstallGameLayout(const std::vector<uint8_t>& bytes) {
  const std::optional<SavedGame> game = ParseSavedGame(bytes);
  if (!game) return false;
  HideMouse();
  InstallSavedGame(*game);
  ShowMouse();
  return true;
}
