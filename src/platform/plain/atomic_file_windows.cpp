// The file written whole beside its place on Windows: made new with CreateFileW, its bytes
// flushed to the disk, then moved in place with MoveFileExW, written through, or with ReplaceFileW
// where the file it replaces is kept.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/plain/atomic_file.h"
#include "platform/plain/windows_calls.h"

using namespace windows_calls;

namespace {

// A number no other file beside of this process has had; with the process id it makes the name
// unique among all the processes sharing a folder.
uint64_t NextNumber() {
  static uint64_t next = 0;
  return ++next;
}

}  // namespace

bool RenameWhereNone(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken, even meanwhile.
  return MoveIntoPlace(from, to, false);
}

bool FileBeside::Create(const std::string& base) {
  Erase();
  const std::string prefix = base + "." + std::to_string(GetCurrentProcessId()) + ".";
  // A name left by a process that had the same id before is passed over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = prefix + std::to_string(NextNumber());
    const int fd = OpenDescriptor(path, Open::Write, windows_calls::Create::New);
    if (fd >= 0) {
      base_ = base;
      path_ = temporary_ = path;
      fd_ = fd;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool FileBeside::Write(const uint8_t* bytes, size_t count) {
  for (size_t done = 0; done < count;) {
    const int n = _write(fd_, bytes + done, static_cast<unsigned>(std::min<size_t>(count - done, 1u << 30)));
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

FileBeside::Outcome FileBeside::SyncNow() {
  if (synced_) return Outcome::Placed;
  int fd = TakeDescriptor();
  if (fd < 0) {
    fd = OpenDescriptor(path_, Open::ReadWrite, windows_calls::Create::Never);
    if (fd < 0) return Outcome::OpenFailed;
  }
  const bool synced = FlushDescriptor(fd);
  const int syncError = errno;
  const bool closed = _close(fd) == 0;
  if (!synced || !closed) {
    if (!synced) errno = syncError;
    return Outcome::SyncFailed;
  }
  synced_ = true;
  return Outcome::Placed;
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
  const std::string keep =
      base_ + "." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(NextNumber());
  if (!ReplaceFileW(Wide(target).c_str(), Wide(path_).c_str(), Wide(keep).c_str(), 0, nullptr, nullptr)) {
    SetErrnoFromLastError();
    return false;
  }
  replaced_ = keep;
  return true;
}

FileBeside::Outcome FileBeside::PutInPlace(const std::string& target, Placement placement) {
  // The new bytes are on the disk before they take the old file's place.
  if (const Outcome synced = SyncNow(); synced != Outcome::Placed) return synced;
  bool renamed = false;
  switch (placement) {
    case Placement::Replace: renamed = MoveIntoPlace(path_, target, true); break;
    case Placement::OnlyWhereNone: renamed = RenameWhereNone(path_, target); break;
    case Placement::KeepReplaced: renamed = ExchangeInto(target); break;
  }
  if (!renamed)
    return errno == EEXIST && placement == Placement::OnlyWhereNone ? Outcome::TargetExists
                                                                    : Outcome::RenameFailed;
  placed_ = true;
  path_ = target_ = target;
  return Outcome::Placed;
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

void FileBeside::Erase() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  if (!placed_ && !path_.empty()) windows_calls::Erase(path_);
  if (placed_ && !replaced_.empty()) windows_calls::Erase(replaced_);
  Forget();
}
