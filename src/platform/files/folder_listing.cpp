#include "platform/files/folder_listing.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/fault_points.h"
#include "platform/files/host_lookup.h"
#include "platform/plain/dos_names.h"

namespace file_services {

namespace {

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

// Emscripten declares the change-report calls but has none: there the folder's times alone keep
// a listing.
#if defined(__linux__)
int ReportsInit() { return inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }
int ReportsAdd(int fd, const char* path, uint32_t mask) { return inotify_add_watch(fd, path, mask); }
void ReportsRemove(int fd, int wd) { inotify_rm_watch(fd, wd); }
#else
int ReportsInit() {
  errno = ENOSYS;
  return -1;
}
int ReportsAdd(int, const char*, uint32_t) { return -1; }
void ReportsRemove(int, int) {}
#endif

void StopWatch() {
  if (Watch.fd >= 0 && Watch.owner == getpid()) {
    if (Watch.wd >= 0) ReportsRemove(Watch.fd, Watch.wd);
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
    Watch.fd = ReportsInit();
    if (Watch.fd < 0) return false;
    Watch.owner = getpid();
  }
  Watch.wd = ReportsAdd(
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

// The DOS names given out for one folder's entries, both ways.
struct GivenNames {
  dev_t device = 0;
  ino_t inode = 0;
  GivenDosNames dosOfHost;
  std::unordered_map<std::string, std::string> hostOfDos;
};
std::vector<GivenNames> Given;

GivenNames& GivenFor(dev_t device, ino_t inode) {
  for (GivenNames& names : Given)
    if (names.device == device && names.inode == inode) return names;
  GivenNames& added = Given.emplace_back();
  added.device = device;
  added.inode = inode;
  return added;
}

const GivenNames* GivenIn(const std::string& dir) {
  if (Given.empty()) return nullptr;
  struct stat info {};
  if (stat(dir.empty() ? "." : dir.c_str(), &info) != 0) return nullptr;
  for (const GivenNames& names : Given)
    if (names.device == info.st_dev && names.inode == info.st_ino) return &names;
  return nullptr;
}

// The names of one extension field (or of all) just made for a listing are kept; entries of
// that field the folder no longer holds give theirs back.
void KeepGivenNames(GivenNames& given, const FolderListing& listing,
                    const std::optional<std::string>& extensionField,
                    const std::vector<std::string>& dosNames) {
  for (auto at = given.dosOfHost.begin(); at != given.dosOfHost.end();) {
    const bool ofField = !extensionField || FcbName(at->second).substr(8) == *extensionField;
    if (ofField && !std::binary_search(listing.hostNames.begin(), listing.hostNames.end(), at->first)) {
      given.hostOfDos.erase(at->second);
      at = given.dosOfHost.erase(at);
    } else {
      ++at;
    }
  }
  for (size_t i = 0; i < dosNames.size(); ++i) {
    if (dosNames[i].empty()) continue;
    given.dosOfHost[listing.hostNames[i]] = dosNames[i];
    given.hostOfDos[dosNames[i]] = listing.hostNames[i];
  }
}

}  // namespace

const std::vector<std::string>& DosNames(FolderListing& listing,
                                         const std::optional<std::string>& extensionField) {
  if (!listing.named) {
    listing.dosNamesByExtension.clear();
    listing.named = true;
  }
  const std::string key = extensionField ? *extensionField : "*";
  auto found = listing.dosNamesByExtension.find(key);
  if (found == listing.dosNamesByExtension.end()) {
    GivenNames& given = GivenFor(listing.device, listing.inode);
    found = listing.dosNamesByExtension
                .emplace(key, DosNamesOf(listing.hostNames, extensionField, given.dosOfHost))
                .first;
    KeepGivenNames(given, listing, extensionField, found->second);
  }
  return found->second;
}

std::optional<std::string> GivenEntry(const std::string& dir, const std::string& dosName) {
  const GivenNames* given = GivenIn(dir);
  if (given == nullptr) return std::nullopt;
  const auto found = given->hostOfDos.find(AsciiUpper(dosName));
  if (found == given->hostOfDos.end()) return std::nullopt;
  struct stat info {};
  if (lstat(JoinPath(dir, found->second).c_str(), &info) != 0) return std::nullopt;
  return found->second;
}

std::optional<std::string> GivenNameOf(const std::string& dir, const std::string& hostName) {
  const GivenNames* given = GivenIn(dir);
  if (given == nullptr) return std::nullopt;
  const auto found = given->dosOfHost.find(hostName);
  if (found == given->dosOfHost.end()) return std::nullopt;
  return found->second;
}

void ForgetGivenNames() { Given.clear(); }

std::optional<std::string> ListedUnder(FolderListing& listing, const std::string& dosName) {
  const std::string fcb = FcbName(dosName);
  const std::string upper = AsciiUpper(dosName);
  const std::vector<std::string>& dosNames = DosNames(listing, fcb.substr(8));
  for (size_t i = 0; i < dosNames.size(); ++i)
    if (!dosNames[i].empty() && dosNames[i] == upper) return listing.hostNames[i];
  return std::nullopt;
}

// Only 8.3 names can be equal to an 8.3 name, so only they are indexed; any other name is
// looked for in the list.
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

bool ChangesFollowed(const std::string& dir) { return WatchingAllowed && ReportsChanges(dir); }

void CountFolderRead() { ++FolderReads; }

void ForgetListing() {
  Listing.reset();
  StopWatch();
}

void NoteOwnChange() {
  if (Listing && !Listing->watched) Listing.reset();
}

}  // namespace file_services

uint64_t FolderReadCount() { return file_services::FolderReads; }
void SetFolderChangeReports(bool on) {
  file_services::WatchingAllowed = on;
  file_services::ForgetListing();
}
