// The replay file read on Windows, through the wide API: a file on a disk only, never a pipe or
// a device, and never more than the limit.
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/common/replay_file.h"
#include "platform/plain/windows_calls.h"

bool ReadReplayFile(const std::string& path, std::string& text, std::string& error) {
  using namespace windows_calls;
  PathInfo info;
  if (!Stat(path, info)) {
    error = std::strerror(errno);
    return false;
  }
  if (info.directory) {
    error = "not a regular file";
    return false;
  }
  const int fd = OpenDescriptor(path, Open::Read, Create::Never);
  if (fd < 0) {
    error = errno == EACCES ? "not a regular file" : std::strerror(errno);
    return false;
  }
  bool ok = true;
  text.clear();
  // The file may grow while it is read: never more than the limit and one byte.
  size_t got = 0;
  for (;;) {
    if (got == text.size()) text.resize(std::min(text.size() + 65536, MaxReplayBytes + 1));
    const int n = _read(fd, text.data() + got, static_cast<unsigned>(text.size() - got));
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
  text.resize(std::min(got, text.size()));
  _close(fd);
  return ok;
}
