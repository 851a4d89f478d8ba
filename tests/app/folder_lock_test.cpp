// One game per folder: the lock itself, and the program refusing a folder another game holds.
#include "app/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/host_files.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

TEST(FolderLock, ASecondLockOnTheFolderIsRefusedUntilTheFirstGoes) {
  const ScratchDirectory scratch(ScratchDirectory::Aside);
  const fs::path folder = scratch.Path() / "game";
  fs::create_directory(folder);
  std::string message;
  {
    FolderLock first;
    ASSERT_TRUE(first.Take(folder, message)) << message;
    FolderLock second;
    EXPECT_FALSE(second.Take(folder, message));
    EXPECT_EQ(message, "another game is running in " + folder.string());
    // Nothing is left in the folder for the lock.
    EXPECT_TRUE(fs::is_empty(folder));
  }
  FolderLock after;
  EXPECT_TRUE(after.Take(folder, message)) << message;
  FolderLock missing;
  EXPECT_FALSE(missing.Take(scratch.Path() / "nowhere", message));
  EXPECT_NE(message.find("nowhere"), std::string::npos) << message;
}

// The program in a folder that another game holds: exit code 2, the folder named, nothing done.
TEST(FolderLock, TheProgramRefusesAFolderAnotherGameHolds) {
  const ScratchDirectory scratch(ScratchDirectory::Aside);
  const fs::path root = scratch.Path();
  fs::create_directories(root / "game");
  fs::create_directories(root / "here");
  WriteHostFile(root / "run.rep", "shot where.png\n");
  struct Case {
    const char* name;
    const char* cwd;   // under root
    const char* args;  // after the program's name
    const char* held;  // the folder another game holds, under root
    int exitCode;
    const char* shot;  // where the shot lands when the game runs, under root
  };
  const Case cases[] = {
      {"HeadlessInDirHeld", ".", "--headless --replay ../run.rep --dir game", "game", 2, nullptr},
      {"HeadlessInCurrentHeld", "here", "--headless --replay ../run.rep", "here", 2, nullptr},
      {"WindowInDirHeld", ".", "--dir game", "game", 2, nullptr},
      {"OtherFolderHeld", "here", "--headless --replay ../run.rep", "game", 0, "here/where.png"},
  };
  for (const Case& c : cases) {
    FolderLock other;
    std::string message;
    ASSERT_TRUE(other.Take(root / c.held, message)) << message;
    const fs::path log = root / "log.txt";
    // No display, so that the message box of a window start cannot wait for a click.
    const std::string command = "cd '" + (root / c.cwd).string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY '" + TESSELIMBRA_BINARY + "' " +
                                c.args + " >'" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.name << ": " << ReadHostFile(log);
    if (c.exitCode == 2) {
      const std::string held = fs::canonical(root / c.held).string();
      EXPECT_NE(ReadHostFile(log).find("another game is running in " + held), std::string::npos)
          << c.name << ": " << ReadHostFile(log);
      EXPECT_FALSE(fs::exists(root / c.held / "where.png")) << c.name;
    } else {
      EXPECT_TRUE(fs::exists(root / c.shot)) << c.name;
      fs::remove(root / c.shot);
    }
  }
}

}  // namespace
