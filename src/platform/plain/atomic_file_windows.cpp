// The file written whole beside its place on Windows: made new with CreateFileW, its bytes
// flushed to the disk, then moved in place with MoveFileExW, written through, or with ReplaceFileW
// where the file it replaces is kept.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/plain/atomic_file.h"
#include "platform/plain/file_beside_calls.h"
#include "platform/plain/windows_calls.h"

using namespace windows_calls;

long beside_calls::ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

int beside_calls::CreateNew(const std::string& path) {
  return OpenDescriptor(path, Open::Write, windows_calls::Create::New);
}

int beside_calls::OpenToSync(const std::string& path) {
  return OpenDescriptor(path, Open::ReadWrite, windows_calls::Create::Never);
}

int64_t beside_calls::WriteSome(int fd, const uint8_t* bytes, size_t count) {
  return _write(fd, bytes, static_cast<unsigned>(std::min<size_t>(count, 1u << 30)));
}

bool beside_calls::Flush(int fd) { return FlushDescriptor(fd); }

bool beside_calls::Close(int fd) { return _close(fd) == 0; }

bool beside_calls::RenameReplacing(const std::string& from, const std::string& to) {
  return MoveIntoPlace(from, to, true);
}

void beside_calls::Remove(const std::string& path) { windows_calls::Erase(path); }

// The move into place is written through, which takes the folder's entry to the disk with it.
void beside_calls::SyncEntryOf(const std::string&) {}

bool RenameWhereNone(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken, even meanwhile.
  return MoveIntoPlace(from, to, false);
}

bool FileBeside::ExchangeInto(const std::string& target) {
  PathInfo info;
  if (!Stat(target, info)) {
    if (errno != ENOENT) return false;
    // Nothing to keep: the name is taken only where it is still free.
    if (!RenameWhereNone(path_, target)) return false;
    targetFree_ = true;
    return true;
  }
  // The system's own replacement, in one step, keeps the replaced file under a name of this
  // file's form: no moment leaves the target's name without a file.
  const std::string keep = base_ + "." + std::to_string(beside_calls::ProcessId()) + "." +
                           std::to_string(beside_calls::NextNumber());
  if (!ReplaceFileW(Wide(target).c_str(), Wide(path_).c_str(), Wide(keep).c_str(), 0, nullptr, nullptr)) {
    SetErrnoFromLastError();
    return false;
  }
  replaced_ = keep;
  return true;
}

bool FileBeside::Undo() {
  if (!placed_) return false;
  if (!replaced_.empty()) {
    // The kept file goes back over the new file, which goes with it.
    if (!MoveIntoPlace(replaced_, target_, true)) return false;
    path_.clear();
  } else if (targetFree_) {
    if (!MoveIntoPlace(target_, temporary_, false)) return false;
    path_ = temporary_;
  } else {
    return false;
  }
  replaced_.clear();
  placed_ = exchanged_ = targetFree_ = false;
  return true;
}
