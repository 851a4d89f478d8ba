#include "platform/files/host_lookup.h"

#include "platform/dos.h"
#include "platform/files/fault_points.h"
#include "platform/files/folder_listing.h"
#include "platform/files/host_calls.h"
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
  const std::string upper = AsciiUpper(component);
  const bool upperThere = IsValid83Name(component) && EntryThere(JoinPath(dir, upper));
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
      const auto names = ReadFolderNames(dir);
      if (!names) return std::nullopt;
      CountFolderRead();
      std::optional<std::string> first;
      for (const std::string& name : *names) {
        if (name.size() != upper.size() || !EqualsIgnoringCase(name, upper)) continue;
        if (!first || name < *first) first = name;
      }
      return first;
    }
  }
  const bool exactThere = EntryThere(JoinPath(dir, component));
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
  EntryInfo info;
  return StatEntry(path, info) && info.directory;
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
  EntryInfo info;
  if (StatEntry(file.path, info)) {
    file.isDirectory = info.directory;
    file.isRegular = info.regular;
    file.readOnly = info.readOnly;
  }
  return file;
}

std::string NewFilePath(const HostFile& file, const std::string& dosName) {
  return JoinPath(file.directory, AsciiUpper(ParseDosPath(dosName).leaf));
}

}  // namespace file_services
