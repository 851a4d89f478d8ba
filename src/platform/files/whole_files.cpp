// Whole files: the existence tests, erase, and the one atomic write, which puts a new file in the
// place of the old in one step.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/files/fault_points.h"
#include "platform/files/folder_listing.h"
#include "platform/files/host_calls.h"
#include "platform/files/host_lookup.h"
#include "platform/files/io_check.h"
#include "platform/files/text_files.h"
#include "platform/files_in_place.h"
#include "platform/plain/atomic_file.h"
#include "platform/plain/dos_names.h"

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
void ReplaceWithTemporary(const TextFile& f, FileBeside& temporary, const std::string& target,
                          FileBeside::Placement placement = FileBeside::Placement::Replace) {
  if (FaultFor(FileFaultKind::Replace, target)) {
    Fail(AccessDeniedError, "replace", target);
    return;
  }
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
  switch (temporary.PutInPlace(to.error == 0 ? to.path : NewFilePath(to, target), placement)) {
    case FileBeside::Outcome::Placed: return;
    case FileBeside::Outcome::SyncFailed: Fail(DiskWriteError, "replace", f.name); return;
    case FileBeside::Outcome::RenameFailed: Fail(DosErrorFromErrno(errno), "replace", target); return;
    default: Fail(DosErrorFromErrno(errno), "replace", f.name); return;
  }
}

// Writes f's temporary whole and closes it: false, with the temporary gone, when it failed.
bool WriteTemporary(TextFile& f, FileBeside& temporary, const std::string& newName,
                    const std::function<void(TextFile&)>& write) {
  Assign(f, newName);
  RewriteTemporary(f, temporary);
  if (IOResult() != 0) return false;
  write(f);
  // A failed write blocks the operations after it, so one look at the end tells.
  Close(f);
  if (IOResult() == 0) return true;
  CloseSilently(f);
  NoteOwnChange();
  temporary.Erase();
  IOResult();
  return false;
}

// Erases the temporaries, and what they keep, after a write in place that failed.
void EraseTemporaries(TextFile& first, FileBeside& firstFile, TextFile& second, FileBeside& secondFile) {
  CloseSilently(first);
  CloseSilently(second);
  NoteOwnChange();
  firstFile.Erase();
  secondFile.Erase();
  IOResult();
}

}  // namespace

bool WritePairInPlace(const FileInPlace& first, const FileInPlace& second) {
  IoCheckingOff checkingOff;
  TextFile firstText, secondText;
  FileBeside firstFile, secondFile;
  if (!WriteTemporary(firstText, firstFile, first.newName, first.write)) return false;
  if (!WriteTemporary(secondText, secondFile, second.newName, second.write) || !firstFile.Sync() ||
      !secondFile.Sync()) {
    EraseTemporaries(firstText, firstFile, secondText, secondFile);
    return false;
  }
  // The first in place keeps the file it replaced, so that it can go back if the second cannot.
  ReplaceWithTemporary(firstText, firstFile, first.name, FileBeside::Placement::KeepReplaced);
  if (IOResult() != 0) {
    EraseTemporaries(firstText, firstFile, secondText, secondFile);
    return false;
  }
  ReplaceWithTemporary(secondText, secondFile, second.name);
  if (IOResult() != 0) {
    NoteOwnChange();
    firstFile.Undo();
    EraseTemporaries(firstText, firstFile, secondText, secondFile);
    return false;
  }
  // Both in place: the replaced first file goes.
  NoteOwnChange();
  firstFile.Erase();
  return true;
}

std::vector<std::string> LeftTemporaries(const std::string& newName) {
  std::vector<std::string> names;
  const std::string prefix = AsciiUpper(newName) + ".";
  const std::optional<std::vector<std::string>> entries = ReadFolderNames(".");
  if (!entries) return names;
  CountFolderRead();
  // NEWNAME, then the process id and the number, each of digits only.
  const auto digitsThenPoint = [](const char* s, char end) {
    const char* p = s;
    while (*p >= '0' && *p <= '9') ++p;
    return p != s && *p == end ? p : nullptr;
  };
  for (const std::string& entry : *entries) {
    if (entry.compare(0, prefix.size(), prefix) != 0 || !RegularEntryNotLink(entry)) continue;
    const char* pid = entry.c_str() + prefix.size();
    if (const char* point = digitsThenPoint(pid, '.'); point != nullptr && digitsThenPoint(point + 1, '\0'))
      names.push_back(entry);
  }
  return names;
}

bool PutFileInPlace(const std::string& from, const std::string& name) {
  const HostFile source = LocateFile(from);
  const HostFile to = LocateFile(name);
  if (source.error != 0 || !source.isRegular || !to.hasName ||
      (to.error != 0 && to.error != FileNotFoundError))
    return false;
  if (to.error == 0 && (to.isDirectory || to.readOnly)) return false;
  NoteOwnChange();
  const std::string target = to.error == 0 ? to.path : NewFilePath(to, name);
  if (!RenameReplacing(source.path, target)) return false;
  // The new name reaches the disk before anything is done on it.
  SyncFolderEntries(to.directory);
  return true;
}

bool RenameFileWhereNone(const std::string& from, const std::string& name) {
  const HostFile source = LocateFile(from);
  const HostFile to = LocateFile(name);
  if (source.error != 0 || !to.hasName || to.error != FileNotFoundError) return false;
  NoteOwnChange();
  return RenameWhereNone(source.path, NewFilePath(to, name));
}

bool WriteFileInPlace(const std::string& name, const std::string& newName,
                      const std::function<void(TextFile&)>& write) {
  IoCheckingOff checkingOff;
  TextFile f;
  FileBeside temporary;
  if (!WriteTemporary(f, temporary, newName, write)) return false;
  ReplaceWithTemporary(f, temporary, name);
  if (IOResult() == 0) return true;
  // Only the temporary this write made goes; a file of newName's own name is never touched.
  CloseSilently(f);
  NoteOwnChange();
  temporary.Erase();
  IOResult();
  return false;
}
