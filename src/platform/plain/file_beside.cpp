// What a file beside its place does alike on every system; the system's own calls are in
// atomic_file.cpp (POSIX) and atomic_file_windows.cpp.
#include <cerrno>
#include <cstddef>

#include "platform/plain/atomic_file.h"
#include "platform/plain/file_beside_calls.h"

// One counter serves the temporary names and, on Windows, the names of kept files, so the two
// never clash within a process. The first number is 1.
uint64_t beside_calls::NextNumber() {
  static uint64_t next = 0;
  return ++next;
}

FileBeside::~FileBeside() { Erase(); }

int FileBeside::TakeDescriptor() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool FileBeside::Sync() { return SyncNow() == Outcome::Placed; }

bool FileBeside::Create(const std::string& base) {
  // Whatever this object held before goes first, including a replaced file still kept, which can
  // then no longer be put back.
  Erase();
  const std::string prefix = base + "." + std::to_string(beside_calls::ProcessId()) + ".";
  // A name left by a process that had the same id before is passed over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = prefix + std::to_string(beside_calls::NextNumber());
    const int fd = beside_calls::CreateNew(path);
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
    const int64_t n = beside_calls::WriteSome(fd_, bytes + done, count - done);
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

FileBeside::Outcome FileBeside::SyncNow() {
  if (synced_) return Outcome::Placed;
  // Taking the descriptor out leaves fd_ at -1, so a later Erase cannot close it a second time. It
  // is already -1 when an outside writer took it; the file is then opened again by its path.
  int fd = TakeDescriptor();
  if (fd < 0) {
    fd = beside_calls::OpenToSync(path_);
    if (fd < 0) return Outcome::OpenFailed;
  }
  const bool synced = beside_calls::Flush(fd);
  // Close may change errno, and the flush's reason is the one to report.
  const int syncError = errno;
  const bool closed = beside_calls::Close(fd);
  if (!synced || !closed) {
    if (!synced) errno = syncError;
    return Outcome::SyncFailed;
  }
  synced_ = true;
  return Outcome::Placed;
}

FileBeside::Outcome FileBeside::PutInPlace(const std::string& target, Placement placement) {
  // The new bytes are on the disk before they take the old file's place.
  if (const Outcome synced = SyncNow(); synced != Outcome::Placed) return synced;
  bool renamed = false;
  switch (placement) {
    case Placement::Replace: renamed = beside_calls::RenameReplacing(path_, target); break;
    case Placement::OnlyWhereNone: renamed = RenameWhereNone(path_, target); break;
    case Placement::KeepReplaced: renamed = ExchangeInto(target); break;
  }
  // EEXIST can also come from a KeepReplaced placement, when the target's name is taken between
  // the look and the move; that counts as RenameFailed.
  if (!renamed)
    return errno == EEXIST && placement == Placement::OnlyWhereNone ? Outcome::TargetExists
                                                                    : Outcome::RenameFailed;
  // From here Erase leaves the new file alone and removes only a kept one.
  placed_ = true;
  path_ = target_ = target;
  beside_calls::SyncEntryOf(target);
  return Outcome::Placed;
}

// After a KeepReplaced placement this makes the exchange final, so Undo has to come before it and
// before the destructor.
void FileBeside::Erase() {
  if (fd_ >= 0) beside_calls::Close(fd_);
  fd_ = -1;
  if (!placed_ && !path_.empty()) beside_calls::Remove(path_);
  if (placed_ && !replaced_.empty()) beside_calls::Remove(replaced_);
  Forget();
}

void FileBeside::Forget() {
  base_.clear();
  path_.clear();
  temporary_.clear();
  replaced_.clear();
  target_.clear();
  placed_ = synced_ = exchanged_ = targetFree_ = false;
}

FileBeside::Outcome WriteFileBeside(const std::string& path, const std::string& base,
                                    const std::vector<uint8_t>& bytes, FileBeside::Placement placement) {
  FileBeside file;
  if (!file.Create(base)) return FileBeside::Outcome::CreateFailed;
  if (!file.Write(bytes.data(), bytes.size())) {
    const int error = errno;
    file.Erase();
    errno = error;
    return FileBeside::Outcome::WriteFailed;
  }
  const FileBeside::Outcome outcome = file.PutInPlace(path, placement);
  const int error = errno;
  // With KeepReplaced this removes the replaced file at once, as no caller can reach the local
  // object to undo it. Closing and removing may change errno, so the reason is carried across.
  file.Erase();
  errno = error;
  return outcome;
}
