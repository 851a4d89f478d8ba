#pragma once
// Where a DOS name leads on the host: through the directories, each found as its DOS name, the
// exact host name or a host name equal without regard to case, to the entry of the last part.
#include <fcntl.h>

#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
// No file name on Windows leads through a link of a player's making: there is none to refuse.
#define O_NOFOLLOW 0
#endif

namespace file_services {

// Host directory paths: empty for the current directory.
std::string JoinPath(const std::string& dir, const std::string& name);
bool IsHostDirectory(const std::string& path);

// A DOS name taken apart: where it starts, its directories and its last component.
struct DosPath {
  std::string start;  // "/" for a name from the root, else empty
  std::vector<std::string> directories;
  std::string leaf;
};

DosPath ParseDosPath(const std::string& name);
// The host directory reached through the given DOS components, or none when one is missing.
std::optional<std::string> ResolveDirectory(const std::string& start, const std::vector<std::string>& parts);

// Where a DOS file name leads on the host.
struct HostFile {
  int error = 0;          // 3 when the directory is missing, 2 when the file is
  std::string directory;  // the host directory holding the file
  std::string path;       // the existing host file
  bool hasName = false;   // false when the name ends in its directory or names no file
  bool isDirectory = false;
  bool isRegular = false;  // a regular file, or a symlink to one
  bool readOnly = false;   // owner-write bit clear: the DOS read-only attribute
};

HostFile LocateFile(const std::string& dosName);

// Opens a host file without waiting on a FIFO or a device and keeps it only when it is a
// regular file, then lets reads and writes wait as usual; -1 otherwise, with errno EACCES
// for anything but a regular file.
int OpenRegular(const std::string& path, int flags);
// The host path a new file of this DOS name gets: its upper-case spelling in its directory.
std::string NewFilePath(const HostFile& file, const std::string& dosName);

}  // namespace file_services
