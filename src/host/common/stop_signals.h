#pragma once
// The signals that ask the program to end: they end it as a closed window does, through its
// exit procedures with exit code 0, never by killing it where it stands.

// For a window run: SIGHUP and SIGQUIT are passed on as SIGTERM, which SDL turns into the
// same quit event as closing the window. Installed once SDL has its own handler in place.
void ForwardHangupAndQuitAsTerm();

// For a headless run: SIGINT, SIGTERM, SIGHUP and SIGQUIT are noted, and the host ends the
// run at its next query or delay.
void CatchStopSignals();
bool StopSignalled();
