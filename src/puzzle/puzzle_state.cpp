#include "puzzle/puzzle_state.h"

bool Built25 = false;
bool Built100 = false;
bool Numbers25Shown = false;
bool Numbers100Shown = false;

void ResetPuzzleState() {
  Built25 = false;
  Built100 = false;
  Numbers25Shown = false;
  Numbers100Shown = false;
}
