// Benchmarks of the game on the headless host: start-up to the menu, and the menu loop's
// busy wait (one pass is one mouse query, 1 ms of virtual time).
#include <benchmark/benchmark.h>

#include <sstream>

#include "host/headless/headless_host.h"
#include "main/main_program.h"
#include "platform/dos.h"
#include "platform/hosting/standard_streams.h"

namespace {

int64_t RunOnce(const std::string& text) {
  Replay replay;
  std::string error;
  ParseReplay(text, replay, error);
  HeadlessHost host(std::move(replay), [](const ShotPicture&, std::string&) { return true; });
  std::ostringstream quiet;
  SetStandardStreams(&quiet, &quiet);
  RunGame(host);
  SetStandardStreams(nullptr, nullptr);
  return host.VirtualTime();
}

void StartUpToMenu(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunOnce(""));
}
BENCHMARK(StartUpToMenu)->Unit(benchmark::kMillisecond);

void MenuWaitTenSeconds(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunOnce("wait 10000\nmove 1 1\n"));
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(MenuWaitTenSeconds)->Unit(benchmark::kMillisecond);

void ClickAndFlash(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunOnce("wait 200\nclick 50 80\nwait 100\nmove 50 80\n"));
}
BENCHMARK(ClickAndFlash)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
