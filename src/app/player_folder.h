#pragma once
// The player's folder: where the game lists pictures and keeps its saved game and best wins.
// It is made at the first start with copies of the bundled pictures and is the program's
// current directory while it runs.
#include <filesystem>
#include <optional>
#include <string>

// $XDG_DATA_HOME/tesselimbra when that is an absolute path, else $HOME/.local/share/tesselimbra;
// nothing when neither gives an absolute path.
std::optional<std::filesystem::path> DefaultPlayerFolder(const char* xdgDataHome, const char* home);

// On Windows: %APPDATA%\tesselimbra when APPDATA is an absolute path; nothing otherwise.
std::optional<std::filesystem::path> AppDataPlayerFolder(const std::filesystem::path& appData);
// The folder a name gives, without empty or "." parts and without a trailing slash.
std::filesystem::path NormalFolder(const std::filesystem::path& folder);

// The bundled pictures: share/tesselimbra beside the program's bin folder when it holds any,
// else the source tree's pictures (a program run from its build folder).
std::filesystem::path BundledPicturesFolder(const std::filesystem::path& executable);

// Whether a file of the bundled folder is given to a new player's folder: the pictures and
// their credits.
bool IsBundledFile(const std::filesystem::path& file);

enum class FolderOutcome {
  Existing,  // the folder was there and is left as it is
  Made,      // made now, with the bundled files copied in
  Failed,
};

// Makes the folder, if it does not exist, with copies of the bundled files: they are copied
// into a new folder beside it, which then takes its name in one step, so that an interrupted
// first start leaves no half-filled folder and no existing file is ever overwritten. A missing
// bundled folder gives an empty player's folder and a warning.
FolderOutcome PreparePlayerFolder(const std::filesystem::path& folder, const std::filesystem::path& bundled,
                                  std::string& message);
