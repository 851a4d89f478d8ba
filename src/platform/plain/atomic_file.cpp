#include "platform/plain/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// A number no other file beside of this process has had; with the process id it makes the name
// unique among all the processes sharing a folder.
uint64_t NextNumber() {
  static uint64_t next = 0;
  return ++next;
}

// The folder holding a host path: "." for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool RenameWhereNone(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // A file system that cannot rename without replacing: the name was free a moment ago.
  struct stat info {};
  if (lstat(to.c_str(), &info) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool FileBeside::Create(const std::string& base) {
  Erase();
  const std::string prefix = base + "." + std::to_string(getpid()) + ".";
  // A name left by a process that had the same id before is passed over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = prefix + std::to_string(NextNumber());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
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
    const ssize_t n = write(fd_, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

FileBeside::Outcome FileBeside::SyncNow() {
  if (synced_) return Outcome::Placed;
  int fd = TakeDescriptor();
  if (fd < 0) {
    fd = open(path_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Outcome::OpenFailed;
  }
  const bool synced = fsync(fd) == 0;
  const int syncError = errno;
  const bool closed = close(fd) == 0;
  if (!synced || !closed) {
    if (!synced) errno = syncError;
    return Outcome::SyncFailed;
  }
  synced_ = true;
  return Outcome::Placed;
}

bool FileBeside::ExchangeInto(const std::string& target) {
  struct stat info {};
  if (lstat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) return false;
    // Nothing to keep: the name is taken only where it is still free.
    if (!RenameWhereNone(path_, target)) return false;
    targetFree_ = true;
    return true;
  }
#ifdef RENAME_EXCHANGE
  if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    replaced_ = path_;
    exchanged_ = true;
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // A file system that cannot exchange: the replaced file gets a second name before it loses its
  // first; where it can have none it is not kept.
  const std::string prefix = base_ + "." + std::to_string(getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string keep = prefix + std::to_string(NextNumber());
    if (link(target.c_str(), keep.c_str()) == 0) {
      replaced_ = keep;
      break;
    }
    if (errno != EEXIST) break;
  }
  if (std::rename(path_.c_str(), target.c_str()) == 0) return true;
  const int error = errno;
  if (!replaced_.empty()) unlink(replaced_.c_str());
  replaced_.clear();
  errno = error;
  return false;
}

FileBeside::Outcome FileBeside::PutInPlace(const std::string& target, Placement placement) {
  // The new bytes are on the disk before they take the old file's place.
  if (const Outcome synced = SyncNow(); synced != Outcome::Placed) return synced;
  bool renamed = false;
  switch (placement) {
    case Placement::Replace: renamed = std::rename(path_.c_str(), target.c_str()) == 0; break;
    case Placement::OnlyWhereNone: renamed = RenameWhereNone(path_, target); break;
    case Placement::KeepReplaced: renamed = ExchangeInto(target); break;
  }
  if (!renamed)
    return errno == EEXIST && placement == Placement::OnlyWhereNone ? Outcome::TargetExists
                                                                    : Outcome::RenameFailed;
  placed_ = true;
  path_ = target_ = target;
  // Best effort: the folder's entry itself reaches the disk; the file is in place either way.
  const int folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return Outcome::Placed;
}

bool FileBeside::Undo() {
  if (!placed_) return false;
  if (exchanged_) {
#ifdef RENAME_EXCHANGE
    if (renameat2(AT_FDCWD, replaced_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) return false;
#endif
    path_ = replaced_;
  } else if (!replaced_.empty()) {
    // The kept name goes back over the new file, which goes with it.
    if (std::rename(replaced_.c_str(), target_.c_str()) != 0) return false;
    path_.clear();
  } else if (targetFree_) {
    if (std::rename(target_.c_str(), temporary_.c_str()) != 0) return false;
    path_ = temporary_;
  } else {
    return false;
  }
  replaced_.clear();
  placed_ = exchanged_ = targetFree_ = false;
  return true;
}

void FileBeside::Erase() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!placed_ && !path_.empty()) unlink(path_.c_str());
  if (placed_ && !replaced_.empty()) unlink(replaced_.c_str());
  Forget();
}
