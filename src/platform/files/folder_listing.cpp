#include "platform/files/folder_listing.h"

#if !defined(_WIN32)
#include <sys/inotify.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/fault_points.h"
#include "platform/files/host_calls.h"
#include "platform/files/host_lookup.h"
#include "platform/plain/dos_names.h"

namespace file_services {

namespace {

// The entries of a host directory except "." and "..", sorted by host name byte by byte.
std::optional<std::vector<std::string>> ListHostNames(const std::string& dir) {
  if (FaultFor(FileFaultKind::ListDirectory, "")) return std::nullopt;
  auto names = ReadFolderNames(dir);
  if (names) std::sort(names->begin(), names->end());
  return names;
}

[[maybe_unused]] void AddListedName(FolderListing& listing, const std::string& name) {
  const auto at = std::lower_bound(listing.hostNames.begin(), listing.hostNames.end(), name);
  if (at != listing.hostNames.end() && *at == name) return;
  listing.hostNames.insert(at, name);
  listing.named = false;
  if (listing.upperIndexed && IsValid83Name(name)) listing.byUpperHostName[AsciiUpper(name)].push_back(name);
}

[[maybe_unused]] void DropListedName(FolderListing& listing, const std::string& name) {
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

// Emscripten declares the change-report calls but has none, and Windows has other ones: there
// the folder's times alone keep a listing.
#if defined(__linux__)
int ReportsInit() { return inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }
int ReportsAdd(int fd, const char* path, uint32_t mask) { return inotify_add_watch(fd, path, mask); }
void ReportsRemove(int fd, int wd) { inotify_rm_watch(fd, wd); }
#else
[[maybe_unused]] int ReportsInit() {
  errno = ENOSYS;
  return -1;
}
[[maybe_unused]] int ReportsAdd(int, const char*, uint32_t) { return -1; }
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

// Starts the change reports of a folder before it is listed, so that no change is lost between.
bool StartWatch(const std::string& dir) {
  if (!WatchingAllowed || !FileSystemReportsChanges(dir)) return false;
#if defined(_WIN32)
  return false;
#else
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
#endif
}

// Brings the kept listing up to the changes reported since; false when the reports no longer
// tell everything (the queue overflowed, or the folder itself went), so the listing is not kept.
bool FollowChanges(FolderListing& listing) {
#if defined(_WIN32)
  // Windows: no watch is started (FileSystemReportsChanges), the folder's times keep a listing.
  (void)listing;
  return false;
#else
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
#endif
}

// The kept listing of this folder while it is still true, without listing anything.
FolderListing* KeptListing(const std::string& dir, const FolderStamp& info) {
  if (Watch.fd >= 0 && Watch.owner != getpid()) {
    Listing.reset();
    StopWatch();
  }
  if (!Listing || Listing->dir != dir || Listing->device != info.device || Listing->inode != info.inode)
    return nullptr;
  if (Listing->watched) {
    if (FollowChanges(*Listing)) return &*Listing;
  } else if (Listing->modifiedNs == info.modifiedNs && Listing->changedNs == info.changedNs) {
    return &*Listing;
  }
  Listing.reset();
  return nullptr;
}

uint64_t FolderReads = 0;

// The DOS names given out for one folder's entries, both ways.
struct GivenNames {
  uint64_t device = 0;
  uint64_t inode = 0;
  GivenDosNames dosOfHost;
  std::unordered_map<std::string, std::string> hostOfDos;
};
std::vector<GivenNames> Given;

GivenNames& GivenFor(uint64_t device, uint64_t inode) {
  for (GivenNames& names : Given)
    if (names.device == device && names.inode == inode) return names;
  GivenNames& added = Given.emplace_back();
  added.device = device;
  added.inode = inode;
  return added;
}

const GivenNames* GivenIn(const std::string& dir) {
  if (Given.empty()) return nullptr;
  FolderStamp info;
  if (!StampFolder(dir, info)) return nullptr;
  for (const GivenNames& names : Given)
    if (names.device == info.device && names.inode == info.inode) return &names;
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
  if (!EntryThere(JoinPath(dir, found->second))) return std::nullopt;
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
  FolderStamp info;
  if (!StampFolder(dir, info)) return nullptr;
  if (FolderListing* kept = KeptListing(dir, info)) return kept;
  const int64_t now = RealTimeNs();
  const bool watched = StartWatch(dir);
  ++FolderReads;
  auto names = ListHostNames(dir);
  if (!names) return nullptr;
  FolderListing listing;
  listing.dir = dir;
  listing.device = info.device;
  listing.inode = info.inode;
  listing.modifiedNs = info.modifiedNs;
  listing.changedNs = info.changedNs;
  listing.hostNames = std::move(*names);
  listing.watched = watched;
  Listing = std::move(listing);
  // Changes made while the folder was read come in through the reports.
  if (watched && FollowChanges(*Listing)) return &*Listing;
  Listing->watched = false;
  // A change within the file system's clock tick (a few ms; 2 s on FAT) of the listing could
  // leave the folder's times as they are: such a listing is used once and then made anew.
  constexpr int64_t TickNs = 2'000'000'000;
  const int64_t age = now - info.modifiedNs;
  static FolderListing fresh;
  if (watched || age < TickNs) {
    fresh = std::move(*Listing);
    Listing.reset();
    return &fresh;
  }
  return &*Listing;
}

bool ChangesFollowed(const std::string& dir) { return WatchingAllowed && FileSystemReportsChanges(dir); }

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
