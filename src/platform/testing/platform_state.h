#pragma once
// What tests, fuzz targets and benchmarks reach of the platform besides the game's calls: the
// resets of every service, so that many runs share one process, and what they count or limit.
#include <cstddef>

// Each service back to its start-up state.
void ResetDos();  // seed, exit procedure, heap limit and the far-pointer table
void ResetDosFiles();
void ResetGraphics();
void ResetConsole();
void ResetKeyboard();
void ResetMouseDriver();
void ResetDesktop();
// All of them at once, as a whole-program run starts.
void ResetPlatform();

// Runs the chain of exit procedures until none is left, as the end of a run does.
void RunExitProcedures();

// Bytes the heap can still give; unlimited unless a limit was set.
void SetHeapLimit(size_t limit_bytes);
size_t HeapInUse();

// How often the program has called CloseGraph since the platform was reset.
int CloseGraphCalls();
