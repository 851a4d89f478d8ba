// Command line: the window by default, or a headless run from a replay file.
#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/entry.h"
#include "app/folder_lock.h"
#include "app/player_folder.h"
#include "app/utf8_names.h"
#include "host/headless/headless_host.h"
#include "keeper/game_keeper.h"
#if TESSELIMBRA_WINDOW
#include "host/common/photo_drop.h"
#include "host/window/message_box.h"
#endif
#include "host/common/printable.h"
#include "host/common/replay_recorder.h"
#include "host/common/stop_signals.h"
#include "host/png/shot_files.h"
#include "host/window/window_host.h"  // the options are parsed in every build
#include "main/main_program.h"
#include "platform/hosting/host.h"
#include "shell/main_screen.h"

namespace {

// What the command line asks for.
struct CommandLine {
  WindowOptions window;
  bool headless = false;
  bool windowOptionGiven = false;
  bool replayGiven = false;
  bool recordGiven = false;
  bool help = false;
  bool version = false;
  bool fresh = false;  // start without the kept game, leaving it where it is
  std::string folder;
  std::string replayFile;
  std::string recordFile;
  std::vector<std::string> photos;  // as given, before the folder is entered
};

std::string Usage();

int BadUsage(const std::string& why) {
  std::cerr << "tesselimbra: " << why << "\n" << Usage();
  return 2;
}

int Refuse(const std::string& why) {
  std::cerr << "tesselimbra: " << why << "\n";
  return 2;
}

// What an option does with its value (empty when it takes none): an exit code ends the program
// there, nothing goes on to the next option.
using OptionHandler = std::optional<int> (*)(CommandLine& line, const std::string& value);

struct Option {
  std::string_view name;
  std::string_view argument;  // the value's name in the help; empty when the option takes none
  std::string_view help;      // its lines in the help; empty for those named together at the end
  OptionHandler handle;
};

// The options in the order the help shows them.
const std::array<Option, 10> Options = {{
    {"--scale", "N", "first window size: N times 350 rows (default: fit the display)",
     [](CommandLine& line, const std::string& value) -> std::optional<int> {
       if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos ||
           std::stoi(value) < 1 || std::stoi(value) > 16)
         return BadUsage("--scale takes a whole number from 1 to 16");
       line.window.scale = std::stoi(value);
       line.windowOptionGiven = true;
       return std::nullopt;
     }},
    {"--aspect", "4:3|1:1", "the shape of an EGA monitor (default) or square pixels",
     [](CommandLine& line, const std::string& value) -> std::optional<int> {
       if (value != "4:3" && value != "1:1") return BadUsage("--aspect takes 4:3 or 1:1");
       line.window.squarePixels = value == "1:1";
       line.windowOptionGiven = true;
       return std::nullopt;
     }},
    {"--fullscreen", "", "start in full screen (Alt+Enter or F11 toggles)",
     [](CommandLine& line, const std::string&) -> std::optional<int> {
       line.window.fullscreen = true;
       line.windowOptionGiven = true;
       return std::nullopt;
     }},
    {"--fresh", "", "start without the game kept from the last run (it stays kept)",
     [](CommandLine& line, const std::string&) -> std::optional<int> {
       line.fresh = true;
       line.windowOptionGiven = true;
       return std::nullopt;
     }},
    {"--record", "FILE", "write what you do in the window as a replay file",
     [](CommandLine& line, const std::string& value) -> std::optional<int> {
       if (value.empty()) return BadUsage("--record needs a file name, not an empty one");
       line.recordFile = value;
       line.recordGiven = true;
       return std::nullopt;
     }},
    {"--headless", "", "run without a window, from a replay",
     [](CommandLine& line, const std::string&) -> std::optional<int> {
       line.headless = true;
       return std::nullopt;
     }},
    {"--replay", "FILE", "the replay to run (with --headless)",
     [](CommandLine& line, const std::string& value) -> std::optional<int> {
       if (value.empty()) return BadUsage("--replay needs a file name, not an empty one");
       line.replayFile = value;
       line.replayGiven = true;
       return std::nullopt;
     }},
    {"--dir", "DIR",
     "play in DIR (default: the player's folder,\n"
     "$XDG_DATA_HOME/tesselimbra or ~/.local/share/tesselimbra;\n"
     "a headless run works in the current directory)",
     [](CommandLine& line, const std::string& value) -> std::optional<int> {
       if (value.empty()) return BadUsage("--dir needs a folder name, not an empty one");
       line.folder = TextOf(NormalFolder(PathOf(value)));
       return std::nullopt;
     }},
    {"--help", "", "",
     [](CommandLine& line, const std::string&) -> std::optional<int> {
       line.help = true;
       return std::nullopt;
     }},
    {"--version", "", "",
     [](CommandLine& line, const std::string&) -> std::optional<int> {
       line.version = true;
       return std::nullopt;
     }},
}};

