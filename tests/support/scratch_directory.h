#pragma once
// A fresh folder for a test under the system's temporary one, removed with all it holds when the
// object goes in the process that made it (a forked child that ends through exit() leaves it).
#include <sys/types.h>

#include <filesystem>

class ScratchDirectory {
 public:
  // Current: the folder is the current directory while the object lives; Aside: the current
  // directory stays where it is.
  enum Use { Current, Aside };

  explicit ScratchDirectory(Use use = Current);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& Path() const { return dir_; }

 private:
  std::filesystem::path old_cwd_;  // empty when the current directory was left alone
  std::filesystem::path dir_;
  pid_t owner_;  // the process that made the folder, the only one that removes it
};
