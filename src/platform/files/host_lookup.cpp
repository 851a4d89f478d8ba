#include "platform/files/host_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos.h"
#include "platform/files/fault_points.h"
#include "platform/files/folder_listing.h"
#include "platform/plain/dos_names.h"

namespace file_services {

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

namespace {

// The host entry in dir that a DOS name component denotes: the entry listed under that DOS
// name (any case), else the exact host name, else a host name equal without regard to case.
// Listed names come first so that every name the search shows opens the entry it stands for.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& component) {
  // A name a listing showed leads to the entry it was shown for, whatever came in since.
  if (auto given = GivenEntry(dir, component)) return given;
  struct stat info {};
  const std::string upper = AsciiUpper(component);
  const bool upperThere = IsValid83Name(component) && lstat(JoinPath(dir, upper).c_str(), &info) == 0;
  // An entry of that upper-case spelling that was shown under another name (a twin of other
  // letter case held this one first) is found through the listing.
  const auto upperShownAs = upperThere ? GivenNameOf(dir, upper) : std::nullopt;
  if (IsValid83Name(component) && (!upperShownAs || *upperShownAs == upper)) {
    // An 8.3 name keeps its upper-case spelling in the listing, and no other spelling of the
    // same letters sorts before it: when that spelling is there, it is the entry.
    if (upperThere) return upper;
    // Else only a host name of the same letters in another case can be listed under it (an
    // alias always holds a '~'): the first of them in order.
    if (component.find('~') == std::string::npos) {
      // A listing that follows the folder's changes answers at once, however big the folder.
      if (FolderListing* listing = ChangesFollowed(dir) ? ListFolder(dir) : nullptr)
        return FirstOfSpelling(*listing, upper);
      // Else the folder is read through once, without sorting it.
      if (FaultFor(FileFaultKind::ListDirectory, "")) return std::nullopt;
      DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
      if (stream == nullptr) return std::nullopt;
      CountFolderRead();
      std::optional<std::string> first;
      while (const dirent* entry = readdir(stream)) {
        const size_t length = std::strlen(entry->d_name);
        if (length != upper.size() || !EqualsIgnoringCase(entry->d_name, upper)) continue;
        if (!first || entry->d_name < *first) first = entry->d_name;
      }
      closedir(stream);
      return first;
    }
  }
  const bool exactThere = lstat(JoinPath(dir, component).c_str(), &info) == 0;
  FolderListing* listing = ListFolder(dir);
  if (listing != nullptr) {
    if (auto listed = ListedUnder(*listing, component)) return listed;
  }
  if (exactThere) return component;
  if (listing == nullptr) return std::nullopt;
  return FirstOfSpelling(*listing, component);
}

// Whether a last component names a file: DOS has no name with nothing before its point, so
// ".PCX" opens no host file of that spelling; "." and ".." stay the directories they name.
bool NamesAFile(const std::string& leaf) {
  return !leaf.empty() && (leaf[0] != '.' || leaf == "." || leaf == "..");
}

}  // namespace

bool IsHostDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

DosPath ParseDosPath(const std::string& name) {
  size_t pos = 0;
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') pos = 2;  // drive ignored
  DosPath path;
  if (pos < name.size() && IsSeparator(name[pos])) path.start = "/";
  std::string piece;
  for (; pos < name.size(); ++pos) {
    if (IsSeparator(name[pos])) {
      if (!piece.empty()) path.directories.push_back(piece);
      piece.clear();
    } else {
      piece += name[pos];
    }
  }
  path.leaf = piece;
  return path;
}

std::optional<std::string> ResolveDirectory(const std::string& start, const std::vector<std::string>& parts) {
  std::string dir = start;
  for (const std::string& part : parts) {
    const auto entry = FindEntry(dir, part);
    if (!entry) return std::nullopt;
    dir = JoinPath(dir, *entry);
    if (!IsHostDirectory(dir)) return std::nullopt;
  }
  return dir;
}

HostFile LocateFile(const std::string& dosName) {
  const DosPath parsed = ParseDosPath(dosName);
  HostFile file;
  const auto dir = ResolveDirectory(parsed.start, parsed.directories);
  if (!dir) {
    file.error = PathNotFoundError;
    return file;
  }
  file.directory = *dir;
  file.hasName = NamesAFile(parsed.leaf);
  const auto entry = file.hasName ? FindEntry(*dir, parsed.leaf) : std::nullopt;
  if (!entry) {
    file.error = FileNotFoundError;
    return file;
  }
  file.path = JoinPath(*dir, *entry);
  struct stat info {};
  if (stat(file.path.c_str(), &info) == 0 || lstat(file.path.c_str(), &info) == 0) {
    file.isDirectory = S_ISDIR(info.st_mode);
    file.isRegular = S_ISREG(info.st_mode);
    file.readOnly = (info.st_mode & S_IWUSR) == 0;
  }
  return file;
}

int OpenRegular(const std::string& path, int flags) {
  if ((flags & O_CREAT) != 0) NoteOwnChange();
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat info {};
  const int status = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
      fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

std::string NewFilePath(const HostFile& file, const std::string& dosName) {
  return JoinPath(file.directory, AsciiUpper(ParseDosPath(dosName).leaf));
}

}  // namespace file_services
