#pragma once
// The directory list the file selector shows, and the small file utilities around it.
#include <array>
#include <cstdint>
#include <string>

// Entries 1 to 99, each a name of at most 12 characters.
inline constexpr int16_t FileListEntries = 99;
// The scan keeps the entry behind the last name for BlankEntry, so at most 98 names fit.
inline constexpr int16_t FileListNames = FileListEntries - 1;

struct FileListTable {
  std::array<std::string, FileListEntries> entries{};
  // 1-based, as the list is numbered on screen and in the selector's indices.
  std::string& operator[](int16_t index) { return entries.at(static_cast<size_t>(index - 1)); }
  const std::string& operator[](int16_t index) const { return entries.at(static_cast<size_t>(index - 1)); }
};

// The single byte 255: it follows the last name, fills the unused entries, sorts after every
// name and shows as an empty cell.
inline const std::string BlankEntry(1, static_cast<char>(255));

extern FileListTable FileList;
extern int16_t FileCount;
// Set by the last scan when the folder is there but could not be read, so the list is empty.
extern bool FolderUnreadable;

// True when the named file opens for reading and writing; a read-only file counts as absent.
bool FileExists(const std::string& name);
// Creates the file, or truncates it, to length 0 (a failure stops the program).
void CreateEmptyFile(const std::string& name);
enum class NewFileOutcome { Made, AlreadyThere, Failed };
// Creates the file new and empty; an entry of that name already there (any case, any kind) is
// left exactly as it is. Never stops the program.
NewFileOutcome CreateNewEmptyFile(const std::string& name);
// Erases the file when FileExists holds for it; otherwise does nothing.
void DeleteFileIfExists(const std::string& name);
// Rebuilds FileList and FileCount: the name parts of the entries matching the mask, sorted.
void ScanDirectory(const std::string& mask);

// Pure rules, apart for testing.
// The name part of a listed name: no directory, nothing from the first point on, 8 at most.
std::string ListedName(const std::string& name);
// Byte-by-byte comparison of unsigned bytes, a prefix first.
bool EntryGreater(const std::string& a, const std::string& b);

void ResetFileList();
