/*
 * Answers the folder listing's and name lookup's questions with POSIX calls, keeping no state
 * between them. Failure comes back as false, -1 or an empty optional. Folder times and the clock
 * are brought to one nanosecond count so that they can be compared. Opening a file with creation
 * also tells the listing code of the program's own change.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/files/folder_listing.h"
#include "platform/files/host_calls.h"
#include "platform/files/host_lookup.h"

namespace file_services {

namespace {

// The system calls reject an empty path, so the current folder becomes ".". The pointer may be
// into dir and lasts only as long as that string.
const char* Here(const std::string& dir) { return dir.empty() ? "." : dir.c_str(); }
// Seconds are widened before multiplying: 2 s and 5 ns give 2000000005.
int64_t Ns(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

}  // namespace

bool StatEntry(const std::string& path, EntryInfo& info) {
  struct stat there {};
  // The second call describes a dangling symlink itself, which then counts as neither directory
  // nor regular file.
  if (stat(path.c_str(), &there) != 0 && lstat(path.c_str(), &there) != 0) return false;
  info.directory = S_ISDIR(there.st_mode);
  info.regular = S_ISREG(there.st_mode);
  info.readOnly = (there.st_mode & S_IWUSR) == 0;
  info.size = info.directory ? 0 : static_cast<uint64_t>(there.st_size > 0 ? there.st_size : 0);
  return true;
}

bool EntryThere(const std::string& path) {
  struct stat there {};
  return lstat(path.c_str(), &there) == 0;
}

bool StampFolder(const std::string& dir, FolderStamp& stamp) {
  struct stat there {};
  if (stat(Here(dir), &there) != 0) return false;
  stamp.device = static_cast<uint64_t>(there.st_dev);
  stamp.inode = static_cast<uint64_t>(there.st_ino);
  stamp.modifiedNs = Ns(there.st_mtim);
  stamp.changedNs = Ns(there.st_ctim);
  return true;
}

int64_t RealTimeNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Ns(now);
}

std::optional<std::vector<std::string>> ReadFolderNames(const std::string& dir) {
  DIR* stream = opendir(Here(dir));
  if (stream == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(stream);
  return names;
}

// Local file systems, where all changes pass through this machine; a network file system changes
// elsewhere unreported.
bool FileSystemReportsChanges(const std::string& dir) {
  struct statfs fs {};
  if (statfs(Here(dir), &fs) != 0) return false;
  switch (static_cast<uint64_t>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0xCA451A4E:  // bcachefs
    case 0x794C7630:  // overlayfs
    case 0x4D44:      // vfat, msdos
    case 0x2011BAB0:  // exfat
    case 0x7366746E:  // ntfs3
      return true;
    // A file system not listed counts as one that may change unreported.
    default: return false;
  }
}

bool RegularEntryNotLink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void SyncFolderEntries(const std::string& dir) {
  const int folder = open(Here(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

bool EraseHostFile(const std::string& path) { return unlink(path.c_str()) == 0; }

int OpenRegular(const std::string& path, int flags) {
  if ((flags & O_CREAT) != 0) NoteOwnChange();
  // Without O_NONBLOCK, opening a FIFO to read would wait for a writer. O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat info {};
  const int status = fcntl(fd, F_GETFL);
  // The check is on the descriptor, not the path, so it concerns the very file opened. Only
  // O_NONBLOCK is cleared; the other status flags stay.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
      fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(fd);
    // Set after close, which may itself change errno.
    errno = EACCES;
    return -1;
  }
  return fd;
}

}  // namespace file_services
