/*
 * Take opens the folder and asks for an exclusive flock without waiting; fd_ keeps the lock until
 * the destructor or a later successful Take closes it.
 */
#include "app/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderLock::Take(const std::filesystem::path& folder, std::string& message) {
  // The lock belongs to this open folder: it goes with the last descriptor, even on a crash.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    message = "cannot open the folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  int rc = 0;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Kept before close, which may change errno.
    const int error = errno;
    ::close(fd);
    message = error == EWOULDBLOCK
                  ? "another game is running in " + folder.string()
                  : "cannot lock the folder " + folder.string() + ": " + std::strerror(error);
    return false;
  }
  // The earlier lock is released only once the new one is held, so a failed Take leaves it in
  // place.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}
