// The player's folder: where it is, its first start, later starts, and the program's --dir.
#include "app/player_folder.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "support/host_files.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

// Every file under a folder with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    files[fs::relative(entry.path(), folder).string()] =
        entry.is_regular_file() ? ReadHostFile(entry.path()) : "<dir>";
  return files;
}

class PlayerFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "bundled" / "extra");
    WriteHostFile(root / "bundled" / "CAT.PCX", "cat picture");
    WriteHostFile(root / "bundled" / "moon.pcx", "moon picture");
    WriteHostFile(root / "bundled" / "CREDITS", "who took them");
    WriteHostFile(root / "bundled" / "NOTES.TXT", "not a picture");
    WriteHostFile(root / "bundled" / "extra" / "DEEP.PCX", "in a subfolder");
  }
  ScratchDirectory scratch{ScratchDirectory::Aside};
  const fs::path root = scratch.Path();
};

TEST(DefaultPlayerFolder, FollowsTheBaseDirectoryRules) {
  struct Case {
    const char* name;
    const char* xdg;
    const char* home;
    const char* expected;  // nullptr: no folder
  };
  const Case cases[] = {
      {"XdgDataHomeWins", "/data", "/home/p", "/data/tesselimbra"},
      {"UnsetXdgFallsBackToHome", nullptr, "/home/p", "/home/p/.local/share/tesselimbra"},
      {"EmptyXdgIsUnset", "", "/home/p", "/home/p/.local/share/tesselimbra"},
      {"RelativeXdgIsIgnored", "data", "/home/p", "/home/p/.local/share/tesselimbra"},
      {"NeitherGivesNothing", nullptr, nullptr, nullptr},
      {"RelativeHomeGivesNothing", nullptr, "home", nullptr},
  };
  for (const Case& c : cases) {
    const auto folder = DefaultPlayerFolder(c.xdg, c.home);
    if (c.expected == nullptr) {
      EXPECT_FALSE(folder.has_value()) << c.name;
    } else {
      ASSERT_TRUE(folder.has_value()) << c.name;
      EXPECT_EQ(*folder, fs::path(c.expected)) << c.name;
    }
  }
}

TEST_F(PlayerFolderTest, TheFirstStartMakesTheFolderWithCopiesOfThePicturesAndCredits) {
  const fs::path folder = root / "home" / ".local" / "share" / "tesselimbra";
  std::string message;
  EXPECT_EQ(PreparePlayerFolder(folder, root / "bundled", message), FolderOutcome::Made);
  EXPECT_EQ(message, "");
  const std::map<std::string, std::string> expected = {
      {"CAT.PCX", "cat picture"}, {"moon.pcx", "moon picture"}, {"CREDITS", "who took them"}};
  EXPECT_EQ(Contents(folder), expected);
  // The folder it was filled in has taken the final name: nothing else is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(PlayerFolderTest, LaterStartsLeaveThePlayersFolderAsItIs) {
  const fs::path folder = root / "player";
  std::string message;
  ASSERT_EQ(PreparePlayerFolder(folder, root / "bundled", message), FolderOutcome::Made);
  // The player changes a picture, deletes one and adds their own.
  WriteHostFile(folder / "CAT.PCX", "the player's own cat");
  fs::remove(folder / "moon.pcx");
  WriteHostFile(folder / "MINE.PCX", "mine");
  const auto before = Contents(folder);
  EXPECT_EQ(PreparePlayerFolder(folder, root / "bundled", message), FolderOutcome::Existing);
  EXPECT_EQ(Contents(folder), before);
}

TEST_F(PlayerFolderTest, AFileInTheFoldersPlaceIsRefusedAndKept) {
  WriteHostFile(root / "player", "a file");
  std::string message;
  EXPECT_EQ(PreparePlayerFolder(root / "player", root / "bundled", message), FolderOutcome::Failed);
  EXPECT_NE(message.find("not a folder"), std::string::npos);
  EXPECT_EQ(ReadHostFile(root / "player"), "a file");
}

TEST_F(PlayerFolderTest, WithoutBundledPicturesTheFolderStartsEmptyWithAWarning) {
  std::string message;
  EXPECT_EQ(PreparePlayerFolder(root / "player", root / "nowhere", message), FolderOutcome::Made);
  EXPECT_TRUE(fs::is_empty(root / "player"));
  EXPECT_NE(message.find("warning"), std::string::npos);
}

