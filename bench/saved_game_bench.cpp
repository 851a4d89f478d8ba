// SAVE and LOAD of a 100-piece game on the headless host, in a temporary directory: one
// iteration writes or reads the whole 156,003-byte LASTGAME.MOS.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "host/headless/headless_host.h"
#include "main/main_program.h"
#include "mouse/mouse.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/hosting/host.h"
#include "platform/hosting/standard_streams.h"
#include "platform/program.h"
#include "platform/testing/platform_state.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/saved_game.h"

namespace {

namespace fs = std::filesystem;

// A built 100-piece game on an open screen, with the current directory a fresh temporary one.
class SavedGameBench {
 public:
  // If mkdtemp fails, dir_ stays empty and the change to it throws, so no saved game is written
  // into the starting directory.
  SavedGameBench() : host_(Replay{}, [](const ShotPicture&, std::string&) { return true; }) {
    old_cwd_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "saved_game_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    fs::current_path(dir_);
    ResetPlatform();
    ResetGameState();
    SetStandardStreams(&quiet_, &quiet_);
    InstallHost(&host_);
    RegisterBGIdriver(EgaVgaDriverImage);
    int driver = EgaDriver, mode = EgaHighMode;
    InitGraph(driver, mode, "");
    ResetMouse(MousePresence);
    // 37 shares no factor with 100, so the hundred cells get each number from 1 to 100 once: cell
    // (0, 0) gets 6 + 1 = 7, and the next in its row 43 + 1 = 44.
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 10; ++c) Board100[c][r] = static_cast<int16_t>((37 * (10 * r + c) + 6) % 100 + 1);
    Built100 = true;
    // The area is 501 x 301 pixels, and neighbours in a row differ by 7 modulo 16, so the picture
    // has no runs of one colour; the first pixel is 1330 % 16 = 2.
    for (int y = 35; y <= 335; ++y)
      for (int x = 125; x <= 625; ++x) PutPixel(x, y, (x * 7 + y * 13) % 16);
  }
  ~SavedGameBench() {
    // Graphics close while the host and streams are still installed; both are members, destroyed
    // only after this body.
    CloseGraph();
    InstallHost(nullptr);
    SetStandardStreams(nullptr, nullptr);
    fs::current_path(old_cwd_);
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

 private:
  HeadlessHost host_;
  std::ostringstream quiet_;
  fs::path old_cwd_, dir_;
};

void SaveHundredPieceGame(benchmark::State& state) {
  SavedGameBench bench;
  for (auto _ : state) SaveGame();
  state.SetBytesProcessed(state.iterations() * 156003);
}
BENCHMARK(SaveHundredPieceGame)->Unit(benchmark::kMillisecond);

void LoadHundredPieceGame(benchmark::State& state) {
  SavedGameBench bench;
  // Saved once outside the timed loop, so that each LoadGame finds a file to read.
  SaveGame();
  for (auto _ : state) LoadGame();
  state.SetBytesProcessed(state.iterations() * 156003);
  if (!Built100) state.SkipWithError("the game did not load");
}
BENCHMARK(LoadHundredPieceGame)->Unit(benchmark::kMillisecond);

}  // namespace
