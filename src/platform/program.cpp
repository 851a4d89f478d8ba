#include "platform/program.h"

#include "platform/console.h"
#include "platform/desktop.h"
#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/graph.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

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
