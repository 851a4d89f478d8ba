#pragma once
// Names and texts from files or the command line, as they may be shown on a terminal.
#include <string>
#include <string_view>

// Bytes as they may be shown on a terminal: printable ASCII kept, every other byte as \xNN.
std::string Printable(std::string_view bytes);
