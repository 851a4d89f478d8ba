// The recording's file on Windows: CreateFileW with the wide name, a file on a disk only, held
// with LockFileEx, then emptied.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/common/replay_recorder.h"
#include "platform/plain/windows_calls.h"

namespace {

HANDLE HandleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string LastErrorText() {
  windows_calls::SetErrnoFromLastError();
  return std::strerror(errno);
}

}  // namespace

bool RecordingFile::Open(const std::string& path, std::string& error) {
  Close();
  // Not truncated before the lock is held: a file another game records into stays whole.
  const HANDLE file = CreateFileW(windows_calls::Wide(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = LastErrorText();
    return false;
  }
  // A device (NUL, CON, COM1) or a pipe under the name is no file to record into.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    error = "not a regular file";
    return false;
  }
  OVERLAPPED whole{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    error = GetLastError() == ERROR_LOCK_VIOLATION ? "another game is recording into it" : LastErrorText();
    CloseHandle(file);
    return false;
  }
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    error = LastErrorText();
    CloseHandle(file);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  return true;
}

bool RecordingFile::WriteAll(const std::string& bytes, std::string& error) {
  size_t written = 0;
  while (written < bytes.size()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
    if (!WriteFile(HandleOf(handle_), bytes.data() + written, chunk, &n, nullptr)) {
      error = LastErrorText();
      return false;
    }
    if (n == 0) {
      error = "nothing could be written";
      return false;
    }
    written += n;
  }
  return true;
}

void RecordingFile::Close() {
  // Closing the handle releases its lock.
  if (handle_ != Closed) CloseHandle(HandleOf(handle_));
  handle_ = Closed;
}