// The help: each option and its value's name in a column this wide, after two spaces, with its
// help beside it and the help's further lines below; then the options without help, together.
constexpr size_t OptionColumn = 19;

std::string Usage() {
  std::string text = "usage: tesselimbra [options] [PHOTO...]\n";
  std::string together;
  for (const Option& option : Options) {
    if (option.help.empty()) {
      together += (together.empty() ? "" : ", ") + std::string(option.name);
      continue;
    }
    std::string left(option.name);
    if (!option.argument.empty()) left += " " + std::string(option.argument);
    left.resize(std::max(OptionColumn, left.size() + 1), ' ');
    std::string_view help = option.help;
    for (bool first = true; !help.empty() || first; first = false) {
      const size_t end = help.find('\n');
      text += "  " + (first ? left : std::string(OptionColumn, ' '));
      text += help.substr(0, end);
      text += '\n';
      help.remove_prefix(end == std::string_view::npos ? help.size() : end + 1);
    }
  }
  return text + "  " + together + "\n" +
         "PHOTO...: added to the folder as if dropped on the window; the first is shown\n";
}

// Reads the options in order, each at most once, and the photos after them or among them (all
// words after "--"), then checks which go together; an exit code when the program ends here.
std::optional<int> ReadCommandLine(int argc, char** argv, CommandLine& line) {
  std::array<bool, Options.size()> given{};
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      if (arg.empty()) return BadUsage("a photo's name is empty");
      line.photos.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const auto option =
        std::find_if(Options.begin(), Options.end(), [&](const Option& o) { return o.name == arg; });
    if (option == Options.end()) return BadUsage("unknown option " + Printable(arg));
    bool& once = given[static_cast<size_t>(option - Options.begin())];
    if (once) return BadUsage(arg + " is given twice");
    once = true;
    std::string value;
    if (!option->argument.empty()) {
      if (i + 1 >= argc) return BadUsage(arg + " needs a value");
      value = argv[++i];
    }
    if (const std::optional<int> end = option->handle(line, value)) return end;
  }
  if (line.help || line.version) {
    if (argc != 2) return BadUsage(std::string(line.help ? "--help" : "--version") + " takes nothing else");
    if (line.help) {
      std::cout << Usage();
    } else {
      std::cout << "tesselimbra " << TESSELIMBRA_VERSION << " (plays TESSELIMBRA " << GameVersion << ")\n"
                << TESSELIMBRA_VERSION << " is this program's version; " << GameVersion
                << " is the game's own, as its start-up screen shows.\n";
    }
    return 0;
  }
  if (line.replayGiven && !line.headless) return BadUsage("--replay needs --headless");
  if (line.headless && !line.replayGiven) return BadUsage("--headless needs --replay FILE");
  if (line.headless && line.recordGiven) return BadUsage("--record records the window, not a headless run");
  if (line.headless && line.windowOptionGiven)
    return BadUsage("--scale, --aspect, --fullscreen and --fresh are for the window");
  if (line.headless && !line.photos.empty())
    return BadUsage("photos are shown in the window, not a headless run");
  return std::nullopt;
}

// Each shot of a headless run goes into its PNG file as it is taken; nothing of it is kept.
bool WriteShotFile(const ShotPicture& shot, std::string& error) {
  return WriteIndexedPng(std::string(shot.file), shot.pixels, shot.palette, std::string(shot.title), error);
}

// Makes the folder the game plays in its current directory, made and filled at its first start.
bool EnterPlayerFolder(const std::filesystem::path& folder) {
  std::error_code ec;
#if defined(_WIN32)
  std::wstring module(32768, L'\0');
  module.resize(GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size())));
  const std::filesystem::path executable(module);
#else
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
  return EnterFolder(folder, BundledPicturesFolder(executable));
}

// The folder named with --dir, or the player's folder for a window; a headless run without
// --dir stays in the current directory. False when the folder cannot be played in.
bool EnterFolderPlayedIn(CommandLine& line) {
  if (line.folder.empty() && !line.headless) {
#if defined(_WIN32)
    const wchar_t* appData = _wgetenv(L"APPDATA");
    const auto folderPath = AppDataPlayerFolder(appData != nullptr ? appData : L"");
    if (!folderPath) {
      Refuse("APPDATA names no folder; use --dir DIR");
      return false;
    }
#else
    const auto folderPath = DefaultPlayerFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!folderPath) {
      Refuse("neither XDG_DATA_HOME nor HOME names a folder; use --dir DIR");
      return false;
    }
#endif
    line.folder = TextOf(*folderPath);
  }
  return line.folder.empty() || EnterPlayerFolder(PathOf(line.folder));
}

