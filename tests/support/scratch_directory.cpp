#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include <string>
#include <system_error>

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory(Use use) : owner_(::getpid()) {
#if defined(_WIN32)
  // No mkdtemp: a name of the process's id and a count, made new or passed over.
  static int made = 0;
  std::error_code ec;
  const std::string stem = "tesselimbra-test-" + std::to_string(owner_) + "-";
  for (int attempt = 0; attempt < 1000 && dir_.empty(); ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / (stem + std::to_string(++made));
    if (fs::create_directory(candidate, ec)) dir_ = candidate;
  }
  if (dir_.empty()) {
    ADD_FAILURE() << "no scratch directory";
    return;
  }
#else
  std::string pattern = (fs::temp_directory_path() / "tesselimbra-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "no scratch directory";
    return;
  }
  dir_ = pattern;
#endif
  if (use == Current) {
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
}

ScratchDirectory::~ScratchDirectory() {
  // A child forked by a test runs this too when it ends through exit(); the folder is its parent's.
  if (::getpid() != owner_) return;
  std::error_code ignored;
  if (!old_cwd_.empty()) fs::current_path(old_cwd_, ignored);
  if (dir_.empty()) return;
  // A test may have taken the owner's rights away to make the folder unusable.
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(dir_, ignored);
}
