#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos.h"
#include "platform/plain/atomic_file.h"
#include "platform/plain/dos_names.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/platform_state.h"

// The host file behind an open text file.
struct OpenTextFile {
  std::FILE* handle = nullptr;
  bool forWriting = false;
  uint64_t bytesMoved = 0;  // bytes read or written since the file was opened
};

// The text-file services' way to what a TextFile keeps from the game.
struct TextFileServices {
  static OpenTextFile* Opened(const TextFile& f) { return f.open_.get(); }
  static OpenTextFile& Attach(TextFile& f, std::FILE* handle, bool forWriting) {
    f.open_ = std::make_unique<OpenTextFile>(OpenTextFile{handle, forWriting, 0});
    return *f.open_;
  }
  static void Detach(TextFile& f) { f.open_.reset(); }
};

namespace {

constexpr int NoMoreFilesError = 18;
constexpr int FileNotOpenError = 103;
constexpr int NotOpenForInputError = 104;
constexpr int NotOpenForOutputError = 105;

constexpr uint8_t EndOfFileByte = 26;
constexpr int CarriageReturn = 13;
constexpr int LineFeed = 10;
constexpr size_t MaxStringLength = 255;

// ---- I/O checking state ----------------------------------------------------------------

// Everything the file services keep; ResetDosFiles puts all of it back at once.
struct FileServiceState {
  bool checkingOn = true;
  int pendingError = 0;  // InOutRes: the failure IOResult has not yet reported
  int dosError = 0;      // the outcome of the last directory search
};
FileServiceState Files;

// What a test armed; it outlives the resets of a whole-program run and ends when disarmed.
struct FaultPoints {
  FileFault fault;
  std::function<void(const std::string&)> beforeOpen;
};
FaultPoints Faults;

// Records a failure: with checking on it stops the program, else it waits for IOResult.
void Fail(int error, const char* what, const std::string& name) {
  if (Files.checkingOn) RunError(error, what, name);
  Files.pendingError = error;
}

// A failure not yet taken by IOResult blocks every later operation; with checking on it
// then stops the program, as the run-time's check after the skipped operation would.
bool MayProceed(const char* what, const std::string& name) {
  if (Files.pendingError == 0) return true;
  if (Files.checkingOn) {
    const int error = Files.pendingError;
    Files.pendingError = 0;
    RunError(error, what, name);
  }
  return false;
}

// The DOS error number closest to a failed host call.
int DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return FileNotFoundError;
    case ENOTDIR: return PathNotFoundError;
    default: return AccessDeniedError;
  }
}

// ---- Names -----------------------------------------------------------------------------

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiUpper(std::string s) {
  for (char& c : s) c = AsciiUpper(c);
  return s;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// Whether the armed fault is of this kind and meant for the named file.
bool FaultFor(FileFaultKind kind, const std::string& name) {
  return Faults.fault.kind == kind &&
         (Faults.fault.name.empty() || EqualsIgnoringCase(Faults.fault.name, name));
}

// Characters DOS accepts in a name or extension besides letters and digits.
bool Is83Character(char c) {
  static const std::string Punctuation = "!#$%&'()-@^_`{}~";
  return IsAsciiLetter(c) || IsAsciiDigit(c) || Punctuation.find(c) != std::string::npos;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string FcbField(const std::string& part, size_t width);
std::string FcbName(const std::string& s);

// A short alias's base or extension: spaces and points dropped, upper case, other misfits as '_'.
std::string AliasPart(const std::string& part, size_t maxLength) {
  std::string out;
  for (char c : part) {
    if (out.size() == maxLength) break;
    if (c == ' ' || c == '.') continue;
    out += Is83Character(c) ? AsciiUpper(c) : '_';
  }
  return out;
}

// The extension, in its 3-character field, of the DOS name an entry gets: its own for a valid
// 8.3 name, else its alias's.
std::string DosExtensionField(const std::string& host) {
  if (IsValid83Name(host)) {
    const size_t dot = host.find('.');
    return FcbField(dot == std::string::npos ? "" : host.substr(dot + 1), 3);
  }
  const size_t lastDot = host.rfind('.');
  const bool hasExtension = lastDot != std::string::npos && lastDot != 0;
  return FcbField(hasExtension ? AliasPart(host.substr(lastDot + 1), 3) : "", 3);
}

// The DOS names of a directory's entries, given sorted by host name. Valid 8.3 names keep
// their upper-case spelling (the first in order wins a clash); every other entry then gets
// the alias BASE~N.EXT with the smallest N not yet in use, so the listed names stay unique.
// Names of different extensions never clash, so the names of one extension (its field, as
// FcbField gives it) can be made alone: the other entries get none.
std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames,
                                    const std::optional<std::string>& extensionField = std::nullopt) {
  std::vector<std::string> dosNames(hostNames.size());
  std::vector<bool> wanted(hostNames.size(), true);
  if (extensionField)
    for (size_t i = 0; i < hostNames.size(); ++i)
      wanted[i] = DosExtensionField(hostNames[i]) == *extensionField;
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, unsigned> nextNumber;
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!wanted[i] || !IsValid83Name(hostNames[i])) continue;
    std::string upper = AsciiUpper(hostNames[i]);
    if (taken.insert(upper).second) dosNames[i] = std::move(upper);
  }
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!wanted[i] || !dosNames[i].empty()) continue;
    const std::string& host = hostNames[i];
    const size_t lastDot = host.rfind('.');
    const bool hasExtension = lastDot != std::string::npos && lastDot != 0;
    std::string base = AliasPart(hasExtension ? host.substr(0, lastDot) : host, 6);
    if (base.empty()) base = "_";
    const std::string ext = hasExtension ? AliasPart(host.substr(lastDot + 1), 3) : "";
    // Aliases of one base and extension are numbered upwards, so each search starts past the last.
    unsigned& start = nextNumber[base + "." + ext];
    for (unsigned n = start + 1;; ++n) {
      const std::string suffix = "~" + std::to_string(n);
      std::string candidate = base.substr(0, std::min(base.size(), 8 - suffix.size())) + suffix;
      if (!ext.empty()) candidate += "." + ext;
      if (taken.insert(candidate).second) {
        start = n;
        dosNames[i] = std::move(candidate);
        break;
      }
    }
  }
  return dosNames;
}

