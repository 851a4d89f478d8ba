#pragma once
// What a game wrote to standard error, apart from what a sanitizer says about its own tools.
#include <string>

// The text without the sanitizer runtime's warnings about its external symbolizer (missing,
// failing to start): those come from the test machine, not from the game. The game's own
// messages and every sanitizer report stay.
std::string GameMessages(const std::string& standardError);
