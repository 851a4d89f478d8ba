#pragma once
// DOS file services over the host's file system: text files with the run-time's semantics,
// the existence test, erase, directory search with 8.3 names, and path splitting.
//
// Names are DOS names: any letter case, '\' or '/' between directories, a drive prefix
// ignored. A name resolves to a host file by, in turn: the exact host name, the host name
// that matches without regard to case, then the short alias that directory search lists.
// Files the program creates get the upper-case spelling of the name it gave. A name with
// nothing before its point (".PCX", or none at all) names no file, whatever the host holds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- I/O checking ----------------------------------------------------------------------

// With checking on (the default) a failing file operation stops the program through
// RunError with the DOS error number. With checking off it only records that number.
class IoCheckingOff {
 public:
  IoCheckingOff();
  ~IoCheckingOff();
  IoCheckingOff(const IoCheckingOff&) = delete;
  IoCheckingOff& operator=(const IoCheckingOff&) = delete;

 private:
  bool was_on_ = true;
};
// Returns the error number of the last failed operation (0 if none) and clears it.
int IOResult();

// ---- Text files ------------------------------------------------------------------------

// The host file behind an open text file; only the file services know it.
struct OpenTextFile;

struct TextFile {
  std::string name;  // DOS name given to Assign
  TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();  // closes a file still open, writing nothing more

 private:
  friend struct TextFileServices;
  std::unique_ptr<OpenTextFile> open_;  // null while closed
};

void Assign(TextFile& f, const std::string& name);
void Reset(TextFile& f);    // open for reading from the start
void Rewrite(TextFile& f);  // create, or truncate to length 0, for writing
// Creates the named file for writing only when no entry of that name (any case) is there:
// an existing one, whatever it is, is left as it is and gives error 80.
void RewriteNew(TextFile& f);
void Close(TextFile& f);

// The next byte unchanged; at the physical end 26 (1Ah), without advancing or error.
uint8_t ReadChar(TextFile& f);
// The next bytes unchanged, up to count of them into buffer, in one go; fewer at the physical
// end. Gives how many it read; a failed read records its error after the bytes before it.
size_t ReadBytes(TextFile& f, uint8_t* buffer, size_t count);
// True when f is open for reading and no byte is left before its physical end, so every
// later ReadChar gives 26. Sets no error.
bool AtPhysicalEnd(TextFile& f);
// Skips bytes of value 32 or less (0 at the end of the file), then takes the bytes up to,
// not including, the next byte of value 32 or less. A token that is no number: error 106.
int32_t ReadInteger(TextFile& f);
// The bytes before the next CR or the end of the file, at most 255; the CR stays unread.
std::string ReadString(TextFile& f);
// Consumes bytes up to and including the next CR, then one LF if it follows.
void ReadLine(TextFile& f);
// True when no byte is left before the physical end of the file; a byte 26 is data here,
// as ReadChar gives it. A file not open for reading is an error and gives true.
bool Eof(TextFile& f);

void WriteString(TextFile& f, const std::string& s);
void WriteInteger(TextFile& f, long value);  // decimal, no leading spaces
void WriteChar(TextFile& f, uint8_t c);
void WriteLineEnd(TextFile& f);  // CR LF

// ---- Whole files -----------------------------------------------------------------------

// Opens the named file for reading and writing and closes it again, with checking off:
// true when that worked. A read-only file, a directory, anything but a regular file and an
// empty name give false.
bool FileOpensForReadWrite(const std::string& name);
// True when an entry of that name is there, whatever it is and whether or not it opens.
bool FilePresent(const std::string& name);
// Erases the named file (checking applies).
void EraseFile(const std::string& name);

// ---- Directory search ------------------------------------------------------------------

inline constexpr uint8_t ReadOnlyAttribute = 0x01;
inline constexpr uint8_t HiddenAttribute = 0x02;
inline constexpr uint8_t SysFileAttribute = 0x04;
inline constexpr uint8_t VolumeIdAttribute = 0x08;
inline constexpr uint8_t DirectoryAttribute = 0x10;
inline constexpr uint8_t ArchiveAttribute = 0x20;
inline constexpr uint8_t AnyFileAttribute = 0x3F;

struct SearchRec {
  uint8_t attr = 0;
  uint32_t size = 0;
  std::string name;  // NAME.EXT, at most 12 characters, upper case
  // Search state: the folder as FindFirst listed it, and where the next entry is looked for.
  std::string directory;
  std::string mask;
  uint8_t attrMask = 0;
  size_t next = 0;
  std::vector<std::string> hostNames;
  std::vector<std::string> dosNames;
  bool listed = false;
};

// DOS error code of the last FindFirst/FindNext: 0 when an entry was delivered, 18 when no
// further entry exists, 3 when the directory does not exist, 5 when it cannot be read.
extern int& DosError;
void FindFirst(const std::string& pathMask, uint8_t attrMask, SearchRec& rec);
void FindNext(SearchRec& rec);

// Splits a path into directory (up to the last '\' or ':'), name (up to the first point
// after that, at most 8 characters) and extension (with its point).
void FSplit(const std::string& path, std::string& dir, std::string& name, std::string& ext);