// ---- Host directories ------------------------------------------------------------------

// Host directory paths: empty for the current directory.
std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The entries of a host directory except "." and "..", sorted by host name byte by byte.
std::optional<std::vector<std::string>> ListHostNames(const std::string& dir) {
  if (FaultFor(FileFaultKind::ListDirectory, "")) return std::nullopt;
  DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
  if (stream == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(stream);
  std::sort(names.begin(), names.end());
  return names;
}

// A folder's entries as the last listing found them, kept while nothing shows a change, so that
// a name is not looked up by listing the folder each time. Where the kernel reports a folder's
// changes, the kept listing follows them, the program's own included, and is never read again;
// elsewhere it is kept only while the folder's times stay as they were.
struct FolderListing {
  std::string dir;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{}, changed{};
  bool watched = false;                // follows the folder's change reports
  std::vector<std::string> hostNames;  // sorted byte by byte
  // Made when first asked for, as a directory search needs only the DOS names and a name lookup
  // only the indexes; a change to the names drops what depends on them.
  bool named = false;
  // Per extension field, "*" for all: the names of the other entries are empty.
  std::unordered_map<std::string, std::vector<std::string>> dosNamesByExtension;
  bool upperIndexed = false;
  std::unordered_map<std::string, std::vector<std::string>> byUpperHostName;  // 8.3 names, each spelling
};

// The DOS names of the listing's entries, of one extension field only or of all of them.
const std::vector<std::string>& DosNames(FolderListing& listing,
                                         const std::optional<std::string>& extensionField) {
  if (!listing.named) {
    listing.dosNamesByExtension.clear();
    listing.named = true;
  }
  const std::string key = extensionField ? *extensionField : "*";
  auto found = listing.dosNamesByExtension.find(key);
  if (found == listing.dosNamesByExtension.end())
    found = listing.dosNamesByExtension.emplace(key, DosNamesOf(listing.hostNames, extensionField)).first;
  return found->second;
}

// The host name listed under a DOS name (any case).
std::optional<std::string> ListedUnder(FolderListing& listing, const std::string& dosName) {
  const std::string fcb = FcbName(dosName);
  const std::string upper = AsciiUpper(dosName);
  const std::vector<std::string>& dosNames = DosNames(listing, fcb.substr(8));
  for (size_t i = 0; i < dosNames.size(); ++i)
    if (!dosNames[i].empty() && dosNames[i] == upper) return listing.hostNames[i];
  return std::nullopt;
}

// The first host name in order equal to this one without regard to case. Only 8.3 names can
// be equal to an 8.3 name, so only they are indexed; any other name is looked for in the list.
std::optional<std::string> FirstOfSpelling(FolderListing& listing, const std::string& name) {
  if (!IsValid83Name(name)) {
    for (const std::string& host : listing.hostNames)
      if (EqualsIgnoringCase(host, name)) return host;
    return std::nullopt;
  }
  if (!listing.upperIndexed) {
    listing.byUpperHostName.clear();
    for (const std::string& host : listing.hostNames)
      if (IsValid83Name(host)) listing.byUpperHostName[AsciiUpper(host)].push_back(host);
    listing.upperIndexed = true;
  }
  const auto found = listing.byUpperHostName.find(AsciiUpper(name));
  if (found == listing.byUpperHostName.end() || found->second.empty()) return std::nullopt;
  return *std::min_element(found->second.begin(), found->second.end());
}

void AddListedName(FolderListing& listing, const std::string& name) {
  const auto at = std::lower_bound(listing.hostNames.begin(), listing.hostNames.end(), name);
  if (at != listing.hostNames.end() && *at == name) return;
  listing.hostNames.insert(at, name);
  listing.named = false;
  if (listing.upperIndexed && IsValid83Name(name)) listing.byUpperHostName[AsciiUpper(name)].push_back(name);
}

void DropListedName(FolderListing& listing, const std::string& name) {
  const auto at = std::lower_bound(listing.hostNames.begin(), listing.hostNames.end(), name);
  if (at == listing.hostNames.end() || *at != name) return;
  listing.hostNames.erase(at);
  listing.named = false;
  if (!listing.upperIndexed || !IsValid83Name(name)) return;
  const auto spelling = listing.byUpperHostName.find(AsciiUpper(name));
  if (spelling == listing.byUpperHostName.end()) return;
  std::erase(spelling->second, name);
  if (spelling->second.empty()) listing.byUpperHostName.erase(spelling);
}

// Empty when there is none to trust: the folder changed unreported, or the last listing was made
// in the same clock tick as the folder's last change, which a later change might share unseen.
std::optional<FolderListing> Listing;

// The change reports of the kept listing's folder. A child process made by fork shares the
// parent's queue: it never reads it, so that the parent misses nothing, and starts its own.
struct FolderWatch {
  int fd = -1;
  int wd = -1;
  pid_t owner = 0;
};
FolderWatch Watch;
bool WatchingAllowed = true;

void StopWatch() {
  if (Watch.fd >= 0 && Watch.owner == getpid()) {
    if (Watch.wd >= 0) inotify_rm_watch(Watch.fd, Watch.wd);
  } else if (Watch.fd >= 0) {
    close(Watch.fd);  // the parent's copy: only this process's descriptor goes
    Watch.fd = -1;
  }
  Watch.wd = -1;
}

// Whether the kernel reports every change of a folder on this file system: local ones, where
// all changes pass through this machine. A network file system changes elsewhere unreported.
bool ReportsChanges(const std::string& dir) {
  struct statfs fs {};
  if (statfs(dir.empty() ? "." : dir.c_str(), &fs) != 0) return false;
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
    default: return false;
  }
}

