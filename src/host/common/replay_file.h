#pragma once
// Reading a replay file before it is parsed.
#include <cstddef>
#include <string>

// Replay files larger than this are refused before they are read.
inline constexpr size_t MaxReplayBytes = 16u << 20;

// Reads a replay file: only a regular file of at most MaxReplayBytes; false with a reason.
bool ReadReplayFile(const std::string& path, std::string& text, std::string& error);
