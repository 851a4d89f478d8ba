#pragma once
#include <string>

// The PATTERNS command: choose a PCX picture, draw it into the picture area, take over its
// colours 1-11 and sample the thumbnail. Loading a picture discards any built puzzle.

// Runs the command to completion; a cancelled choice changes nothing.
void LoadPattern();
// What the command does with the name chosen in its selector (without .PCX): the picture drawn,
// its colours taken, the board gone, the thumbnail sampled, or the error shown.
void LoadChosenPattern(const std::string& name);
