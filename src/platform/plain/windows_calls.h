#pragma once
// The Windows calls the file services make, on UTF-8 host paths: every name goes through the
// wide API as UTF-16, so long and non-ASCII names reach the file system as they are.
#include <cstdint>
#include <string>

namespace windows_calls {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const wchar_t* wide);

// Sets errno from the thread's last Windows error, as the POSIX call would have.
void SetErrnoFromLastError();

// What a stat of a path tells the file services.
struct PathInfo {
  bool directory = false;
  bool readOnly = false;
  uint64_t size = 0;
  uint64_t written = 0;  // last write, in 100 ns units since 1601
};
// False, with errno set, when nothing is there.
bool Stat(const std::string& path, PathInfo& info);

// How OpenDescriptor opens a file.
enum class Open { Read, ReadWrite, Write };
enum class Create { Never, Always, New };
// A C run-time descriptor over CreateFileW, shared for reading, writing and deletion as POSIX
// files are; -1 with errno set when it cannot be opened, EACCES for anything but a file.
int OpenDescriptor(const std::string& path, Open open, Create create);
// Writes the descriptor's bytes through to the disk.
bool FlushDescriptor(int fd);

// Erases a file; false with errno set.
bool Erase(const std::string& path);
// Puts from in the place of to, replacing it when replace, written through to the disk.
bool MoveIntoPlace(const std::string& from, const std::string& to, bool replace);
bool MakeFolder(const std::string& path);

}  // namespace windows_calls
