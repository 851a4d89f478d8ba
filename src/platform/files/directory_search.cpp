// Directory search: FindFirst lists the folder once with the DOS names, FindNext walks it.
#include <algorithm>
#include <cstdint>

#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/files/folder_listing.h"
#include "platform/files/host_calls.h"
#include "platform/files/host_lookup.h"
#include "platform/files/io_check.h"
#include "platform/plain/dos_names.h"

using namespace file_services;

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
    EntryInfo info;
    if (!StatEntry(path, info)) continue;  // vanished
    uint8_t attr = info.directory ? DirectoryAttribute : ArchiveAttribute;
    if (hostName[0] == '.') attr |= HiddenAttribute;
    if (info.readOnly) attr |= ReadOnlyAttribute;
    // Ordinary entries always qualify; hidden, system and directory ones only when asked for.
    constexpr uint8_t Special = HiddenAttribute | SysFileAttribute | DirectoryAttribute;
    if ((attr & Special & ~rec.attrMask) != 0) continue;
    rec.next = i + 1;
    rec.name = dosNames[i];
    rec.attr = attr;
    rec.size = static_cast<uint32_t>(std::min<uint64_t>(info.size, UINT32_MAX));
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
