#pragma once
// What the fuzz targets share: the quiet host (a virtual clock, no input), the platform and the
// game at start-up with graphics open, a scratch folder as the current directory, and a
// check that ends the run with a message when a rule is broken.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/quiet/quiet_host.h"

// While it lives, the current directory is a scratch folder of the process's own (made once,
// under TMPDIR, else /dev/shm when it exists), so that the game's file names land there; the
// fuzzer's own paths, relative to the directory it was started in, keep working between runs.
class InScratchFolder {
 public:
  InScratchFolder();
  ~InScratchFolder();
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;

 private:
  int previous_ = -1;
};
// The platform and the game back at start-up, the host installed, graphics open on page 0.
void StartGame(QuietHost& host);
// Writes the bytes to the named file of the scratch folder.
void WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);
std::string ReadScratchFile(const std::string& name);
// Ends the process with the message when the rule does not hold: the fuzzer reports a crash.
void Require(bool holds, const char* rule);
