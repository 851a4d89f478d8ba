#pragma once
// One game per folder: a game holds a lock on the folder it plays in for its whole run, so that
// a second game started there refuses instead of mixing its files with the first one's (on
// Windows, through a hidden lock file in the folder: folder_lock_windows.cpp).
#include <filesystem>
#include <string>

class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();
  // Locks the folder itself (nothing is left in it); false with a message naming the folder
  // when another game holds it or it cannot be opened.
  bool Take(const std::filesystem::path& folder, std::string& message);

 private:
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};
