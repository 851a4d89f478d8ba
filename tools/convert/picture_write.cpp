// The converter's files written whole on POSIX: the picture in one step, never over anything but a
// regular file, and the test whether two names are one file.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "picture_convert.h"
#include "platform/plain/atomic_file.h"

namespace convert {

namespace {

std::string SystemReason() { return std::strerror(errno); }

// The file beside path that is written before it takes path's place: hidden, so that the game's
// list never shows it.
std::string BaseBeside(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." + path : path.substr(0, slash + 1) + "." + path.substr(slash + 1);
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    throw ConvertError("cannot write " + path + ": not a regular file");
  }
  if (WriteFileBeside(path, BaseBeside(path), bytes, FileBeside::Placement::Replace) !=
      FileBeside::Outcome::Placed)
    throw ConvertError("cannot write " + path + ": " + SystemReason());
}

bool WriteNewFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) return false;
  switch (WriteFileBeside(path, BaseBeside(path), bytes, FileBeside::Placement::OnlyWhereNone)) {
    case FileBeside::Outcome::Placed: return true;
    case FileBeside::Outcome::TargetExists: return false;
    default: throw ConvertError("cannot write " + path + ": " + SystemReason());
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace convert
