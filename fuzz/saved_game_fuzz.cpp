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
#include "shell/shell_state.h"
#include "support/game_snapshot.h"

namespace {

// A game in progress: a shuffled 100-piece board over a patterned picture with its numbers shown.
void SetUpGameInProgress(QuietHost& host) {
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
  QuietHost host;
  GameSnapshot before;
  bool replaced = true;
  void Ready() {
    if (!replaced) return;
    SetUpGameInProgress(host);
    before = GameSnapshot::Take();
    replaced = false;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setting setting;
  const InScratchFolder scratch;
  setting.Ready();
  QuietHost& host = setting.host;
  // Only this run's popups and titles are kept.
  host.delays.clear();
  host.titles.clear();
  const std::string file(reinterpret_cast<const char*>(data), size);
  WriteScratchFile(SavedGameFile, data, size);
  try {
    LoadGame();
    const bool refused = !host.delays.empty();
    if (refused) {
      Require(host.delays.size() == 1, "a refusal shows one popup");
      const std::string changed = GameSnapshot::Take().Differences(setting.before);
      Require(changed.empty(), ("a refused saved game changes nothing; it changed" + changed).c_str());
      Require(ReadScratchFile(SavedGameFile) == file, "LOAD leaves the saved game as it was");
    } else {
      setting.replaced = true;
      Require(BuiltKind() != nullptr, "a loaded game is built");
      SaveGame();
      Require(host.delays.empty(), "SAVE of a loaded game succeeds");
      Require(ReadScratchFile(SavedGameFile) == file, "SAVE writes back the bytes LOAD took");
    }
  } catch (const ProgramHalt& halt) {
    Require(false, ("LOAD or SAVE stopped the program: " + halt.report).c_str());
  }
  return 0;
}
