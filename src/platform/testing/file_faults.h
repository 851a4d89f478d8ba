#pragma once
// What a test can make the host's file system do, as a full disk, a failing disk or a folder
// without read permission would (root ignores permissions, so these stand in for them), and
// what it can see of the file services that the game cannot.
#include <cstdint>
#include <functional>
#include <string>

struct TextFile;

enum class FileFaultKind {
  None,
  Write,          // a write is cut short after afterBytes bytes of the file: error 101
  Read,           // a read fails once afterBytes bytes of the file have been read: error 100
  ListDirectory,  // listing the folder fails, as for a folder that cannot be read
  Replace,        // a new file cannot take the named file's place: error 5
};
struct FileFault {
  FileFaultKind kind = FileFaultKind::None;
  std::string name;  // the DOS name of the file, any case; empty for every file
  uint64_t afterBytes = 0;
};
// One fault at a time. It stays armed through the resets of a whole-program run until it is
// disarmed, so a test arms it before the run and disarms it after.
void ArmFileFault(const FileFault& fault);
void DisarmFileFault();
// Called with the DOS name each time a file is opened for reading, just before the open, so
// that a test can make the file vanish or shrink after the program has looked at it. Stays
// until replaced; nullptr removes it.
void SetBeforeOpenHook(std::function<void(const std::string& name)> hook);
// Arms a fault for as long as it lives.
class ScopedFileFault {
 public:
  explicit ScopedFileFault(const FileFault& fault) { ArmFileFault(fault); }
  ~ScopedFileFault() { DisarmFileFault(); }
  ScopedFileFault(const ScopedFileFault&) = delete;
  ScopedFileFault& operator=(const ScopedFileFault&) = delete;
};

// Whether a host file is open behind f.
bool TextFileOpen(const TextFile& f);
// Where in its host file the next byte of f is read or written; -1 when f is closed.
int64_t TextFilePosition(const TextFile& f);

// How many times the file services have read a folder's entries from the host, so that a test
// can tell a kept listing from a new one. Folders whose changes the kernel reports are followed
// through those reports unless a test turns that off, to try the way taken where none come.
uint64_t FolderReadCount();
void SetFolderChangeReports(bool on);