// Starts the change reports of a folder before it is listed, so that no change is lost between.
bool StartWatch(const std::string& dir) {
  if (!WatchingAllowed || !ReportsChanges(dir)) return false;
  StopWatch();
  if (Watch.fd < 0) {
    Watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Watch.fd < 0) return false;
    Watch.owner = getpid();
  }
  Watch.wd = inotify_add_watch(
      Watch.fd, dir.empty() ? "." : dir.c_str(),
      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  return Watch.wd >= 0;
}

// Brings the kept listing up to the changes reported since; false when the reports no longer
// tell everything (the queue overflowed, or the folder itself went), so the listing is not kept.
bool FollowChanges(FolderListing& listing) {
  if (Watch.fd < 0 || Watch.wd < 0 || Watch.owner != getpid()) return false;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = read(Watch.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno == EAGAIN;
    if (got == 0) return false;
    for (ssize_t at = 0; at < got;) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if ((event.mask & IN_Q_OVERFLOW) != 0) return false;
      if (event.wd != Watch.wd) continue;  // a folder watched before
      if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) return false;
      if (event.len == 0) continue;
      const std::string entry(name, strnlen(name, event.len));
      if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) AddListedName(listing, entry);
      if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) DropListedName(listing, entry);
    }
  }
}

void ForgetListing() {
  Listing.reset();
  StopWatch();
}

