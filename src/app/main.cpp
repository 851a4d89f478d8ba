// Command line: the window by default, or a headless run from a replay file.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/folder_lock.h"
#include "app/player_folder.h"
#include "host/headless_host.h"
#if TESSELIMBRA_WINDOW
#include "host/message_box.h"
#endif
#include "host/replay.h"
#include "host/stop_signals.h"
#include "host/window_host.h"  // the options are parsed in every build
#include "platform/hosting/host.h"
#include "shell/main_program.h"
#include "shell/main_screen.h"

namespace {

constexpr const char* Usage =
    "usage: tesselimbra [options]\n"
    "  --scale N          first window size: N times 350 rows (default: fit the display)\n"
    "  --aspect 4:3|1:1   the shape of an EGA monitor (default) or square pixels\n"
    "  --fullscreen       start in full screen (Alt+Enter or F11 toggles)\n"
    "  --record FILE      write what you do in the window as a replay file\n"
    "  --headless         run without a window, from a replay\n"
    "  --replay FILE      the replay to run (with --headless)\n"
    "  --dir DIR          play in DIR (default: the player's folder,\n"
    "                     $XDG_DATA_HOME/tesselimbra or ~/.local/share/tesselimbra;\n"
    "                     a headless run works in the current directory)\n"
    "  --help, --version\n";

int BadUsage(const std::string& why) {
  std::cerr << "tesselimbra: " << why << "\n" << Usage;
  return 2;
}

int Refuse(const std::string& why) {
  std::cerr << "tesselimbra: " << why << "\n";
  return 2;
}

// Makes the folder the game plays in its current directory, made and filled at its first start.
bool EnterPlayerFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string message;
  const FolderOutcome outcome = PreparePlayerFolder(folder, BundledPicturesFolder(executable), message);
  if (!message.empty()) std::cerr << "tesselimbra: " << Printable(message) << "\n";
  if (outcome == FolderOutcome::Failed) return false;
  if (::chdir(folder.c_str()) != 0) {
    std::cerr << "tesselimbra: cannot enter the folder " << Printable(folder.string()) << ": "
              << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  WindowOptions window;
  bool headless = false;
  bool windowOptionGiven = false;
  bool replayGiven = false;
  bool recordGiven = false;
  std::string folder;
  std::string replayFile;
  std::string recordFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::cout << Usage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "tesselimbra " << TESSELIMBRA_VERSION << " (plays TESSELIMBRA " << GameVersion << ")\n"
                << TESSELIMBRA_VERSION << " is this program's version; " << GameVersion
                << " is the game's own, as its start-up screen shows.\n";
      return 0;
    } else if (arg == "--headless") {
      headless = true;
    } else if (arg == "--fullscreen") {
      window.fullscreen = true;
      windowOptionGiven = true;
    } else if (arg == "--dir") {
      if (i + 1 >= argc) return BadUsage(arg + " needs a value");
      folder = argv[++i];
      if (folder.empty()) return BadUsage("--dir needs a folder name, not an empty one");
      folder = NormalFolder(folder).string();
    } else if (arg == "--replay" || arg == "--record" || arg == "--scale" || arg == "--aspect") {
      if (i + 1 >= argc) return BadUsage(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--replay" || arg == "--record") {
        if (value.empty()) return BadUsage(arg + " needs a file name, not an empty one");
        (arg == "--replay" ? replayFile : recordFile) = value;
        (arg == "--replay" ? replayGiven : recordGiven) = true;
      } else if (arg == "--scale") {
        if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(value) < 1 || std::stoi(value) > 16)
          return BadUsage("--scale takes a whole number from 1 to 16");
        window.scale = std::stoi(value);
        windowOptionGiven = true;
      } else {
        if (value != "4:3" && value != "1:1") return BadUsage("--aspect takes 4:3 or 1:1");
        window.squarePixels = value == "1:1";
        windowOptionGiven = true;
      }
    } else {
      return BadUsage("unknown option " + Printable(arg));
    }
  }
  if (replayGiven && !headless) return BadUsage("--replay needs --headless");
  if (headless && !replayGiven) return BadUsage("--headless needs --replay FILE");
  if (headless && recordGiven) return BadUsage("--record records the window, not a headless run");
  if (headless && windowOptionGiven) return BadUsage("--scale, --aspect and --fullscreen are for the window");

  // Files named on the command line are where the player was, not in the folder played in.
  // They are opened by their absolute names and named in messages as they were given.
  std::error_code ec;
  const std::string replayPath = replayGiven ? std::filesystem::absolute(replayFile, ec).string() : "";
  const std::string recordPath = recordGiven ? std::filesystem::absolute(recordFile, ec).string() : "";
  if (folder.empty() && !headless) {
    const auto folderPath = DefaultPlayerFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!folderPath) return Refuse("neither XDG_DATA_HOME nor HOME names a folder; use --dir DIR");
    folder = folderPath->string();
  }
  if (!folder.empty() && !EnterPlayerFolder(folder)) return 2;

  FolderLock folderLock;
  if (std::string message; !folderLock.Take(std::filesystem::current_path(ec), message)) {
    message = Printable(message);
#if TESSELIMBRA_WINDOW
    if (!headless) ShowErrorBox(message);
#endif
    return Refuse(message);
  }

  if (headless) {
    std::string text, error;
    if (!ReadReplayFile(replayPath, text, error))
      return Refuse("cannot read the replay " + Printable(replayFile) + ": " + error);
    Replay replay;
    if (!ParseReplay(text, replay, error)) return Refuse(Printable(replayFile) + ": " + error);
    text = std::string();
    CatchStopSignals();
    HeadlessHost host(std::move(replay));
    return RunGame(host);
  }

#if TESSELIMBRA_WINDOW
  ReplayRecorder recorder;
  if (recordGiven) window.recorder = &recorder;
  std::unique_ptr<Host> host = MakeWindowHost(window);
  if (recordGiven) {
    std::string error;
    if (!recorder.Open(recordPath, host->Now(), error))
      return Refuse("cannot record into " + Printable(recordFile) + ": " + error);
  }
  ForwardHangupAndQuitAsTerm();
  return RunGame(*host);
#else
  (void)recordPath;
  std::cerr << "tesselimbra: this build has no window (SDL2 was missing when it was built); use --headless\n";
  return 2;
#endif
}
