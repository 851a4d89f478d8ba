#include "host/common/replay_recorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/common/printable.h"
#include "host/common/replay.h"
#include "platform/dos.h"
#include "platform/hosting/host.h"
#include "platform/hosting/standard_streams.h"

bool ReplayRecorder::Open(const std::string& path, const HostDateTime& start, std::string& error) {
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
  fd_ = fd;
  path_ = path;
  last_ms_ = 0;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "clock %04d-%02d-%02d %02d:%02d:%02d", start.year, start.month,
                start.day, start.hour, start.minute, start.second);
  const std::string header = std::string("# recorded in the window\n") + stamp + "\n";
  size_t written = 0;
  while (written < header.size()) {
    const ssize_t n = ::write(fd_, header.data() + written, header.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing could be written";
      Close();
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

bool ReplayRecorder::Write(const std::string& lines) {
  size_t written = 0;
  while (written < lines.size()) {
    const ssize_t n = ::write(fd_, lines.data() + written, lines.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      StandardError() << "tesselimbra: writing the recording " << Printable(path_)
                      << " failed: " << (n < 0 ? std::strerror(errno) : "nothing could be written")
                      << "; the recording stops here\n"
                      << std::flush;
      Close();
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

void ReplayRecorder::Line(int64_t at_ms, const std::string& text) {
  if (fd_ < 0) return;
  // The wait and its event go out in one write, so a line is never left half written.
  std::string lines;
  // A replay's wait is at most 100000000 ms; a longer pause takes several.
  for (int64_t gap = at_ms - last_ms_; gap > 0; gap -= MaxReplayWait_ms)
    lines += "wait " + std::to_string(std::min(gap, MaxReplayWait_ms)) + "\n";
  last_ms_ = std::max(last_ms_, at_ms);
  lines += text;
  lines += '\n';
  Write(lines);
}

void ReplayRecorder::Move(int64_t at_ms, int x, int y) {
  Line(at_ms, "move " + std::to_string(x) + " " + std::to_string(y));
}

void ReplayRecorder::Button(int64_t at_ms, bool right, bool down) {
  Line(at_ms, right ? (down ? "rdown" : "rup") : (down ? "down" : "up"));
}

void ReplayRecorder::Key(int64_t at_ms, uint8_t code) { Line(at_ms, "key " + std::to_string(code)); }

void ReplayRecorder::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}
