#pragma once
// The program's entry as the run-time runs it. The services themselves (dos.h, dos_files.h,
// graph.h, console.h, keyboard.h, mouse_driver.h) know nothing of each other's start-up.

class Host;

// Puts every platform service back to its start-up state, installs the host, runs the program
// until it halts or stops, runs the exit procedures once, writes a run-time report on standard
// error, closes a display the program left open, and returns the exit code.
int RunDosProgram(Host& host, void (*program)());
