#pragma once
// What every entry of the program, native or in the browser, does alike: enter the folder the
// game plays in, and run a replay file on the virtual clock.
#include <filesystem>
#include <functional>
#include <string>

#include "host/headless/headless_host.h"

// Makes the folder, made at its first start with copies of the bundled files, the current
// directory; false, having said why on standard error, when it cannot be played in.
bool EnterFolder(const std::filesystem::path& folder, const std::filesystem::path& bundled);

// Reads and checks the replay file at path (named in messages as shown), then, when ready agrees
// (it enters the folder, catches the stop signals), runs the game on it with its shots handed to
// sink. Exit code 2, having said why, when the replay cannot be read or is not one.
int RunReplayFile(const std::string& path, const std::string& shown, const ShotSink& sink,
                  const std::function<bool()>& ready);
