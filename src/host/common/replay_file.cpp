#include "host/common/replay_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

bool ReadReplayFile(const std::string& path, std::string& text, std::string& error) {
  // Opening never blocks, so that a pipe or a device is refused rather than waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat info {};
  bool ok = false;
  if (::fstat(fd, &info) != 0) {
    error = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
  } else if (static_cast<uint64_t>(info.st_size) > MaxReplayBytes) {
    error = "larger than 16 MiB";
  } else {
    // The file may grow while it is read: never more than the limit and one byte.
    text.assign(static_cast<size_t>(info.st_size), '\0');
    size_t got = 0;
    ok = true;
    for (;;) {
      if (got == text.size()) text.resize(std::min(text.size() + 4096, MaxReplayBytes + 1));
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::strerror(errno);
        ok = false;
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
      if (got > MaxReplayBytes) {
        error = "larger than 16 MiB";
        ok = false;
        break;
      }
    }
    text.resize(got);
  }
  ::close(fd);
  return ok;
}
