#pragma once
// The folder the file services listed last, kept while it is still true so that a name is not
// looked up by listing the folder each time: where the kernel reports a folder's changes, the
// kept listing follows them, the program's own included, and is never read again; elsewhere it is
// kept only while the folder's times stay as they were. The DOS names the listings give out are
// kept apart, each with its entry while the entry stays, so that a name once shown always leads
// to the entry it was shown for.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace file_services {

// A folder's entries as the last listing found them.
struct FolderListing {
  std::string dir;
  uint64_t device = 0, inode = 0;
  int64_t modifiedNs = 0, changedNs = 0;  // the folder's times when it was listed
  bool watched = false;                   // follows the folder's change reports
  std::vector<std::string> hostNames;     // sorted byte by byte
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
                                         const std::optional<std::string>& extensionField);
// The host name listed under a DOS name (any case).
std::optional<std::string> ListedUnder(FolderListing& listing, const std::string& dosName);
// The first host name in order equal to this one without regard to case.
std::optional<std::string> FirstOfSpelling(FolderListing& listing, const std::string& name);

// The host entry of a folder that a listing showed under this DOS name (any case), while an
// entry of that host name is still there.
std::optional<std::string> GivenEntry(const std::string& dir, const std::string& dosName);
// The DOS name a listing of the folder gave this host entry, if any.
std::optional<std::string> GivenNameOf(const std::string& dir, const std::string& hostName);
// Drops every DOS name given out, as at start-up.
void ForgetGivenNames();

// The listing of a host directory (empty for the current one), from the kept one while it is
// still true; nothing when the folder cannot be read.
FolderListing* ListFolder(const std::string& dir);
// Whether a listing of the folder would follow the kernel's reports of its changes.
bool ChangesFollowed(const std::string& dir);
// One more reading of a folder's entries from the host, made outside ListFolder.
void CountFolderRead();
// Drops the kept listing and its change reports.
void ForgetListing();
// The program changed a folder: a listing that follows the folder's reports learns of it there.
void NoteOwnChange();

}  // namespace file_services
