#pragma once
// The main program: start-up, the menu loop, EXIT, and the exit hook that puts the display
// back into text mode however the program ends.
#include <cstdint>

#include "platform/dos.h"

class Host;

extern int16_t MenuChoice;
extern int16_t ColumnOffset;
extern ExitProcedure PreviousExitHook;

void CheckMouse();
void RegisterGraphicsDriver();
void OpenGraphics();
void CloseGraphics();
// Reads the keys waiting at the menu: Up, Down and Tab move the pointer over the buttons, F1
// asks how to play; true when Enter or Space clicked where the pointer is.
bool ReadMenuKeys();
void CheckMenuColumn();
void GetMenuChoice();
// Runs the command of a menu choice; EXIT ends the program here.
void RunMenuCommand(int16_t choice);

// Start-up, then the menu loop until the program ends.
void MainProgram();
// Puts every state of the game back to its start-up values.
void ResetGameState();
// One whole run of the game on a host; returns the exit code.
int RunGame(Host& host);