#if TESSELIMBRA_WINDOW
// Photos handed to a game whose folder another game holds (opened from a file manager while the
// game is open there) go into that folder all the same, under free names and each written whole,
// as the converter writes beside a running game; that game's PATTERNS lists them. Exit code 0
// when a picture was made.
int HandPhotosToTheOpenGame(const CommandLine& line) {
  std::error_code ec;
  const std::string folder = TextOf(std::filesystem::current_path(ec));
  const std::vector<AddedPhoto> added = AddPhotos(".", line.window.photos);
  const bool made = !FirstPictureName(added).empty();
  std::string text = "TESSELIMBRA is open in " + PrintableText(folder) +
                     (made ? " already: its PATTERNS lists the new pictures." : " already.");
  for (const AddedPhoto& photo : added) text += "\n" + AddedLine(photo);
  (made ? std::cout : std::cerr) << text << "\n";
  made ? ShowNoticeBox(text) : ShowErrorBox(text);
  return made ? 0 : 2;
}
#endif

// One game at a time in a folder; a window's player is told in a message box as well. The exit
// code when this game cannot have it.
std::optional<int> TakeFolder(FolderLock& folderLock, [[maybe_unused]] const CommandLine& line) {
  std::error_code ec;
  std::string message;
  if (folderLock.Take(std::filesystem::current_path(ec), message)) return std::nullopt;
#if TESSELIMBRA_WINDOW
  if (!line.headless && !line.window.photos.empty()) return HandPhotosToTheOpenGame(line);
  if (!line.headless) ShowErrorBox(PrintableText(message));
#endif
  Refuse(Printable(message));
  return 2;
}

int RunHeadless(const CommandLine& line, const std::string& replayPath) {
  return RunReplayFile(replayPath, line.replayFile, WriteShotFile, [] {
    CatchStopSignals();
    return true;
  });
}

#if TESSELIMBRA_WINDOW
int RunWindow(CommandLine& line, const std::string& recordPath) {
  ReplayRecorder recorder;
  if (line.recordGiven) line.window.recorder = &recorder;
  std::unique_ptr<Host> host = MakeWindowHost(line.window);
  if (line.recordGiven) {
    std::string error;
    if (!recorder.Open(recordPath, host->Now(), error))
      return Refuse("cannot record into " + Printable(line.recordFile) + ": " + error);
  }
  ForwardHangupAndQuitAsTerm();
  // The game in progress is kept for the next start, unless this one starts fresh.
  KeepGamesInProgress(!line.fresh);
  return RunGame(*host);
}
#else
int RunWindow(CommandLine&, const std::string&) {
#if defined(_WIN32)
  std::cerr << "tesselimbra: this build has no window yet; use --headless\n";
#else
  std::cerr << "tesselimbra: this build has no window (SDL2 was missing when it was built); use --headless\n";
#endif
  return 2;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // A program of the Windows subsystem writes to the console it was started from, if any; the
  // handles it inherited (a pipe, a file) are kept.
  if (GetStdHandle(STD_ERROR_HANDLE) == nullptr && AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
  }
  Utf8Arguments utf8;
  argc = utf8.Count();
  argv = utf8.Words();
#endif
  CommandLine line;
  if (const std::optional<int> end = ReadCommandLine(argc, argv, line)) return *end;
  // Files named on the command line are where the player was, not in the folder played in.
  // They are opened by their absolute names and named in messages as they were given.
  std::error_code ec;
  const std::string replayPath =
      line.replayGiven ? TextOf(std::filesystem::absolute(PathOf(line.replayFile), ec)) : "";
  const std::string recordPath =
      line.recordGiven ? TextOf(std::filesystem::absolute(PathOf(line.recordFile), ec)) : "";
  for (const std::string& photo : line.photos)
    line.window.photos.push_back(TextOf(std::filesystem::absolute(PathOf(photo), ec)));
  if (!EnterFolderPlayedIn(line)) return 2;
  FolderLock folderLock;
  if (const std::optional<int> end = TakeFolder(folderLock, line)) return *end;
  return line.headless ? RunHeadless(line, replayPath) : RunWindow(line, recordPath);
}
