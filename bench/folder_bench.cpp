// A whole scripted game (PATTERNS, BUILD, moves, SAVE, LOAD, more moves, SAVE) in a folder that
// holds the picture and, beside it, 5 or 10,000 other files of long names, so that every name
// the game opens is looked up among them; with the kernel's change reports (1) or with the
// folder-times check alone (0).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/headless/headless_host.h"
#include "main/main_program.h"
#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/hosting/standard_streams.h"
#include "platform/testing/file_faults.h"

namespace {

namespace fs = std::filesystem;

std::string Press(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown\nwait 80\nup\nwait 80\n";
}

// Dialog-relative presses: the selector's top-left is at (240, 70).
const std::string Patterns = "click 50 40\nwait 200\n" + Press(280, 132) + Press(385, 111) + "wait 300\n";
const std::string Build25 = "click 50 60\nwait 200\n" + Press(280, 146) + Press(380, 110) + "wait 200\n";
const std::string Play = "click 50 80\nwait 200\n", StopPlay = "click 50 320\nwait 300\n";
const std::string Save = "click 50 120\nwait 300\n", Load = "click 50 100\nwait 300\n";

std::string Moves() {
  std::string replay;
  for (int i = 0; i < 20; ++i)
    replay += "click " + std::to_string(175 + 100 * (i % 5)) + " " + std::to_string(65 + 60 * (i / 5 % 5)) +
              "\nwait 50\n";
  return replay;
}

void WholeGameInAFolder(benchmark::State& state) {
  const fs::path old_cwd = fs::current_path();
  std::string pattern = (fs::temp_directory_path() / "folder_bench_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  fs::current_path(pattern);
  fs::copy_file(fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures/COFFEE.PCX", "COFFEE.PCX");
  for (int64_t i = 0; i < state.range(0); ++i) std::ofstream("holiday photo " + std::to_string(i) + ".jpeg");
  Replay replay;
  std::string error;
  ParseReplay("wait 200\n" + Patterns + Build25 + Play + Moves() + StopPlay + Save + Load + Play + Moves() +
                  StopPlay + Save,
              replay, error);
  SetFolderChangeReports(state.range(1) != 0);
  const uint64_t readsBefore = FolderReadCount();
  for (auto _ : state) {
    HeadlessHost host(replay, [](const ShotPicture&, std::string&) { return true; });
    std::ostringstream quiet;
    SetStandardStreams(&quiet, &quiet);
    benchmark::DoNotOptimize(RunGame(host));
    SetStandardStreams(nullptr, nullptr);
  }
  // How often a game read the folder's entries from the host.
  state.counters["folder_reads"] = benchmark::Counter(static_cast<double>(FolderReadCount() - readsBefore),
                                                      benchmark::Counter::kAvgIterations);
  SetFolderChangeReports(true);
  fs::current_path(old_cwd);
  fs::remove_all(pattern);
}
BENCHMARK(WholeGameInAFolder)->ArgsProduct({{5, 10000}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace
