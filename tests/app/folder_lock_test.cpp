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

#if TESSELIMBRA_WINDOW
// A photo opened with the game while another game holds the folder (from a file manager) becomes
// a picture of that folder all the same, for the open game's PATTERNS; without a picture made it
// is a failure. No game starts either way.
TEST(FolderLock, PhotosHandedToAFolderAnotherGameHoldsGoIntoItForThatGame) {
  const ScratchDirectory scratch(ScratchDirectory::Aside);
  const fs::path root = scratch.Path();
  const fs::path game = root / "game";
  fs::create_directories(game);
  std::string pixels;
  for (int i = 0; i < 4 * 3; ++i) pixels += std::string{"\xF0\x20\x20", 3};
  WriteHostFile(root / "beach.ppm", "P6\n4 3\n255\n" + pixels);
  WriteHostFile(root / "notes.txt", "not a photo\n");
  FolderLock other;
  std::string message;
  ASSERT_TRUE(other.Take(game, message)) << message;
  const struct Case {
    const char* name;
    const char* photos;
    int exitCode;
    const char* told;
  } cases[] = {
      {"a photo and a file of no image", "beach.ppm notes.txt", 0,
       " already: its PATTERNS lists the new pictures.\nbeach.ppm: BEACH.PCX\nnotes.txt: not an image\n"},
      {"no image at all", "notes.txt", 2, " already.\nnotes.txt: not an image\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(game / "BEACH.PCX");
    const fs::path log = root / "log.txt";
    // No display, so that the message box cannot wait for a click.
    const std::string command = "cd '" + root.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" +
                                TESSELIMBRA_BINARY + "' --dir game " + c.photos + " >'" + log.string() +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << ReadHostFile(log);
    EXPECT_EQ(ReadHostFile(log), "TESSELIMBRA is open in " + fs::canonical(game).string() + c.told);
    EXPECT_EQ(fs::exists(game / "BEACH.PCX"), c.exitCode == 0);
    // The game that holds the folder keeps it: no kept game or lock of the second is left.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(game)) ++entries;
    EXPECT_EQ(entries, c.exitCode == 0 ? 1 : 0);
  }
}
#endif

}  // namespace
