#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory(Use use) : owner_(::getpid()) {
  std::string pattern = (fs::temp_directory_path() / "tesselimbra-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "no scratch directory";
    return;
  }
  dir_ = pattern;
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
