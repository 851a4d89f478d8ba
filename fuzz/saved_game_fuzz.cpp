// A saved-game file given to LOAD. When LOAD takes it, SAVE writes the same bytes back; when
// LOAD refuses it (with its popup), nothing of the game has changed and the file is as it was.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "mouse/mouse.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/hosting/display.h"
#include "platform/testing/platform_state.h"
#include "puzzle/numbers.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/saved_game.h"
#include "puzzle/thumbnail.h"
#include "shell/main_program.h"

namespace {

// Everything LOAD could change: both boards, the flags, the labels and their patches, both
// pages, the palette and the thumbnail.
struct GameState {
  BoardArray<5> board25{};
  BoardArray<10> board100{};
  HoleArray<5> hole25{};
  HoleArray<10> hole100{};
  bool built25 = false, built100 = false, shown25 = false, shown100 = false;
  size_t heapInUse = 0;
  Page page0{}, page1{};
  std::array<uint8_t, 16> palette{};
  ThumbnailPixels thumbnail;

  static GameState Take() {
    GameState s;
    s.board25 = Board25;
    s.board100 = Board100;
    s.hole25 = Hole25;
    s.hole100 = Hole100;
    s.built25 = Built25;
    s.built100 = Built100;
    s.shown25 = Numbers25Shown;
    s.shown100 = Numbers100Shown;
    s.heapInUse = HeapInUse();
    s.page0 = ActivePageData();
    SetActivePage(1);
    s.page1 = ActivePageData();
    SetActivePage(0);
    s.palette = CurrentPalette();
    s.thumbnail = Thumbnail;
    return s;
  }
  bool operator==(const GameState& o) const {
    return board25 == o.board25 && board100 == o.board100 && hole25 == o.hole25 && hole100 == o.hole100 &&
           built25 == o.built25 && built100 == o.built100 && shown25 == o.shown25 && shown100 == o.shown100 &&
           heapInUse == o.heapInUse && page0 == o.page0 && page1 == o.page1 && palette == o.palette &&
           thumbnail.cells == o.thumbnail.cells;
  }
};

// A game in progress: a shuffled 100-piece board over a patterned picture with its numbers shown.
void SetUpGameInProgress(FuzzHost& host) {
  StartGame(host);
  const BoardKind& kind = Kind100();
  for (int r = 0; r < kind.N; ++r)
    for (int c = 0; c < kind.N; ++c) {
      const int piece = (37 * (kind.N * r + c) + 11) % kind.Pieces() + 1;
      kind.Board(c, r) = static_cast<int16_t>(piece);
      kind.Hole(c, r) = piece == 1;
    }
  kind.Built() = true;
  Page& page = ActivePageForWriting();
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      page[y * ScreenWidth + x] = static_cast<uint8_t>((x * 3 + y * 5 + x / 7) & 15);
  for (int y = ThumbnailTop; y <= ThumbnailBottom; ++y)
    for (int x = ThumbnailLeft; x <= ThumbnailRight; ++x)
      Thumbnail.At(x, y) = static_cast<int16_t>((x + y) & 15);
  InitBlockText();
  ShowNumbers(kind);
  kind.NumbersShown() = true;
}

// The game in progress, set up once and again only after a LOAD has replaced it.
struct Setting {
  FuzzHost host;
  GameState before;
  bool replaced = true;
  void Ready() {
    if (!replaced) return;
    SetUpGameInProgress(host);
    before = GameState::Take();
    replaced = false;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setting setting;
  const InScratchFolder scratch;
  setting.Ready();
  FuzzHost& host = setting.host;
  host.delays = 0;
  const std::string file(reinterpret_cast<const char*>(data), size);
  WriteScratchFile(SavedGameFile, data, size);
  try {
    LoadGame();
    const bool refused = host.delays > 0;
    if (refused) {
      Require(host.delays == 1, "a refusal shows one popup");
      Require(GameState::Take() == setting.before, "a refused saved game changes nothing");
      Require(ReadScratchFile(SavedGameFile) == file, "LOAD leaves the saved game as it was");
    } else {
      setting.replaced = true;
      Require(BuiltKind() != nullptr, "a loaded game is built");
      SaveGame();
      Require(host.delays == 0, "SAVE of a loaded game succeeds");
      Require(ReadScratchFile(SavedGameFile) == file, "SAVE writes back the bytes LOAD took");
    }
  } catch (const ProgramHalt& halt) {
    Require(false, ("LOAD or SAVE stopped the program: " + halt.report).c_str());
  }
  return 0;
}