TEST(NormalFolder, DropsEmptyAndDotPartsAndTheTrailingSlash) {
  const struct Case {
    const char* given;
    const char* expected;
  } cases[] = {
      {"NEW/", "NEW"},  {"a//b/./", "a/b"}, {"/x/y/", "/x/y"}, {"./z", "z"},
      {"a/../b/", "b"}, {"/", "/"},         {".", "."},        {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalFolder(c.given), fs::path(c.expected)) << c.given;
}

// However the folder is spelt, the first start fills it, and only it.
TEST_F(PlayerFolderTest, AFolderNamedWithATrailingSlashOrEmptyPartsGetsThePictures) {
  const std::map<std::string, std::string> pictures = {
      {"CAT.PCX", "cat picture"}, {"moon.pcx", "moon picture"}, {"CREDITS", "who took them"}};
  for (const auto& [given, made] : {std::pair{"NEW/", "NEW"}, {"a//b/./", "a/b"}, {"c/.//d//", "c/d"}}) {
    fs::create_directories(root / "t");
    std::string message;
    EXPECT_EQ(PreparePlayerFolder(root.string() + "/t/" + given, root / "bundled", message),
              FolderOutcome::Made)
        << given << ": " << message;
    EXPECT_EQ(Contents(root / "t" / made), pictures) << given;
    EXPECT_EQ(Contents(root / "t").size(),
              pictures.size() + std::count(made, made + std::strlen(made), '/') + 1)
        << given << ": nothing else beside the folder";
    fs::remove_all(root / "t");
  }
}

// A first start that fails says what it could not do and why, and leaves nothing behind.
TEST_F(PlayerFolderTest, AFailedFirstStartNamesTheCause) {
  WriteHostFile(root / "file", "a file where a folder should be");
  fs::create_directories(root / "small");
  WriteHostFile(root / "bundled" / "BIG.PCX", std::string(256 * 1024, 'x'));
  const struct Case {
    const char* name;
    fs::path folder;
    long sizeLimit;  // the largest file the process may write; 0 for no limit
    bool smallDisk;  // the folder is made on a disk of 64 KiB, which the pictures fill
    std::string says;
  } cases[] = {
      {"the disk fills up", root / "small" / "player", 0, true,
       "cannot copy the bundled pictures into " + (root / "small" / "player").string() + ": " +
           std::strerror(ENOSPC) + " (at "},
      {"a file too large for the process", root / "player", 5, false,
       "cannot copy the bundled pictures into " + (root / "player").string() + ": " + std::strerror(EFBIG) +
           " (at "},
      {"a file in a parent's place", root / "file" / "player", 0, false,
       "cannot make the folder " + (root / "file").string() + ": " + std::strerror(ENOTDIR)},
  };
  for (const Case& c : cases) {
    // In a child, so that the size limit stays there; the message comes back through a pipe.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      // A disk of its own in a mount namespace of its own, where the system lets it.
      if (c.smallDisk &&
          (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
           ::mount("tmpfs", (root / "small").c_str(), "tmpfs", 0, "size=64k") != 0))
        _exit(77);
      if (c.sizeLimit > 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(c.sizeLimit), static_cast<rlim_t>(c.sizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      std::string message;
      const FolderOutcome outcome = PreparePlayerFolder(c.folder, root / "bundled", message);
      const ssize_t written = ::write(fds[1], message.data(), message.size());
      _exit(outcome == FolderOutcome::Failed && written == static_cast<ssize_t>(message.size()) ? 1 : 0);
    }
    ::close(fds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
      std::cerr << c.name << ": skipped, no small disk can be mounted here\n";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name << ": it failed";
    EXPECT_EQ(message.rfind(c.says, 0), 0u) << c.name << ": " << message;
    EXPECT_FALSE(fs::exists(c.folder)) << c.name;
    EXPECT_EQ(Contents(root).count("player"), 0u) << c.name;
  }
}

TEST(BundledPicturesFolder, PrefersShareBesideTheProgramsBinFolder) {
  const ScratchDirectory scratch(ScratchDirectory::Aside);
  const fs::path& prefix = scratch.Path();
  fs::create_directories(prefix / "bin");
  // An installation without pictures is passed over for the source tree's.
  EXPECT_EQ(BundledPicturesFolder(prefix / "bin" / "tesselimbra"),
            fs::path(TESSELIMBRA_SOURCE_DIR) / "pictures");
  fs::create_directories(prefix / "share" / "tesselimbra");
  WriteHostFile(prefix / "share" / "tesselimbra" / "CAT.PCX", "cat");
  EXPECT_EQ(BundledPicturesFolder(prefix / "bin" / "tesselimbra"), prefix / "share" / "tesselimbra");
}

// The program itself: --dir is the folder it plays in, made and filled when new; a headless run
// without --dir stays in the current directory and makes no player's folder.
TEST_F(PlayerFolderTest, TheProgramPlaysInDirAndAHeadlessRunElsewhereMakesNoFolder) {
  WriteHostFile(root / "run.rep", "shot where.png\n");
  const fs::path xdg = root / "xdg";
  const auto run = [&](const std::string& args) {
    const std::string command = "cd '" + root.string() + "' && XDG_DATA_HOME='" + xdg.string() + "' '" +
                                TESSELIMBRA_BINARY + "' --headless --replay run.rep " + args + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(run("--dir game"), 0);
  // The shot is written in the folder played in, beside copies of the bundled pictures.
  EXPECT_TRUE(fs::exists(root / "game" / "where.png"));
  EXPECT_FALSE(fs::exists(root / "where.png"));
  const fs::path source = fs::path(TESSELIMBRA_SOURCE_DIR) / "pictures";
  for (const auto& entry : fs::directory_iterator(source)) {
    if (!IsBundledFile(entry.path())) continue;
    EXPECT_EQ(ReadHostFile(root / "game" / entry.path().filename()), ReadHostFile(entry.path()))
        << entry.path();
  }
  // A trailing slash names the same kind of folder, pictures and all.
  ASSERT_EQ(run("--dir slash/"), 0);
  EXPECT_TRUE(fs::exists(root / "slash" / "where.png"));
  EXPECT_EQ(Contents(root / "slash").size(), Contents(root / "game").size());
  ASSERT_EQ(run(""), 0);
  EXPECT_TRUE(fs::exists(root / "where.png"));
  EXPECT_FALSE(fs::exists(xdg));
}

}  // namespace
