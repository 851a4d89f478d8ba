/*
 * Works out where the game's folder and the bundled pictures lie, and fills that folder at a first
 * start. The path functions only build or check names; PreparePlayerFolder changes the disk. It
 * gathers the files IsBundledFile accepts, copies them with CopyNewFile into a staging folder and
 * renames that as the last step, removing it if a copy or the rename fails. BundledPicturesFolder
 * uses the same IsBundledFile test to choose its source.
 */
#include "app/player_folder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The unsigned char parameter matters: toupper is undefined for negative values, which bytes above
// 127 can be as plain char.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// A missing or unreadable folder sets ec, which ends the loop, so it counts as holding none.
bool HoldsBundledFiles(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (IsBundledFile(it->path())) return true;
  return false;
}

// Copies a file into a new one, byte for byte; 0 or the errno of what failed. The library's
// copy can report a full disk as an input/output error, and the player is told the cause.
#if defined(_WIN32)
int CopyNewFile(const fs::path& from, const fs::path& to) {
  // Fails when the new name is taken: no file is ever overwritten.
  if (CopyFileW(from.c_str(), to.c_str(), TRUE)) return 0;
  // Mapped to errno values because PreparePlayerFolder words the failure with strerror; anything
  // unlisted is told as a denied access.
  switch (GetLastError()) {
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    default: return EACCES;
  }
}
#else
int CopyNewFile(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  // O_EXCL makes the open fail with EEXIST when the name is taken.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) {
    // Saved first, since close may change errno.
    const int error = errno;
    ::close(in);
    return error;
  }
  int error = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    // A write may take fewer bytes than asked: if 40000 of 65536 go out, the next pass writes the
    // remaining 25536 from offset 40000. An interrupted write leaves done as it was and is tried
    // again.
    for (ssize_t done = 0; done < got && error == 0;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno != EINTR) error = errno;
      if (put > 0) done += put;
    }
    if (error != 0) break;
  }
  ::close(in);
  // Some file systems report a failed write only at close, so its result counts too, unless an
  // earlier error is already held.
  if (::close(out) != 0 && error == 0) error = errno;
  return error;
}
#endif

unsigned long ProcessId() {
#if defined(_WIN32)
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

}  // namespace

fs::path NormalFolder(const fs::path& folder) {
  // A path with only a root, such as "/", has no relative part and is left whole.
  fs::path normal = folder.lexically_normal();
  // "NEW/" names the folder NEW, as "a//b/./" names a/b.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

std::optional<fs::path> DefaultPlayerFolder(const char* xdgDataHome, const char* home) {
  // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
  if (xdgDataHome != nullptr && fs::path(xdgDataHome).is_absolute())
    return fs::path(xdgDataHome) / "tesselimbra";
  if (home != nullptr && fs::path(home).is_absolute())
    return fs::path(home) / ".local" / "share" / "tesselimbra";
  return std::nullopt;
}

std::optional<fs::path> AppDataPlayerFolder(const fs::path& appData) {
  if (appData.empty() || !appData.is_absolute()) return std::nullopt;
  return appData / "tesselimbra";
}

fs::path BundledPicturesFolder(const fs::path& executable) {
  // The data path is relative to the executable's own folder.
  const fs::path installed = executable.parent_path() / TESSELIMBRA_DATA_FROM_BIN;
  if (HoldsBundledFiles(installed)) return installed.lexically_normal();
  return fs::path(TESSELIMBRA_SOURCE_PICTURES);
}

bool IsBundledFile(const fs::path& file) {
  const std::string name = Upper(file.filename().string());
  // The length test turns down a file named just ".PCX"; upper-casing lets "photo.pcx" match.
  return name == "CREDITS" || (name.size() > 4 && name.ends_with(".PCX"));
}

FolderOutcome PreparePlayerFolder(const fs::path& given, const fs::path& bundled, std::string& message) {
  const fs::path folder = NormalFolder(given);
  std::error_code ec;
  // status follows symbolic links, so a link to a folder counts as the folder.
  const fs::file_status status = fs::status(folder, ec);
  if (fs::is_directory(status)) return FolderOutcome::Existing;
  if (fs::exists(status)) {
    message = folder.string() + " is not a folder";
    return FolderOutcome::Failed;
  }
  // A bare name such as "NEW" has no parent path, so the current directory stands in.
  const fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
  fs::create_directories(parent, ec);
  if (ec) {
    message = "cannot make the folder " + parent.string() + ": " + ec.message();
    return FolderOutcome::Failed;
  }
  // Beside the target, so that the rename need not cross file systems, and with the process id, so
  // that two starts at once fill different folders.
  const fs::path fresh = parent / (folder.filename().string() + ".new-" + std::to_string(ProcessId()));
  // Clears what an interrupted start with the same process id left; create_directory returns false
  // for a folder that already exists.
  fs::remove_all(fresh, ec);
  if (!fs::create_directory(fresh, ec)) {
    message = "cannot make the folder " + folder.string() + ": " + ec.message();
    return FolderOutcome::Failed;
  }
  std::vector<fs::path> files;
  for (fs::directory_iterator it(bundled, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && IsBundledFile(it->path())) files.push_back(it->path());
  if (files.empty())
    message =
        "warning: no bundled pictures in " + bundled.string() + "; " + folder.string() + " starts empty";
  for (const fs::path& file : files) {
    if (const int error = CopyNewFile(file, fresh / file.filename()); error != 0) {
      message = "cannot copy the bundled pictures into " + folder.string() + ": " + std::strerror(error) +
                " (at " + file.filename().string() + ")";
      fs::remove_all(fresh, ec);
      return FolderOutcome::Failed;
    }
  }
  // rename() refuses to replace a folder that is not empty, so a folder made meanwhile by
  // another start (or by the player) is kept.
  fs::rename(fresh, folder, ec);
  if (ec) {
    // A separate code, so that ec still holds the rename's error for the message.
    std::error_code ignored;
    fs::remove_all(fresh, ignored);
    if (fs::is_directory(folder, ignored)) return FolderOutcome::Existing;
    message = "cannot make the folder " + folder.string() + ": " + ec.message();
    return FolderOutcome::Failed;
  }
  return FolderOutcome::Made;
}
