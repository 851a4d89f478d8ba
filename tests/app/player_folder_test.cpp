// The player's folder: where it is, its first start, later starts, and the program's --dir.
#include "app/player_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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
  ASSERT_EQ(run(""), 0);
  EXPECT_TRUE(fs::exists(root / "where.png"));
  EXPECT_FALSE(fs::exists(xdg));
}

}  // namespace
