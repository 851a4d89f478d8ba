#include "files/file_list.h"

#include <algorithm>

#include "platform/dos.h"
#include "platform/dos_files.h"

FileListTable FileList;
int16_t FileCount = 0;
bool FolderUnreadable = false;

bool FileExists(const std::string& name) { return !name.empty() && FileOpensForReadWrite(name); }

void CreateEmptyFile(const std::string& name) {
  TextFile f;
  Assign(f, name);
  Rewrite(f);
  Close(f);
}

NewFileOutcome CreateNewEmptyFile(const std::string& name) {
  IoCheckingOff checkingOff;
  TextFile f;
  Assign(f, name);
  RewriteNew(f);
  const int opened = IOResult();
  if (opened == FileExistsError) return NewFileOutcome::AlreadyThere;
  if (opened != 0) return NewFileOutcome::Failed;
  Close(f);
  if (IOResult() == 0) return NewFileOutcome::Made;
  EraseFile(name);
  IOResult();
  return NewFileOutcome::Failed;
}

void DeleteFileIfExists(const std::string& name) {
  if (FileExists(name)) EraseFile(name);
}

std::string ListedName(const std::string& name) {
  std::string dir, part, ext;
  FSplit(name, dir, part, ext);
  return part;
}

bool EntryGreater(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const auto ca = static_cast<uint8_t>(a[i]), cb = static_cast<uint8_t>(b[i]);
    if (ca != cb) return ca > cb;
  }
  return a.size() > b.size();
}

namespace {

// With the table full, a further name takes the place of the greatest one when it sorts
// before it, so that the first names in list order are kept. parts holds the name part of
// each entry, so that no entry is split again for every further name.
void KeepIfEarlier(const std::string& name, std::array<std::string, FileListNames + 1>& parts) {
  int16_t greatest = 1;
  for (int16_t i = 2; i <= FileListNames; ++i)
    if (EntryGreater(parts[i], parts[greatest])) greatest = i;
  std::string part = ListedName(name);
  if (EntryGreater(parts[greatest], part)) {
    FileList[greatest] = name;
    parts[greatest] = std::move(part);
  }
}

}  // namespace

void ScanDirectory(const std::string& mask) {
  for (std::string& entry : FileList.entries) entry = BlankEntry;
  std::array<std::string, FileListNames + 1> parts;
  int16_t n = 0;
  SearchRec rec;
  FindFirst(mask, AnyFileAttribute, rec);
  while (DosError == 0) {
    if (n < FileListNames) {
      FileList[++n] = rec.name;
      parts[n] = ListedName(rec.name);
    } else {
      KeepIfEarlier(rec.name, parts);
    }
    FindNext(rec);
  }
  FolderUnreadable = DosError == AccessDeniedError;
  FileList[n + 1] = BlankEntry;
  for (int16_t i = 1; i <= n + 1; ++i) FileList[i] = ListedName(FileList[i]);
  // A plain exchange sort over the names and the blank entry behind them.
  for (int16_t j = 1; j <= n + 1; ++j)
    for (int16_t k = j; k <= n + 1; ++k)
      if (EntryGreater(FileList[j], FileList[k])) std::swap(FileList[j], FileList[k]);
  FileCount = n;
}

void ResetFileList() {
  for (std::string& entry : FileList.entries) entry.clear();
  FileCount = 0;
  FolderUnreadable = false;
}
