/*
 * Enters the folder the game plays in and runs a replay there, with failures reported on standard
 * error. RunReplayFile reads and parses the file before calling ready, so a relative path still
 * resolves against the starting directory.
 */
#include "app/entry.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

#include "app/player_folder.h"
#include "host/common/printable.h"
#include "host/common/replay.h"
#include "host/common/replay_file.h"
#include "main/main_program.h"

bool EnterFolder(const std::filesystem::path& folder, const std::filesystem::path& bundled) {
  std::string message;
  const FolderOutcome outcome = PreparePlayerFolder(folder, bundled, message);
  // Printed whatever the outcome, so a successful preparation can carry a notice too.
  if (!message.empty()) std::cerr << "tesselimbra: " << Printable(message) << "\n";
  if (outcome == FolderOutcome::Failed) return false;
  if (::chdir(folder.c_str()) != 0) {
    std::cerr << "tesselimbra: cannot enter the folder " << Printable(folder.string()) << ": "
              << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

int RunReplayFile(const std::string& path, const std::string& shown, const ShotSink& sink,
                  const std::function<bool()>& ready) {
  std::string text, error;
  if (!ReadReplayFile(path, text, error)) {
    std::cerr << "tesselimbra: cannot read the replay " << Printable(shown) << ": " << error << "\n";
    return 2;
  }
  Replay replay;
  if (!ParseReplay(text, replay, error)) {
    std::cerr << "tesselimbra: " << Printable(shown) << ": " << error << "\n";
    return 2;
  }
  // Frees the replay's text now, as this frame lives until the game ends.
  text = std::string();
  // A refusal prints nothing here, so ready must report its own reason.
  if (!ready()) return 2;
  HeadlessHost host(std::move(replay), sink);
  return RunGame(host);
}
