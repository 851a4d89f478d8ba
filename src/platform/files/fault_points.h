#pragma once
// Where the file services meet the faults a test armed (platform/testing/file_faults.h).
#include <cstdint>
#include <string>

#include "platform/testing/file_faults.h"

namespace file_services {

// Whether the armed fault is of this kind and meant for the named file.
bool FaultFor(FileFaultKind kind, const std::string& name);
// How many bytes of its file the armed fault lets through.
uint64_t FaultAfterBytes();
// Calls the test's hook, if one is set, just before the named file is opened for reading.
void BeforeOpen(const std::string& name);

}  // namespace file_services
