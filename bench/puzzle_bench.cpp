// Benchmarks of the puzzle engine on the headless host: one whole build of a board kind (grid,
// shuffle, mend, hole flags) and one click of PLAY that moves a piece (the move and the win test).
#include <benchmark/benchmark.h>

#include <sstream>

#include "host/headless/headless_host.h"
#include "mouse/mouse.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/hosting/host.h"
#include "platform/hosting/input.h"
#include "platform/hosting/standard_streams.h"
#include "platform/mouse_driver.h"
#include "platform/program.h"
#include "platform/testing/platform_state.h"
#include "puzzle/build.h"
#include "puzzle/play.h"
#include "shell/main_screen.h"
#include "shell/shell_state.h"

namespace {

// The platform reset, graphics open with the face drawn, on a headless host without input.
class Screen {
 public:
  Screen() : host_(Replay{}, [](const ShotPicture&, std::string&) { return true; }) {
    ResetPlatform();
    SetStandardStreams(&quiet_, &quiet_);
    InstallHost(&host_);
    MouseDriverSetPresent(true);
    RegisterBGIdriver(EgaVgaDriverImage);
    int driver = EgaDriver, mode = EgaHighMode;
    InitGraph(driver, mode, "");
    ResetMouse(MousePresence);
    ResetPuzzleState();
    DrawMainScreen();
    DrawButtons();
    DrawMenuLabels(0);
  }
  ~Screen() {
    CloseGraph();
    InstallHost(nullptr);
    SetStandardStreams(nullptr, nullptr);
  }

 private:
  HeadlessHost host_;
  std::ostringstream quiet_;
};

void Build(benchmark::State& state, const BoardKind& kind) {
  Screen screen;
  for (auto _ : state) {
    BuildBoard(kind);
    benchmark::DoNotOptimize(kind.Board(0, 0));
  }
}
void Build100(benchmark::State& state) { Build(state, Kind100()); }
void Build25(benchmark::State& state) { Build(state, Kind25()); }
BENCHMARK(Build100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Build25)->Unit(benchmark::kMicrosecond);

// The piece beside the hole is clicked, which moves it; the next click moves it back.
void Move(benchmark::State& state, const BoardKind& kind) {
  Screen screen;
  BuildBoard(kind);
  Cell hole{};
  for (int c = 0; c < kind.N; ++c)
    for (int r = 0; r < kind.N; ++r)
      if (kind.Hole(c, r)) hole = Cell{static_cast<int16_t>(c), static_cast<int16_t>(r)};
  const Cell beside{static_cast<int16_t>(hole.c == 0 ? 1 : hole.c - 1), hole.r};
  const Point a = CellOrigin(kind, beside.c, beside.r), b = CellOrigin(kind, hole.c, hole.r);
  bool there = false;
  for (auto _ : state) {
    const Point at = there ? b : a;
    ClickX = static_cast<int16_t>(at.x + kind.W / 2);
    ClickY = static_cast<int16_t>(at.y + kind.H / 2);
    ClickCell(kind);
    CheckWin(kind);
    there = !there;
  }
  if (kind.Hole(hole.c, hole.r) == kind.Hole(beside.c, beside.r)) state.SkipWithError("no piece moved");
}
void Move100(benchmark::State& state) { Move(state, Kind100()); }
void Move25(benchmark::State& state) { Move(state, Kind25()); }
BENCHMARK(Move100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Move25)->Unit(benchmark::kMicrosecond);

}  // namespace
