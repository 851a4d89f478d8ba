#pragma once
// Typed text as the codes of code page 437, the character set of the game's keyboard and screen:
// what any host hands the keyboard when the player types.
#include <cstdint>
#include <string_view>
#include <vector>

// Code page 437 code of a Unicode character: 32-126 for printable ASCII, 128-255 for the
// characters of the upper half; 0 when the code page has no such character.
uint8_t Cp437Code(char32_t character);

// The codes typed UTF-8 text puts in the keyboard buffer; characters without a code are dropped.
std::vector<uint8_t> DosCodesFromText(std::string_view utf8);
