#pragma once
// Names and texts from files or the command line, as they may be shown on a terminal.
#include <string>
#include <string_view>

// Bytes as they may be shown on a terminal: printable ASCII kept, every other byte as \xNN.
std::string Printable(std::string_view bytes);

// Text as a window's title shows it: the characters of well-formed UTF-8 kept, but for controls
// and the marks that turn the text's direction; every other byte as \xNN.
std::string PrintableText(std::string_view bytes);
