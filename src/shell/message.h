#pragma once
// The program's one way of telling the player something: a two-second popup in the
// middle of the picture area that leaves the screen as it found it.
#include <cstdint>
#include <string>

void ShowMessage(std::string Title, std::string Text, int16_t Colour);
