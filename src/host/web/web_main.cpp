// The browser program: the game in the player's folder, which the page keeps in IndexedDB, or a
// replay on the virtual clock whose shots go to the page.
#include <emscripten.h>

#include <array>
#include <iostream>
#include <string>

#include "app/entry.h"
#include "host/headless/headless_host.h"
#include "host/web/web_host.h"
#include "keeper/game_keeper.h"
#include "main/main_program.h"
#include "platform/graph.h"

EM_ASYNC_JS(void, web_store_files, (), { await Module.web.saveFiles(); });
EM_JS(void, web_shot,
      (const char* name, const uint8_t* pixels, const uint8_t* rgb, const char* title, double time_ms),
      { Module.web.shot(UTF8ToString(name), pixels, rgb, UTF8ToString(title), time_ms); });

namespace {

// Where the page puts the bundled pictures, and the folder it keeps in the browser's storage.
constexpr const char* BundledFolder = "/bundled";
constexpr const char* PlayerFolder = "/persist/tesselimbra";
// A replay plays in a folder of its own, made the same way, that nothing keeps.
constexpr const char* ReplayFolder = "/replay-run";

// Each shot's colour numbers, with the colours in force as RGB, handed to the page.
bool HandShotToPage(const ShotPicture& shot, std::string&) {
  std::array<uint8_t, 48> rgb{};
  for (size_t i = 0; i < 16; ++i) {
    const uint32_t c = EgaCodeToRgb(shot.palette[i]);
    rgb[i * 3] = static_cast<uint8_t>(c >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(c >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(c);
  }
  web_shot(std::string(shot.file).c_str(), shot.pixels.data(), rgb.data(), std::string(shot.title).c_str(),
           static_cast<double>(shot.time_ms));
  return true;
}

int RunReplay(const std::string& path) {
  return RunReplayFile(path, path, HandShotToPage, [] { return EnterFolder(ReplayFolder, BundledFolder); });
}

// As the window does, the game in progress is kept and brought back, unless the page asks for a
// fresh start, which leaves the kept game where it is; a replay never keeps.
int Play(bool fresh) {
  if (!EnterFolder(PlayerFolder, BundledFolder)) return 2;
  KeepGamesInProgress(!fresh);
  WebHost host;
  return RunGame(host);
}

}  // namespace

// "--replay FILE" runs a replay; no argument plays, "--fresh" plays without the kept game.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--replay") return RunReplay(argv[2]);
  const bool fresh = argc == 2 && std::string(argv[1]) == "--fresh";
  if (argc != 1 && !fresh) {
    std::cerr << "tesselimbra: the page passes no argument, --fresh or --replay FILE\n";
    return 2;
  }
  const int code = Play(fresh);
  // Once the game has waited on the page, a return from main reaches no one and the page would
  // never hear of the end: the folder's last changes are stored and the runtime is ended here.
  web_store_files();
  emscripten_force_exit(code);
}
