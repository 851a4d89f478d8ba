#pragma once
// Pictures the player hands the machine from outside the program (dropped on its window, named
// when it was started), already written into the folder played in by the host: the one offered
// to the program now, for the menu to load while it waits for a command.
#include <string>

// True with the picture's name (without .PCX) when the host offers one now; each offer comes once,
// and one the program does not take at once is gone.
bool TakeOfferedPicture(std::string& name);
