/*
 * Carries out file operations through the wide Windows API and reports failures in errno, so that
 * callers can test for EEXIST or ENOENT as on POSIX. Paths are converted by Wide right at the
 * call, and a failing Windows call is followed at once by SetErrnoFromLastError, because a later
 * call could replace the thread's last error. OpenDescriptor ends in a C run-time descriptor,
 * which FlushDescriptor turns back into its handle.
 */
#include "platform/plain/windows_calls.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

namespace windows_calls {

std::wstring Wide(const std::string& utf8) {
  // An empty string is handled apart because the API takes a length of 0 as an error. Other
  // lengths are passed without a terminator, so the result has no extra zero at its end.
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Utf8(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // With -1 the length counts the ending zero: 1 means an empty string and 0 a failure, and both
  // give an empty result.
  if (length <= 1) return {};
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}

void SetErrnoFromLastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME: errno = ENOENT; break;
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_TOO_MANY_OPEN_FILES: errno = EMFILE; break;
    case ERROR_DIRECTORY: errno = ENOTDIR; break;
    case ERROR_DIR_NOT_EMPTY: errno = ENOTEMPTY; break;
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION: errno = EBUSY; break;
    default: errno = EACCES; break;
  }
}

bool Stat(const std::string& path, PathInfo& info) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(path.empty() ? "." : path).c_str(), GetFileExInfoStandard, &data)) {
    SetErrnoFromLastError();
    return false;
  }
  info.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  info.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  info.written = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  return true;
}

int OpenDescriptor(const std::string& path, Open open, Create create) {
  const DWORD access = open == Open::Read    ? GENERIC_READ
                       : open == Open::Write ? GENERIC_WRITE
                                             : GENERIC_READ | GENERIC_WRITE;
  // CREATE_NEW fails on a taken name, which arrives as the EEXIST that FileBeside::Create answers
  // with its next number.
  const DWORD disposition = create == Create::Never ? OPEN_EXISTING
                            : create == Create::New ? CREATE_NEW
                                                    : OPEN_ALWAYS;
  const HANDLE handle =
      CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return -1;
  }
  // Only a file on a disk is kept: a device or a pipe under the name is not.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    errno = EACCES;
    return -1;
  }
  // Without _O_BINARY the run-time could write each line feed as two bytes.
  const int flags = (open == Open::Read ? _O_RDONLY : open == Open::Write ? _O_WRONLY : _O_RDWR) | _O_BINARY;
  // On success the descriptor owns the handle and _close closes both; on failure the handle is
  // still this function's to close.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

bool FlushDescriptor(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) {
    SetErrnoFromLastError();
    return false;
  }
  return true;
}

bool Erase(const std::string& path) {
  if (DeleteFileW(Wide(path).c_str())) return true;
  SetErrnoFromLastError();
  return false;
}

bool MoveIntoPlace(const std::string& from, const std::string& to, bool replace) {
  // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails instead of turning into a
  // copy that others could see half done.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), flags)) return true;
  SetErrnoFromLastError();
  return false;
}

// Makes one level only: a missing parent gives ENOENT, and a name already taken gives EEXIST.
bool MakeFolder(const std::string& path) {
  if (CreateDirectoryW(Wide(path).c_str(), nullptr)) return true;
  SetErrnoFromLastError();
  return false;
}

}  // namespace windows_calls
