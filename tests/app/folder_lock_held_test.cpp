// The folder lock within one process, on every system the game is built for: a second holder is
// refused while the first holds the folder, and takes it once the first lets go.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/folder_lock.h"
#include "support/scratch_directory.h"

namespace {

TEST(FolderLockHeld, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  ScratchDirectory folder(ScratchDirectory::Aside);
  std::string message;
  std::optional<FolderLock> first(std::in_place);
  ASSERT_TRUE(first->Take(folder.Path(), message)) << message;
  FolderLock second;
  EXPECT_FALSE(second.Take(folder.Path(), message));
  EXPECT_EQ(message, "another game is running in " + folder.Path().string());
  first.reset();
  EXPECT_TRUE(second.Take(folder.Path(), message)) << message;
}

}  // namespace
