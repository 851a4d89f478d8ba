#pragma once
// Which puzzle is built and whether its piece numbers are shown.

extern bool Built25;
extern bool Built100;
extern bool Numbers25Shown;
extern bool Numbers100Shown;

void ResetPuzzleState();
