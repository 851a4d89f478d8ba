#include "platform/files/io_check.h"

#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_files.h"

namespace file_services {

namespace {

// What the I/O checking keeps; ResetIoChecking puts all of it back at once.
struct IoCheckState {
  bool checkingOn = true;
  int pendingError = 0;  // InOutRes: the failure IOResult has not yet reported
  int dosError = 0;      // the outcome of the last directory search
};
IoCheckState Files;

}  // namespace

void Fail(int error, const char* what, const std::string& name) {
  if (Files.checkingOn) RunError(error, what, name);
  Files.pendingError = error;
}

bool MayProceed(const char* what, const std::string& name) {
  if (Files.pendingError == 0) return true;
  if (Files.checkingOn) {
    const int error = Files.pendingError;
    Files.pendingError = 0;
    RunError(error, what, name);
  }
  return false;
}

int PendingError() { return Files.pendingError; }

int DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return FileNotFoundError;
    case ENOTDIR: return PathNotFoundError;
    default: return AccessDeniedError;
  }
}

void ResetIoChecking() { Files = IoCheckState{}; }

}  // namespace file_services

using file_services::Files;

IoCheckingOff::IoCheckingOff() : was_on_(Files.checkingOn) { Files.checkingOn = false; }
IoCheckingOff::~IoCheckingOff() { Files.checkingOn = was_on_; }

int IOResult() {
  const int error = Files.pendingError;
  Files.pendingError = 0;
  return error;
}

int& DosError = Files.dosError;
