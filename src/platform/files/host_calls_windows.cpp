// The file services' lookups and listings on Windows, through the wide API: FindFirstFileW for a
// folder's names, the folder's handle for its identity and times.
#include <fcntl.h>
#include <windows.h>

#include "platform/files/folder_listing.h"
#include "platform/files/host_calls.h"
#include "platform/files/host_lookup.h"
#include "platform/plain/windows_calls.h"

namespace file_services {

namespace {

using windows_calls::Wide;

std::wstring Here(const std::string& dir) { return Wide(dir.empty() ? "." : dir); }
// Windows times count 100 ns from 1601; the folder's times are compared with RealTimeNs's.
int64_t Ns(int64_t since1601) { return (since1601 - 116'444'736'000'000'000) * 100; }

}  // namespace

bool StatEntry(const std::string& path, EntryInfo& info) {
  windows_calls::PathInfo there;
  if (!windows_calls::Stat(path, there)) return false;
  info.directory = there.directory;
  info.regular = !there.directory;
  info.readOnly = there.readOnly;
  info.size = there.directory ? 0 : there.size;
  return true;
}

bool EntryThere(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool StampFolder(const std::string& dir, FolderStamp& stamp) {
  const HANDLE folder = CreateFileW(Here(dir).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION identity{};
  FILE_BASIC_INFO times{};
  const bool known = GetFileInformationByHandle(folder, &identity) &&
                     GetFileInformationByHandleEx(folder, FileBasicInfo, &times, sizeof times);
  CloseHandle(folder);
  if (!known || (identity.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  stamp.device = identity.dwVolumeSerialNumber;
  stamp.inode = (uint64_t{identity.nFileIndexHigh} << 32) | identity.nFileIndexLow;
  stamp.modifiedNs = Ns(times.LastWriteTime.QuadPart);
  stamp.changedNs = Ns(times.ChangeTime.QuadPart);
  return true;
}

int64_t RealTimeNs() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  return Ns(static_cast<int64_t>((uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime));
}

std::optional<std::vector<std::string>> ReadFolderNames(const std::string& dir) {
  std::string pattern = dir.empty() ? "." : dir;
  if (pattern.back() != '/' && pattern.back() != '\\') pattern += '/';
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW(Wide(pattern + "*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty folder still has "." and ".."; anything else means it cannot be read.
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    const std::string name = windows_calls::Utf8(entry.cFileName);
    if (name != "." && name != ".." && !name.empty()) names.push_back(name);
  } while (FindNextFileW(search, &entry));
  const bool finished = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  if (!finished) return std::nullopt;
  return names;
}

bool RegularEntryNotLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The library's rename refuses a name that is taken on Windows; the move replaces it, written through.
bool RenameReplacing(const std::string& from, const std::string& to) {
  return windows_calls::MoveIntoPlace(from, to, true);
}

// A folder cannot be flushed on Windows; NTFS journals the rename into it.
void SyncFolderEntries(const std::string&) {}

bool EraseHostFile(const std::string& path) { return windows_calls::Erase(path); }

// No change reports are asked for: a listing is kept while the folder's times stay as they were.
bool FileSystemReportsChanges(const std::string&) { return false; }

// The POSIX open flags the file services give, on CreateFileW: a file on a disk only.
int OpenRegular(const std::string& path, int flags) {
  if ((flags & O_CREAT) != 0) NoteOwnChange();
  using windows_calls::Create;
  using windows_calls::Open;
  const int access = flags & (O_RDONLY | O_WRONLY | O_RDWR);
  return windows_calls::OpenDescriptor(path,
                                       access == O_WRONLY ? Open::Write
                                       : access == O_RDWR ? Open::ReadWrite
                                                          : Open::Read,
                                       (flags & O_CREAT) == 0  ? Create::Never
                                       : (flags & O_EXCL) != 0 ? Create::New
                                                               : Create::Always);
}

}  // namespace file_services
