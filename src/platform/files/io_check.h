#pragma once
// The I/O checking of the file services: with checking on a failing operation stops the program
// through RunError; with it off the failure waits for IOResult and blocks every operation after it.
#include <string>

namespace file_services {

inline constexpr int NoMoreFilesError = 18;
inline constexpr int FileNotOpenError = 103;
inline constexpr int NotOpenForInputError = 104;
inline constexpr int NotOpenForOutputError = 105;

// Records a failure: with checking on it stops the program, else it waits for IOResult.
void Fail(int error, const char* what, const std::string& name);
// A failure not yet taken by IOResult blocks every later operation; with checking on it
// then stops the program, as the run-time's check after the skipped operation would.
bool MayProceed(const char* what, const std::string& name);
// The failure IOResult has not yet reported (InOutRes); 0 when there is none.
int PendingError();
// The DOS error number closest to a failed host call.
int DosErrorFromErrno(int error);
// Checking on, no failure pending, no directory search made.
void ResetIoChecking();

}  // namespace file_services
