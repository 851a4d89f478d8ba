// The browser program: the game in the player's folder, which the page keeps in IndexedDB, or a
// replay on the virtual clock whose shots go to the page.
#include <emscripten.h>
#include <unistd.h>

#include <array>
#include <iostream>
#include <string>

#include "app/player_folder.h"
#include "host/common/printable.h"
#include "host/common/replay.h"
#include "host/common/replay_file.h"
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

bool EnterFolder(const std::string& folder) {
  std::string message;
  const FolderOutcome outcome = PreparePlayerFolder(folder, BundledFolder, message);
  if (!message.empty()) std::cerr << "tesselimbra: " << Printable(message) << "\n";
  if (outcome == FolderOutcome::Failed) return false;
  if (::chdir(folder.c_str()) != 0) {
    std::cerr << "tesselimbra: cannot enter the folder " << folder << "\n";
    return false;
  }
  return true;
}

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
  std::string text, error;
  if (!ReadReplayFile(path, text, error)) {
    std::cerr << "tesselimbra: cannot read the replay " << Printable(path) << ": " << error << "\n";
    return 2;
  }
  Replay replay;
  if (!ParseReplay(text, replay, error)) {
    std::cerr << "tesselimbra: " << Printable(path) << ": " << error << "\n";
    return 2;
  }
  if (!EnterFolder(ReplayFolder)) return 2;
  HeadlessHost host(std::move(replay), HandShotToPage);
  return RunGame(host);
}

// As the window does, the game in progress is kept and brought back, unless the page asks for a
// fresh start, which leaves the kept game where it is; a replay never keeps.
int Play(bool fresh) {
  if (!EnterFolder(PlayerFolder)) return 2;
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
