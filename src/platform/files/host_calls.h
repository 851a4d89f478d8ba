#pragma once
// The operating system's calls under the file services' lookups and listings, one twin of this
// room for each system the build is for: host_calls_posix.cpp, host_calls_windows.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace file_services {

// What the host tells of an entry.
struct EntryInfo {
  bool directory = false;
  bool regular = false;   // a regular file, or a symlink to one
  bool readOnly = false;  // owner-write bit clear, or the read-only attribute
  uint64_t size = 0;
};
// The entry a path names, followed through a symlink when it leads somewhere; false when none.
bool StatEntry(const std::string& path, EntryInfo& info);
// Whether an entry (a dangling symlink too) has this path.
bool EntryThere(const std::string& path);

// Which folder a path names and when it last changed, to tell whether a listing of it still holds.
struct FolderStamp {
  uint64_t device = 0, inode = 0;
  int64_t modifiedNs = 0, changedNs = 0;
};
bool StampFolder(const std::string& dir, FolderStamp& stamp);
// The real time, in ns since 1970, that the folder's times are compared with.
int64_t RealTimeNs();
// A folder's entry names except "." and "..", in the order the host gives them.
std::optional<std::vector<std::string>> ReadFolderNames(const std::string& dir);
// Whether an entry is a regular file itself, not a link to one.
bool RegularEntryNotLink(const std::string& path);
// Gives a file the name of another in one step, replacing it; false with errno set.
bool RenameReplacing(const std::string& from, const std::string& to);
// Makes the folder's entries (a rename into it) reach the disk, where the host can.
void SyncFolderEntries(const std::string& dir);
// Erases a file; false with errno set.
bool EraseHostFile(const std::string& path);
// Whether the host reports every change of a folder on this file system to a watch.
bool FileSystemReportsChanges(const std::string& dir);

}  // namespace file_services
