// Decoding a 640 x 350, 4-plane PCX picture: the game's LoadPcx into page 0, beside
// SDL2_image decoding the same file into a surface and netpbm's pcxtoppm converting it
// (a whole process, so the start of an empty process is measured as well for comparison).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "host/quiet/quiet_host.h"
#include "picture/pcx_reader.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"
#include "platform/program.h"
#include "platform/testing/platform_state.h"

namespace {

const std::string Picture =
    std::string(TESSELIMBRA_SOURCE_DIR) + "/tests/data/pcx/gen_ppmtopcx_640x350_4plane.pcx";

void LoadPcxFullScreen(benchmark::State& state) {
  QuietHost host;
  ResetPlatform();
  InstallHost(&host);
  RegisterBGIdriver(EgaVgaDriverImage);
  int driver = EgaDriver, mode = EgaHighMode;
  InitGraph(driver, mode, "");
  std::string status, palette;
  for (auto _ : state) {
    LoadPcx(0, 0, 640, 350, Picture, status, palette);
    benchmark::DoNotOptimize(ActivePageData().data());
  }
  if (status != "None") state.SkipWithError(status.c_str());
  CloseGraph();
  InstallHost(nullptr);
}
BENCHMARK(LoadPcxFullScreen)->Unit(benchmark::kMicrosecond);

// The same file through SDL2_image, from the file each time as LoadPcx reads it.
void Sdl2ImageLoad(benchmark::State& state) {
  for (auto _ : state) {
    SDL_Surface* surface = IMG_Load(Picture.c_str());
    if (surface == nullptr) {
      state.SkipWithError(IMG_GetError());
      break;
    }
    benchmark::DoNotOptimize(surface->pixels);
    SDL_FreeSurface(surface);
  }
}
BENCHMARK(Sdl2ImageLoad)->Unit(benchmark::kMicrosecond);

// Runs a program with its output thrown away; false when it failed.
bool RunQuietly(const char* program, const char* argument) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr ||
        std::freopen("/dev/null", "w", stderr) == nullptr)
      _exit(127);
    execlp(program, program, argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PcxToPpmProcess(benchmark::State& state) {
  for (auto _ : state)
    if (!RunQuietly("pcxtoppm", Picture.c_str())) {
      state.SkipWithError("pcxtoppm failed (is netpbm installed?)");
      break;
    }
}
BENCHMARK(PcxToPpmProcess)->Unit(benchmark::kMicrosecond);

// What starting and ending a process costs by itself, to set beside pcxtoppm.
void EmptyProcess(benchmark::State& state) {
  for (auto _ : state)
    if (!RunQuietly("true", "")) {
      state.SkipWithError("true failed");
      break;
    }
}
BENCHMARK(EmptyProcess)->Unit(benchmark::kMicrosecond);

}  // namespace
