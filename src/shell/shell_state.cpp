/*
 * Defines the shared click and block text, empty until InitBlockText runs.
 */
#include "shell/shell_state.h"

int16_t ClickX = 0;
int16_t ClickY = 0;
std::string BlockText;

void InitBlockText() { BlockText = std::string(3, static_cast<char>(219)); }

void ResetShellState() {
  ClickX = 0;
  ClickY = 0;
  BlockText.clear();
}
