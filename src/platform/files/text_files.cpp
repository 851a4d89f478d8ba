#include "platform/files/text_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#if defined(_WIN32)
#define getc_unlocked _getc_nolock
#endif

#include "platform/dos.h"
#include "platform/files/fault_points.h"
#include "platform/files/io_check.h"
#include "platform/plain/dos_names.h"

namespace file_services {

OpenTextFile* Opened(const TextFile& f) { return TextFileServices::Opened(f); }

void CloseSilently(TextFile& f) {
  if (OpenTextFile* file = Opened(f)) std::fclose(file->handle);
  TextFileServices::Detach(f);
}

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

namespace {

constexpr uint8_t EndOfFileByte = 26;
constexpr int CarriageReturn = 13;
constexpr int LineFeed = 10;
constexpr size_t MaxStringLength = 255;

// An armed read fault whose bytes have been read: the read fails with a disk read error.
bool ReadFaultDue(TextFile& f) {
  if (!FaultFor(FileFaultKind::Read, f.name) || Opened(f)->bytesMoved < FaultAfterBytes()) return false;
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
    allowed = static_cast<size_t>(
        std::min<uint64_t>(count, FaultAfterBytes() - std::min(FaultAfterBytes(), file.bytesMoved)));
  const size_t written = allowed > 0 ? std::fwrite(bytes, 1, allowed, file.handle) : 0;
  file.bytesMoved += written;
  if (written != count) Fail(DiskWriteError, "write", f.name);
}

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

}  // namespace

}  // namespace file_services

using namespace file_services;

TextFile::TextFile() = default;

TextFile::~TextFile() { CloseSilently(*this); }

void Assign(TextFile& f, const std::string& name) {
  CloseSilently(f);
  f.name = name;
}

void Reset(TextFile& f) {
  if (!MayProceed("reset", f.name)) return;
  CloseSilently(f);
  BeforeOpen(f.name);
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
  const bool faulted = FaultFor(FileFaultKind::Read, f.name) && FaultAfterBytes() - file.bytesMoved < count;
  if (faulted) allowed = static_cast<size_t>(FaultAfterBytes() - file.bytesMoved);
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
  if (PendingError() != 0) return 0;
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

bool TextFileOpen(const TextFile& f) { return Opened(f) != nullptr; }
int64_t TextFilePosition(const TextFile& f) {
  const OpenTextFile* const file = Opened(f);
  return file == nullptr ? -1 : static_cast<int64_t>(std::ftell(file->handle));
}
