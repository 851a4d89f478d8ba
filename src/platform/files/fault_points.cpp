#include "platform/files/fault_points.h"

#include <utility>

#include "platform/plain/dos_names.h"

namespace file_services {

namespace {

// What a test armed; it outlives the resets of a whole-program run and ends when disarmed.
struct FaultPoints {
  FileFault fault;
  std::function<void(const std::string&)> beforeOpen;
};
FaultPoints Faults;

}  // namespace

bool FaultFor(FileFaultKind kind, const std::string& name) {
  return Faults.fault.kind == kind &&
         (Faults.fault.name.empty() || EqualsIgnoringCase(Faults.fault.name, name));
}

uint64_t FaultAfterBytes() { return Faults.fault.afterBytes; }

void BeforeOpen(const std::string& name) {
  if (Faults.beforeOpen) Faults.beforeOpen(name);
}

}  // namespace file_services

using file_services::Faults;

void ArmFileFault(const FileFault& fault) { Faults.fault = fault; }
void DisarmFileFault() { Faults.fault = FileFault{}; }
void SetBeforeOpenHook(std::function<void(const std::string& name)> hook) {
  Faults.beforeOpen = std::move(hook);
}
