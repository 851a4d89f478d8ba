// The console's stop events on Windows, in place of the POSIX signals: Ctrl+C, Ctrl+Break and the
// console being closed, logged off or shut down are noted, and the host ends the run at its next
// query or delay.
#include <windows.h>

#include "host/common/stop_signals.h"

namespace {

volatile LONG Signalled = 0;

BOOL WINAPI NoteStop(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: InterlockedExchange(&Signalled, 1); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

// A window on Windows hears of its end through its own messages: nothing to pass on.
void ForwardHangupAndQuitAsTerm() {}

void CatchStopSignals() { SetConsoleCtrlHandler(NoteStop, TRUE); }

bool StopSignalled() { return InterlockedCompareExchange(&Signalled, 0, 0) != 0; }