// The program changed a folder: a listing that follows the folder's reports learns of it there.
void NoteOwnChange() {
  if (Listing && !Listing->watched) Listing.reset();
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The kept listing of this folder while it is still true, without listing anything.
FolderListing* KeptListing(const std::string& dir, const struct stat& info) {
  if (Watch.fd >= 0 && Watch.owner != getpid()) {
    Listing.reset();
    StopWatch();
  }
  if (!Listing || Listing->dir != dir || Listing->device != info.st_dev || Listing->inode != info.st_ino)
    return nullptr;
  if (Listing->watched) {
    if (FollowChanges(*Listing)) return &*Listing;
  } else if (SameTime(Listing->modified, info.st_mtim) && SameTime(Listing->changed, info.st_ctim)) {
    return &*Listing;
  }
  Listing.reset();
  return nullptr;
}

uint64_t FolderReads = 0;

// The listing of a host directory, from the kept one while it is still true.
FolderListing* ListFolder(const std::string& dir) {
  if (FaultFor(FileFaultKind::ListDirectory, "")) return nullptr;
  struct stat info {};
  if (stat(dir.empty() ? "." : dir.c_str(), &info) != 0) return nullptr;
  if (FolderListing* kept = KeptListing(dir, info)) return kept;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const bool watched = StartWatch(dir);
  ++FolderReads;
  auto names = ListHostNames(dir);
  if (!names) return nullptr;
  FolderListing listing;
  listing.dir = dir;
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  listing.modified = info.st_mtim;
  listing.changed = info.st_ctim;
  listing.hostNames = std::move(*names);
  listing.watched = watched;
  Listing = std::move(listing);
  // Changes made while the folder was read come in through the reports.
  if (watched && FollowChanges(*Listing)) return &*Listing;
  Listing->watched = false;
  // A change within the file system's clock tick (a few ms; 2 s on FAT) of the listing could
  // leave the folder's times as they are: such a listing is used once and then made anew.
  constexpr int64_t TickNs = 2'000'000'000;
  const int64_t age =
      (int64_t{now.tv_sec} - info.st_mtim.tv_sec) * 1'000'000'000 + (now.tv_nsec - info.st_mtim.tv_nsec);
  static FolderListing fresh;
  if (watched || age < TickNs) {
    fresh = std::move(*Listing);
    Listing.reset();
    return &fresh;
  }
  return &*Listing;
}

// The host entry in dir that a DOS name component denotes: the entry listed under that DOS
// name (any case), else the exact host name, else a host name equal without regard to case.
// Listed names come first so that every name the search shows opens the entry it stands for.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& component) {
  struct stat info {};
  if (IsValid83Name(component)) {
    // An 8.3 name keeps its upper-case spelling in the listing, and no other spelling of the
    // same letters sorts before it: when that spelling is there, it is the entry.
    const std::string upper = AsciiUpper(component);
    if (lstat(JoinPath(dir, upper).c_str(), &info) == 0) return upper;
    // Else only a host name of the same letters in another case can be listed under it (an
    // alias always holds a '~'): the first of them in order.
    if (component.find('~') == std::string::npos) {
      // A listing that follows the folder's changes answers at once, however big the folder.
      if (FolderListing* listing = WatchingAllowed && ReportsChanges(dir) ? ListFolder(dir) : nullptr)
        return FirstOfSpelling(*listing, upper);
      // Else the folder is read through once, without sorting it.
      if (FaultFor(FileFaultKind::ListDirectory, "")) return std::nullopt;
      DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
      if (stream == nullptr) return std::nullopt;
      ++FolderReads;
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

bool IsHostDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A DOS name taken apart: where it starts, its directories and its last component.
struct DosPath {
  std::string start;  // "/" for a name from the root, else empty
  std::vector<std::string> directories;
  std::string leaf;
};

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

// The host directory reached through the given DOS components, or none when one is missing.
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

// Whether a last component names a file: DOS has no name with nothing before its point, so
// ".PCX" opens no host file of that spelling; "." and ".." stay the directories they name.
bool NamesAFile(const std::string& leaf) {
  return !leaf.empty() && (leaf[0] != '.' || leaf == "." || leaf == "..");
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

// Opens a host file without waiting on a FIFO or a device and keeps it only when it is a
// regular file, then lets reads and writes wait as usual; -1 otherwise, with errno EACCES
// for anything but a regular file.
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

// The host path a new file of this DOS name gets: its upper-case spelling in its directory.
std::string NewFilePath(const HostFile& file, const std::string& dosName) {
  return JoinPath(file.directory, AsciiUpper(ParseDosPath(dosName).leaf));
}

// ---- Text files ------------------------------------------------------------------------

OpenTextFile* Opened(const TextFile& f) { return TextFileServices::Opened(f); }

void CloseSilently(TextFile& f) {
  if (OpenTextFile* file = Opened(f)) std::fclose(file->handle);
  TextFileServices::Detach(f);
}

// An armed read fault whose bytes have been read: the read fails with a disk read error.
bool ReadFaultDue(TextFile& f) {
  if (!FaultFor(FileFaultKind::Read, f.name) || Opened(f)->bytesMoved < Faults.fault.afterBytes) return false;
  Fail(DiskReadError, "read", f.name);
  return true;
}

// Whether an operation in the given direction may go ahead on f; records the error if not.
bool OpenFor(TextFile& f, bool writing, const char* what) {
  if (!MayProceed(what, f.name)) return false;
  if (Opened(f) == nullptr) {
    Fail(FileNotOpenError, what, f.name);
    return false;
  }
  if (Opened(f)->forWriting != writing) {
    Fail(writing ? NotOpenForOutputError : NotOpenForInputError, what, f.name);
    return false;
  }
  return true;
}

// The next byte, or -1 at the end of the file, without consuming it.
int PeekByte(std::FILE* handle) {
  const int c = std::fgetc(handle);
  if (c != EOF) std::ungetc(c, handle);
  return c;
}

// Reports a host read failure met by the operation just done.
void CheckReadError(TextFile& f) {
  std::FILE* const handle = Opened(f)->handle;
  if (std::ferror(handle) == 0) return;
  std::clearerr(handle);
  Fail(DiskReadError, "read", f.name);
}

// Val's rules for an integer: optional sign, then decimal digits or '$' and hex digits.
std::optional<int32_t> ParseInteger(const std::string& token) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  int base = 10;
  if (i < token.size() && token[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == token.size()) return std::nullopt;
  constexpr int64_t Limit = int64_t{1} << 31;  // magnitude of the most negative value
  int64_t magnitude = 0;
  for (; i < token.size(); ++i) {
    const char c = AsciiUpper(token[i]);
    int digit = -1;
    if (IsAsciiDigit(c)) digit = c - '0';
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * base + digit;
    if (magnitude > Limit) return std::nullopt;
  }
  if (!negative && magnitude == Limit) return std::nullopt;
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

void WriteBytes(TextFile& f, const char* bytes, size_t count) {
  if (!OpenFor(f, true, "write")) return;
  OpenTextFile& file = *Opened(f);
  // An armed write fault lets the bytes up to its limit through, as a disk that fills up does.
  size_t allowed = count;
  if (FaultFor(FileFaultKind::Write, f.name))
    allowed = static_cast<size_t>(std::min<uint64_t>(
        count, Faults.fault.afterBytes - std::min(Faults.fault.afterBytes, file.bytesMoved)));
  const size_t written = allowed > 0 ? std::fwrite(bytes, 1, allowed, file.handle) : 0;
  file.bytesMoved += written;
  if (written != count) Fail(DiskWriteError, "write", f.name);
}

// ---- Directory search helpers ----------------------------------------------------------

// One field of a DOS file control block: up to width characters upper-cased, '*' filling
// the rest with '?', then blank padding.
std::string FcbField(const std::string& part, size_t width) {
  std::string field;
  for (char c : part) {
    if (field.size() == width) break;
    if (c == '*') {
      field.resize(width, '?');
      break;
    }
    field += AsciiUpper(c);
  }
  field.resize(width, ' ');
  return field;
}

// A name or mask as the 8 + 3 characters of its name and extension fields.
std::string FcbName(const std::string& s) {
  const size_t dot = s.rfind('.');
  if (dot == std::string::npos) return FcbField(s, 8) + FcbField("", 3);
  return FcbField(s.substr(0, dot), 8) + FcbField(s.substr(dot + 1), 3);
}

// Whether a name passes a mask already in its FCB form.
bool FcbMaskMatches(const std::string& fcbMask, const std::string& name83) {
  const std::string fcbName = FcbName(name83);
  for (size_t i = 0; i < fcbMask.size(); ++i)
    if (fcbMask[i] != '?' && fcbMask[i] != fcbName[i]) return false;
  return true;
}

}  // namespace

// ---- I/O checking ----------------------------------------------------------------------

IoCheckingOff::IoCheckingOff() : was_on_(Files.checkingOn) { Files.checkingOn = false; }
IoCheckingOff::~IoCheckingOff() { Files.checkingOn = was_on_; }

int IOResult() {
  const int error = Files.pendingError;
  Files.pendingError = 0;
  return error;
}

// ---- Text files ------------------------------------------------------------------------

TextFile::TextFile() = default;

TextFile::~TextFile() { CloseSilently(*this); }

void Assign(TextFile& f, const std::string& name) {
  CloseSilently(f);
  f.name = name;
}

void Reset(TextFile& f) {
  if (!MayProceed("reset", f.name)) return;
  CloseSilently(f);
  if (Faults.beforeOpen) Faults.beforeOpen(f.name);
  const HostFile file = LocateFile(f.name);
  if (file.error != 0 || !file.isRegular) {
    Fail(file.error != 0 ? file.error : AccessDeniedError, "reset", f.name);
    return;
  }
  const int fd = OpenRegular(file.path, O_RDONLY);
  std::FILE* const handle = fd >= 0 ? fdopen(fd, "rb") : nullptr;
  if (handle != nullptr) {
    TextFileServices::Attach(f, handle, false);
    return;
  }
  const int error = errno;
  if (fd >= 0) close(fd);
  Fail(DosErrorFromErrno(error), "reset", f.name);
}

namespace {

// Opens the host path for writing under f, with the flags of the kind of creation; false
// after recording the failure.
bool OpenForWriting(TextFile& f, const std::string& path, int flags, const char* what) {
  const int fd = OpenRegular(path, O_WRONLY | O_NOFOLLOW | flags);
  std::FILE* const handle = fd >= 0 && ftruncate(fd, 0) == 0 ? fdopen(fd, "wb") : nullptr;
  if (handle == nullptr) {
    const int error = errno;
    if (fd >= 0) close(fd);
    Fail(error == ENOENT   ? PathNotFoundError
         : error == EEXIST ? FileExistsError
                           : AccessDeniedError,
         what, f.name);
    return false;
  }
  TextFileServices::Attach(f, handle, true);
  return true;
}

// Closes f and finds where its name leads for writing; nothing, and the error set, when no file
// can be made under that name.
std::optional<HostFile> LocateForWriting(TextFile& f) {
  if (!MayProceed("rewrite", f.name)) return std::nullopt;
  CloseSilently(f);
  HostFile file = LocateFile(f.name);
  if (file.error == PathNotFoundError || !file.hasName) {
    Fail(PathNotFoundError, "rewrite", f.name);
    return std::nullopt;
  }
  return file;
}

}  // namespace

void Rewrite(TextFile& f) {
  const std::optional<HostFile> located = LocateForWriting(f);
  if (!located) return;
  const HostFile& file = *located;
  if (file.isDirectory || file.readOnly) {
    Fail(AccessDeniedError, "rewrite", f.name);
    return;
  }
  // A new file is created under the upper-case spelling of the name given; an existing one
  // is truncated only once it has shown to be a regular file and no symlink.
  const std::string path = file.error == 0 ? file.path : NewFilePath(file, f.name);
  OpenForWriting(f, path, O_CREAT, "rewrite");
}

void RewriteNew(TextFile& f) {
  const std::optional<HostFile> located = LocateForWriting(f);
  if (!located) return;
  const HostFile& file = *located;
  if (file.error == 0) {
    Fail(FileExistsError, "rewrite", f.name);
    return;
  }
  OpenForWriting(f, NewFilePath(file, f.name), O_CREAT | O_EXCL, "rewrite");
}

void Close(TextFile& f) {
  if (!MayProceed("close", f.name)) return;
  OpenTextFile* const file = Opened(f);
  if (file == nullptr) {
    Fail(FileNotOpenError, "close", f.name);
    return;
  }
  const bool flushed = !file->forWriting || std::fflush(file->handle) == 0;
  const bool closed = std::fclose(file->handle) == 0;
  TextFileServices::Detach(f);
  if (!flushed || !closed) Fail(DiskWriteError, "close", f.name);
}

uint8_t ReadChar(TextFile& f) {
  if (!OpenFor(f, false, "read") || ReadFaultDue(f)) return EndOfFileByte;
  OpenTextFile& file = *Opened(f);
  const int c = getc_unlocked(file.handle);
  if (c != EOF) {
    ++file.bytesMoved;
    return static_cast<uint8_t>(c);
  }
  CheckReadError(f);
  return EndOfFileByte;
}

size_t ReadBytes(TextFile& f, uint8_t* buffer, size_t count) {
  if (!OpenFor(f, false, "read") || ReadFaultDue(f)) return 0;
  OpenTextFile& file = *Opened(f);
  // An armed read fault lets the bytes before its limit through, then fails as ReadChar does.
  size_t allowed = count;
  const bool faulted =
      FaultFor(FileFaultKind::Read, f.name) && Faults.fault.afterBytes - file.bytesMoved < count;
  if (faulted) allowed = static_cast<size_t>(Faults.fault.afterBytes - file.bytesMoved);
  const size_t got = allowed > 0 ? std::fread(buffer, 1, allowed, file.handle) : 0;
  file.bytesMoved += got;
  if (got < allowed) CheckReadError(f);
  if (faulted && got == allowed) ReadFaultDue(f);
  return got;
}

bool AtPhysicalEnd(TextFile& f) {
  const OpenTextFile* const file = Opened(f);
  if (file == nullptr || file->forWriting) return false;
  return PeekByte(file->handle) == EOF && std::ferror(file->handle) == 0;
}

int32_t ReadInteger(TextFile& f) {
  if (!OpenFor(f, false, "read") || ReadFaultDue(f)) return 0;
  std::FILE* const handle = Opened(f)->handle;
  int c = std::fgetc(handle);
  while (c != EOF && c <= ' ') c = std::fgetc(handle);
  if (c == EOF) {
    CheckReadError(f);
    return 0;
  }
  // The token ends before the next blank or control byte, which stays unread.
  std::string token;
  while (c != EOF && c > ' ') {
    token += static_cast<char>(c);
    c = std::fgetc(handle);
  }
  if (c != EOF) std::ungetc(c, handle);
  CheckReadError(f);
  if (Files.pendingError != 0) return 0;
  const auto value = ParseInteger(token);
  if (!value) {
    Fail(InvalidNumericFormatError, "read", f.name);
    return 0;
  }
  return *value;
}

std::string ReadString(TextFile& f) {
  std::string s;
  if (!OpenFor(f, false, "read") || ReadFaultDue(f)) return s;
  std::FILE* const handle = Opened(f)->handle;
  while (s.size() < MaxStringLength) {
    const int c = std::fgetc(handle);
    if (c == EOF) break;
    if (c == CarriageReturn) {
      std::ungetc(c, handle);
      break;
    }
    s += static_cast<char>(c);
  }
  CheckReadError(f);
  return s;
}

void ReadLine(TextFile& f) {
  if (!OpenFor(f, false, "read") || ReadFaultDue(f)) return;
  std::FILE* const handle = Opened(f)->handle;
  for (int c = std::fgetc(handle); c != EOF; c = std::fgetc(handle)) {
    if (c != CarriageReturn) continue;
    if (PeekByte(handle) == LineFeed) std::fgetc(handle);
    break;
  }
  CheckReadError(f);
}

bool Eof(TextFile& f) {
  if (!OpenFor(f, false, "eof") || ReadFaultDue(f)) return true;
  const bool atEnd = PeekByte(Opened(f)->handle) == EOF;
  CheckReadError(f);
  return atEnd;
}

void WriteString(TextFile& f, const std::string& s) { WriteBytes(f, s.data(), s.size()); }

void WriteInteger(TextFile& f, long value) {
  const std::string digits = std::to_string(value);
  WriteBytes(f, digits.data(), digits.size());
}

void WriteChar(TextFile& f, uint8_t c) {
  const char byte = static_cast<char>(c);
  WriteBytes(f, &byte, 1);
}

void WriteLineEnd(TextFile& f) { WriteBytes(f, "\r\n", 2); }

// ---- Whole files -----------------------------------------------------------------------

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
  if (unlink(file.path.c_str()) != 0) Fail(DosErrorFromErrno(errno), "erase", name);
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

// ---- Locks -----------------------------------------------------------------------------

FileLock::FileLock(const std::string& name) {
  const HostFile file = LocateFile(name);
  if (file.error == PathNotFoundError || !file.hasName) return;
  const std::string path = file.error == 0 ? file.path : NewFilePath(file, name);
  const int fd = OpenRegular(path, O_RDWR | O_CREAT | O_NOFOLLOW);
  if (fd < 0) return;
  // Another game of the folder holds it for a read and a write of a small file: a few
  // milliseconds. One that keeps it longer is not waited for beyond two seconds of real time.
  constexpr int WaitStepMs = 5, MostWaitMs = 2000;
  for (int waited = 0; waited <= MostWaitMs; waited += WaitStepMs) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    poll(nullptr, 0, WaitStepMs);
  }
  close(fd);
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

// ---- Directory search ------------------------------------------------------------------

int& DosError = Files.dosError;

void FindFirst(const std::string& pathMask, uint8_t attrMask, SearchRec& rec) {
  const size_t split = pathMask.find_last_of("\\/:");
  const std::string dirPart = split == std::string::npos ? "" : pathMask.substr(0, split + 1);
  rec.mask = pathMask.substr(dirPart.size());
  rec.attrMask = attrMask;
  rec.next = 0;
  rec.directory.clear();
  rec.hostNames.clear();
  rec.dosNames.clear();
  rec.listed = false;
  const DosPath parsed = ParseDosPath(dirPart);
  std::vector<std::string> parts = parsed.directories;
  if (!parsed.leaf.empty()) parts.push_back(parsed.leaf);
  const auto dir = ResolveDirectory(parsed.start, parts);
  if (!dir) {
    rec.mask.clear();  // a FindNext after this finds nothing
    DosError = PathNotFoundError;
    return;
  }
  rec.directory = *dir;
  // The folder is listed once, so that a search through many entries stays linear.
  FolderListing* listing = ListFolder(rec.directory);
  if (listing == nullptr) {
    // A folder that is there but cannot be read is denied, as a network drive denies it.
    DosError =
        IsHostDirectory(rec.directory.empty() ? "." : rec.directory) ? AccessDeniedError : PathNotFoundError;
    return;
  }
  // Only the entries the mask lets through are kept: the mask stays the same for the search.
  const std::string fcbMask = FcbName(rec.mask);
  // A mask of one extension needs the DOS names of that extension only.
  const std::string extensionField = fcbMask.substr(8);
  const bool oneExtension = extensionField.find('?') == std::string::npos;
  const std::vector<std::string>& dosNames =
      DosNames(*listing, oneExtension ? std::optional<std::string>(extensionField) : std::nullopt);
  for (size_t i = 0; i < dosNames.size(); ++i) {
    if (dosNames[i].empty() || !FcbMaskMatches(fcbMask, dosNames[i])) continue;
    rec.dosNames.push_back(dosNames[i]);
    rec.hostNames.push_back(listing->hostNames[i]);
  }
  rec.listed = true;
  FindNext(rec);
}

// Delivers the next entry of FindFirst's listing, from rec.next on in sorted order, that still
// exists and passes the attribute filter; FindFirst kept only the entries the mask lets through.
void FindNext(SearchRec& rec) {
  if (!rec.listed) {
    // A search that never started: no folder, or one that could not be read.
    DosError = NoMoreFilesError;
    return;
  }
  const std::vector<std::string>* names = &rec.hostNames;
  const std::vector<std::string>& dosNames = rec.dosNames;
  for (size_t i = rec.next; i < names->size(); ++i) {
    const std::string& hostName = (*names)[i];
    const std::string path = JoinPath(rec.directory, hostName);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 && lstat(path.c_str(), &info) != 0) continue;  // vanished
    uint8_t attr = S_ISDIR(info.st_mode) ? DirectoryAttribute : ArchiveAttribute;
    if (hostName[0] == '.') attr |= HiddenAttribute;
    if ((info.st_mode & S_IWUSR) == 0) attr |= ReadOnlyAttribute;
    // Ordinary entries always qualify; hidden, system and directory ones only when asked for.
    constexpr uint8_t Special = HiddenAttribute | SysFileAttribute | DirectoryAttribute;
    if ((attr & Special & ~rec.attrMask) != 0) continue;
    rec.next = i + 1;
    rec.name = dosNames[i];
    rec.attr = attr;
    const auto size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(std::max<off_t>(info.st_size, 0));
    rec.size = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
    DosError = 0;
    return;
  }
  rec.next = names->size();
  DosError = NoMoreFilesError;
}

void FSplit(const std::string& path, std::string& dir, std::string& name, std::string& ext) {
  const size_t split = path.find_last_of("\\:");
  dir = split == std::string::npos ? "" : path.substr(0, split + 1);
  const std::string rest = path.substr(dir.size());
  const size_t dot = rest.find('.');
  name = rest.substr(0, std::min<size_t>(dot, 8));
  ext = dot == std::string::npos ? "" : rest.substr(dot, 4);
}

bool MaskMatches(const std::string& mask, const std::string& name83) {
  return FcbMaskMatches(FcbName(mask), name83);
}

bool IsValid83Name(const std::string& hostName) {
  const size_t dot = hostName.find('.');
  if (dot != std::string::npos && hostName.find('.', dot + 1) != std::string::npos) return false;
  const std::string name = hostName.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : hostName.substr(dot + 1);
  if (name.empty() || name.size() > 8) return false;
  if (dot != std::string::npos && (ext.empty() || ext.size() > 3)) return false;
  return std::all_of(name.begin(), name.end(), Is83Character) &&
         std::all_of(ext.begin(), ext.end(), Is83Character);
}

void ArmFileFault(const FileFault& fault) { Faults.fault = fault; }
void DisarmFileFault() { Faults.fault = FileFault{}; }
void SetBeforeOpenHook(std::function<void(const std::string& name)> hook) {
  Faults.beforeOpen = std::move(hook);
}

bool TextFileOpen(const TextFile& f) { return Opened(f) != nullptr; }
int64_t TextFilePosition(const TextFile& f) {
  const OpenTextFile* const file = Opened(f);
  return file == nullptr ? -1 : static_cast<int64_t>(std::ftell(file->handle));
}

uint64_t FolderReadCount() { return FolderReads; }
void SetFolderChangeReports(bool on) {
  WatchingAllowed = on;
  ForgetListing();
}

void ResetDosFiles() {
  Files = FileServiceState{};
  ForgetListing();
}
