// One game per folder on Windows: a folder cannot be locked itself, so the game holds LockFileEx
// on a hidden lock file in it, which goes with the handle, even on a crash.
#include <windows.h>

#include "app/folder_lock.h"

namespace {

std::string Describe(DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message =
      text != nullptr ? std::filesystem::path(text).string() : "error " + std::to_string(error);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

}  // namespace

FolderLock::~FolderLock() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

bool FolderLock::Take(const std::filesystem::path& folder, std::string& message) {
  // Hidden, and named as no DOS name can be, so that the game's own searches pass over it.
  const std::filesystem::path lockFile = folder / ".tesselimbra.lock";
  const HANDLE handle = CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    message = "cannot open the folder " + folder.string() + ": " + Describe(GetLastError());
    return false;
  }
  OVERLAPPED whole{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                  &whole)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    message = error == ERROR_LOCK_VIOLATION
                  ? "another game is running in " + folder.string()
                  : "cannot lock the folder " + folder.string() + ": " + Describe(error);
    return false;
  }
  if (handle_ != nullptr) CloseHandle(handle_);
  handle_ = handle;
  return true;
}
