#include "platform/plain/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/plain/file_beside_calls.h"

namespace {

// The folder holding a host path: "." for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

long beside_calls::ProcessId() { return getpid(); }

int beside_calls::CreateNew(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
}

int beside_calls::OpenToSync(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

int64_t beside_calls::WriteSome(int fd, const uint8_t* bytes, size_t count) {
  for (;;) {
    const ssize_t n = write(fd, bytes, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool beside_calls::Flush(int fd) { return fsync(fd) == 0; }

bool beside_calls::Close(int fd) { return close(fd) == 0; }

bool beside_calls::RenameReplacing(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void beside_calls::Remove(const std::string& path) { unlink(path.c_str()); }

void beside_calls::SyncEntryOf(const std::string& path) {
  const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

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
  const std::string prefix = base_ + "." + std::to_string(beside_calls::ProcessId()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string keep = prefix + std::to_string(beside_calls::NextNumber());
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
