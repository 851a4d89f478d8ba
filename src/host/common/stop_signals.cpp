#include "host/common/stop_signals.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t Signalled = 0;

void PassOnAsTerm(int) { std::raise(SIGTERM); }
void NoteSignal(int) { Signalled = 1; }

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No restart: a wait in progress ends, so that the signal is seen at once.
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void ForwardHangupAndQuitAsTerm() {
  Install(SIGHUP, PassOnAsTerm);
  Install(SIGQUIT, PassOnAsTerm);
}

void CatchStopSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) Install(signal, NoteSignal);
}

bool StopSignalled() { return Signalled != 0; }
