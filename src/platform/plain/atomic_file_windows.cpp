// The file written whole beside its place on Windows: made new with CreateFileW, its bytes
// flushed to the disk, then moved in place with MoveFileExW, written through.
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/plain/atomic_file.h"
#include "platform/plain/windows_calls.h"

using namespace windows_calls;

namespace {

// A number no other file beside of this process has had; with the process id it makes the name
// unique among all the processes sharing a folder.
uint64_t NextNumber() {
  static uint64_t next = 0;
  return ++next;
}

}  // namespace

FileBeside::~FileBeside() { Erase(); }

bool FileBeside::Create(const std::string& base) {
  Erase();
  const std::string prefix = base + "." + std::to_string(GetCurrentProcessId()) + ".";
  // A name left by a process that had the same id before is passed over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = prefix + std::to_string(NextNumber());
    const int fd = OpenDescriptor(path, Open::Write, windows_calls::Create::New);
    if (fd >= 0) {
      path_ = path;
      fd_ = fd;
      placed_ = false;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

int FileBeside::TakeDescriptor() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool FileBeside::Write(const uint8_t* bytes, size_t count) {
  for (size_t done = 0; done < count;) {
    const int n = _write(fd_, bytes + done, static_cast<unsigned>(std::min<size_t>(count - done, 1u << 30)));
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

FileBeside::Outcome FileBeside::PutInPlace(const std::string& target, Placement placement) {
  // The new bytes are on the disk before they take the old file's place.
  int fd = TakeDescriptor();
  if (fd < 0) {
    fd = OpenDescriptor(path_, Open::ReadWrite, windows_calls::Create::Never);
    if (fd < 0) return Outcome::OpenFailed;
  }
  const bool synced = FlushDescriptor(fd);
  const int syncError = errno;
  const bool closed = _close(fd) == 0;
  if (!synced || !closed) {
    if (!synced) errno = syncError;
    return Outcome::SyncFailed;
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken, even meanwhile.
  if (!PutFileInPlace(path_, target, placement == Placement::Replace))
    return errno == EEXIST && placement == Placement::OnlyWhereNone ? Outcome::TargetExists
                                                                    : Outcome::RenameFailed;
  placed_ = true;
  path_ = target;
  return Outcome::Placed;
}

void FileBeside::Erase() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  if (!placed_ && !path_.empty()) windows_calls::Erase(path_);
  path_.clear();
  placed_ = false;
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
