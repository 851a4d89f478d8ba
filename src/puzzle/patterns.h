#pragma once
// The PATTERNS command: choose a PCX picture, draw it into the picture area, take over its
// colours 1-11 and sample the thumbnail. Loading a picture discards any built puzzle.

// Runs the command to completion; a cancelled choice changes nothing.
void LoadPattern();
