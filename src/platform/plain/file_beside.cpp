// What a file beside its place does alike on every system; the system's own calls are in
// atomic_file.cpp (POSIX) and atomic_file_windows.cpp.
#include <cerrno>

#include "platform/plain/atomic_file.h"

FileBeside::~FileBeside() { Erase(); }

int FileBeside::TakeDescriptor() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool FileBeside::Sync() { return SyncNow() == Outcome::Placed; }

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
  file.Erase();
  errno = error;
  return outcome;
}
