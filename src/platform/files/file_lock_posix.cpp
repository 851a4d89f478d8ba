// The lock one game of a folder holds while it reads and writes a file that another may share.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/files/host_lookup.h"

using namespace file_services;

FileLock::FileLock(const std::string& name) {
  const HostFile file = LocateFile(name);
  if (file.error == PathNotFoundError || !file.hasName) return;
  const std::string path = file.error == 0 ? file.path : NewFilePath(file, name);
  const int fd = OpenRegular(path, O_RDWR | O_CREAT | O_NOFOLLOW);
  if (fd < 0) return;
  // Another game of the folder holds it for a read and a write of a small file: a few
  // milliseconds. One that keeps it longer is not waited for beyond two seconds of real time.
  constexpr int WaitStepMs = 5, MostWaitMs = 2000;
  for (int waited = 0; waited <= MostWaitMs; waited += WaitStepMs) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    poll(nullptr, 0, WaitStepMs);
  }
  close(fd);
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}
