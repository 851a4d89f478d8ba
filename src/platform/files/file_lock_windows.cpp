// The lock one game of a folder holds while it reads and writes a file that another may share, on
// Windows: LockFileEx on the lock file, which goes with the handle, even on a crash.
#include <io.h>
#include <windows.h>

#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/files/host_lookup.h"

using namespace file_services;

FileLock::FileLock(const std::string& name) {
  const HostFile file = LocateFile(name);
  if (file.error == PathNotFoundError || !file.hasName) return;
  const std::string path = file.error == 0 ? file.path : NewFilePath(file, name);
  const int fd = OpenRegular(path, O_RDWR | O_CREAT);
  if (fd < 0) return;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  // Another game of the folder holds it for a read and a write of a small file: a few
  // milliseconds. One that keeps it longer is not waited for beyond two seconds of real time.
  constexpr int WaitStepMs = 5, MostWaitMs = 2000;
  for (int waited = 0; waited <= MostWaitMs; waited += WaitStepMs) {
    OVERLAPPED whole{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole)) {
      fd_ = fd;
      return;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION) break;
    Sleep(WaitStepMs);
  }
  _close(fd);
}

FileLock::~FileLock() {
  if (fd_ >= 0) _close(fd_);
}
