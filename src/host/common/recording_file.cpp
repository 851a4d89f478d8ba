// The recording's file on POSIX: open without waiting, flock, then emptied.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/common/replay_recorder.h"

bool RecordingFile::Open(const std::string& path, std::string& error) {
  Close();
  // Not truncated before the lock is held: a file another game records into stays whole. Opened
  // without waiting, so that a FIFO without a reader cannot hold the game before its window.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    // ENXIO: a FIFO that no one reads, or a device file without its device.
    error = errno == ENXIO ? "not a regular file" : std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "not a regular file";
    ::close(fd);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? "another game is recording into it" : std::strerror(errno);
    ::close(fd);
    return false;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

bool RecordingFile::WriteAll(const std::string& bytes, std::string& error) {
  const int fd = static_cast<int>(handle_);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing could be written";
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

void RecordingFile::Close() {
  if (handle_ != Closed) ::close(static_cast<int>(handle_));
  handle_ = Closed;
}
