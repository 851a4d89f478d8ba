#include "platform/program.h"

#include "platform/dos.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"
#include "platform/hosting/input.h"
#include "platform/hosting/standard_streams.h"
#include "platform/testing/platform_state.h"

void ResetPlatform() {
  ResetDos();
  ResetDosFiles();
  ResetGraphics();
  ResetConsole();
  ResetKeyboard();
  ResetMouseDriver();
  ResetDesktop();
}

int RunDosProgram(Host& host, void (*program)()) {
  ResetPlatform();
  InstallHost(&host);
  MouseDriverSetPresent(host.HasPointingDevice());
  ProgramHalt end;
  try {
    program();
  } catch (const ProgramHalt& halt) {
    end = halt;
  }
  // The exit procedures run once, however the program ended; a halt inside one ends the chain.
  try {
    RunExitProcedures();
  } catch (const ProgramHalt&) {
    ExitProc = nullptr;
  }
  if (!end.report.empty()) StandardError() << end.report << "\n" << std::flush;
  // A display the program never closed goes away with it.
  ReleaseDisplay();
  InstallHost(nullptr);
  return end.exitCode;
}
