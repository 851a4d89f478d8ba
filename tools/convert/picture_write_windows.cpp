// The converter's files written whole on Windows, through the wide API: the picture in one step,
// never over a folder, and the test whether two names are one file (the same volume and file index).
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "picture_convert.h"
#include "platform/plain/atomic_file.h"
#include "platform/plain/windows_calls.h"

namespace convert {

namespace {

std::string SystemReason() { return std::strerror(errno); }

// The file beside path that is written before it takes path's place: hidden, so that the game's
// list never shows it.
std::string BaseBeside(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "." + path : path.substr(0, slash + 1) + "." + path.substr(slash + 1);
}

// The volume and index of the file under the name; false when nothing can be opened there.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& identity) {
  const HANDLE handle = CreateFileW(windows_calls::Wide(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(handle, &identity) != 0;
  CloseHandle(handle);
  return known;
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  windows_calls::PathInfo info;
  if (windows_calls::Stat(path, info) && info.directory)
    throw ConvertError("cannot write " + path + ": not a regular file");
  if (WriteFileBeside(path, BaseBeside(path), bytes, FileBeside::Placement::Replace) !=
      FileBeside::Outcome::Placed)
    throw ConvertError("cannot write " + path + ": " + SystemReason());
}

bool WriteNewFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  windows_calls::PathInfo info;
  if (windows_calls::Stat(path, info)) return false;
  switch (WriteFileBeside(path, BaseBeside(path), bytes, FileBeside::Placement::OnlyWhereNone)) {
    case FileBeside::Outcome::Placed: return true;
    case FileBeside::Outcome::TargetExists: return false;
    default: throw ConvertError("cannot write " + path + ": " + SystemReason());
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  return FileIdentity(a, first) && FileIdentity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace convert
