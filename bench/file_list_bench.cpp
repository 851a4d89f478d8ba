// The file selector's scan of a folder holding 500 pictures, of which the list keeps 98.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/file_list.h"
#include "platform/program.h"
#include "platform/testing/platform_state.h"

namespace {

namespace fs = std::filesystem;

void ScanFiveHundredPictures(benchmark::State& state) {
  const fs::path old_cwd = fs::current_path();
  std::string pattern = (fs::temp_directory_path() / "file_list_bench_XXXXXX").string();
  // mkdtemp fills in the six X's within the string itself, so afterwards pattern holds the real
  // folder's path.
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  fs::current_path(pattern);
  // Each temporary stream creates an empty file and closes it at once, so no handles pile up.
  for (int i = 1; i <= 500; ++i) std::ofstream("PICTURE" + std::to_string(i) + ".PCX");
  ResetPlatform();
  for (auto _ : state) {
    ScanDirectory("*.PCX");
    benchmark::DoNotOptimize(FileCount);
  }
  // Restored before the removal, so later benchmarks in this process don't start in a deleted
  // directory.
  fs::current_path(old_cwd);
  fs::remove_all(pattern);
}
BENCHMARK(ScanFiveHundredPictures)->Unit(benchmark::kMillisecond);

}  // namespace
