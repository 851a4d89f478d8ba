#pragma once
// The NUMBER command: a small label with its number on every piece but the hole, drawn into
// the picture over a saved patch so that hiding the labels gives the picture back.
#include "puzzle/puzzle_state.h"

// The NUMBER command: shows or hides the labels of the built board.
void ToggleNumbers();
// Saves the patch under each label, indexed by piece number, then draws the labels.
void ShowNumbers(const BoardKind& kind);
// Puts every piece's patch back wherever the piece stands now and gives it back to the heap.
void HideNumbers(const BoardKind& kind);
// Puts the patch kept under the label of the piece over the label box of cell (c, r), where the
// piece would show its label there; a piece without a patch changes nothing.
void PutNumberPatch(const BoardKind& kind, int piece, int c, int r);
// Gives back the patches of both kinds and clears both numbers-shown flags; called by the
// commands that replace the picture area, so that no old board's patches outlive it.
void ReleaseNumberPatches();
