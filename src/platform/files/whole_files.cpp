// Whole files: the existence tests, erase, and the one atomic write, which puts a new file in the
// place of the old in one step.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/files/folder_listing.h"
#include "platform/files/host_calls.h"
#include "platform/files/host_lookup.h"
#include "platform/files/io_check.h"
#include "platform/files/text_files.h"
#include "platform/plain/atomic_file.h"

using namespace file_services;

// Leaves the pending error alone: the test neither reports nor is blocked by earlier failures.
bool FileOpensForReadWrite(const std::string& name) {
  if (name.empty()) return false;
  const HostFile file = LocateFile(name);
  if (file.error != 0 || !file.isRegular || file.readOnly) return false;
  const int fd = OpenRegular(file.path, O_RDWR);
  if (fd < 0) return false;
  return close(fd) == 0;
}

bool FilePresent(const std::string& name) { return !name.empty() && LocateFile(name).error == 0; }

void EraseFile(const std::string& name) {
  if (!MayProceed("erase", name)) return;
  const HostFile file = LocateFile(name);
  if (file.error != 0) {
    Fail(file.error, "erase", name);
    return;
  }
  if (file.isDirectory || file.readOnly) {
    Fail(AccessDeniedError, "erase", name);
    return;
  }
  NoteOwnChange();
  if (!EraseHostFile(file.path)) Fail(DosErrorFromErrno(errno), "erase", name);
}

namespace {

// Makes the temporary beside the place of f's name that f then writes; the error set when none
// can be made.
void RewriteTemporary(TextFile& f, FileBeside& temporary) {
  const std::optional<HostFile> located = LocateForWriting(f);
  if (!located) return;
  NoteOwnChange();
  if (!temporary.Create(NewFilePath(*located, f.name))) {
    Fail(errno == ENOENT ? PathNotFoundError : AccessDeniedError, "rewrite", f.name);
    return;
  }
  const int fd = temporary.TakeDescriptor();
  std::FILE* const handle = fdopen(fd, "wb");
  if (handle == nullptr) {
    const int error = errno;
    close(fd);
    temporary.Erase();
    Fail(error == ENOENT ? PathNotFoundError : AccessDeniedError, "rewrite", f.name);
    return;
  }
  TextFileServices::Attach(f, handle, true);
}

// Puts the closed temporary of f in the place of target, as WriteFileInPlace says.
void ReplaceWithTemporary(const TextFile& f, FileBeside& temporary, const std::string& target) {
  const HostFile to = LocateFile(target);
  if (to.error == PathNotFoundError || !to.hasName) {
    Fail(PathNotFoundError, "replace", target);
    return;
  }
  if (to.error == 0 && (to.isDirectory || to.readOnly)) {
    Fail(AccessDeniedError, "replace", target);
    return;
  }
  NoteOwnChange();
  switch (temporary.PutInPlace(to.error == 0 ? to.path : NewFilePath(to, target),
                               FileBeside::Placement::Replace)) {
    case FileBeside::Outcome::Placed: return;
    case FileBeside::Outcome::SyncFailed: Fail(DiskWriteError, "replace", f.name); return;
    case FileBeside::Outcome::RenameFailed: Fail(DosErrorFromErrno(errno), "replace", target); return;
    default: Fail(DosErrorFromErrno(errno), "replace", f.name); return;
  }
}

}  // namespace

bool WriteFileInPlace(const std::string& name, const std::string& newName,
                      const std::function<void(TextFile&)>& write) {
  IoCheckingOff checkingOff;
  TextFile f;
  Assign(f, newName);
  FileBeside temporary;
  RewriteTemporary(f, temporary);
  if (IOResult() != 0) return false;
  write(f);
  // A failed write blocks the operations after it, so one look at the end tells.
  Close(f);
  int error = IOResult();
  if (error == 0) {
    ReplaceWithTemporary(f, temporary, name);
    error = IOResult();
  }
  if (error == 0) return true;
  // Only the temporary this write made goes; a file of newName's own name is never touched.
  CloseSilently(f);
  NoteOwnChange();
  temporary.Erase();
  IOResult();
  return false;
}
