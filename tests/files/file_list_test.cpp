/*
 * Checks how a DOS-style mask fills the table of 99 names, and the file helpers around it. The
 * listing tests create files, scan, then compare the count and the whole table with an expected
 * list padded with blanks, so a leftover behind the last name fails too. Two tests at the end
 * check name trimming and entry comparison without any files.
 */
#include "files/file_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "files/selector_support.h"
#include "platform/testing/platform_state.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

class FileListTest : public ::testing::Test {
 protected:
  // FileList and FileCount are globals, so without these resets one test's names would carry over
  // into the next.
  void SetUp() override {
    ResetDosFiles();
    ResetFileList();
  }
  // Entries 1 to 99 as they stand.
  static std::vector<std::string> Entries() { return {FileList.entries.begin(), FileList.entries.end()}; }
  // The names expected first, then BlankEntry up to entry 99.
  static std::vector<std::string> Listed(std::vector<std::string> names) {
    names.resize(FileListEntries, BlankEntry);
    return names;
  }
  ScratchDirectory dir;
};

TEST_F(FileListTest, NoMatchLeavesEveryEntryBlank) {
  MakeFiles({"PICTURE.BMP", "NOTES.TXT"});
  for (const char* mask : {"*.PCX", "NODIR\\*.PCX", "Q:\\NOWHERE\\*.*"}) {
    // A planted name and count show that a scan without matches clears the earlier result, whether
    // the files, the directory or the drive are missing.
    FileList[5] = "STALE";
    FileCount = 7;
    ScanDirectory(mask);
    EXPECT_EQ(FileCount, 0) << mask;
    EXPECT_EQ(Entries(), Listed({})) << mask;
  }
}

TEST_F(FileListTest, NamesAreSortedByTheirNamePartsInByteOrder) {
  // The host lists these in another order: upper case before lower, "A-B" before "A".
  MakeFiles({"b.pcx", "A-B.PCX", "A.PCX", "Z.PCX", "10.PCX", "9.PCX", "C.TXT"});
  ScanDirectory("*.PCX");
  EXPECT_EQ(FileCount, 6);
  // "10" precedes "9" because bytes are compared, not numbers. "A" precedes "A-B" only with the
  // extensions off: in full names '-' (45) would sort before '.' (46).
  EXPECT_EQ(Entries(), Listed({"10", "9", "A", "A-B", "B", "Z"}));
}

TEST_F(FileListTest, NinetyEightNamesFillTheTableUpToTheLastEntry) {
  std::vector<std::string> names = NumberedNames(98, ".PCX");
  MakeFiles(names);
  ScanDirectory("*.PCX");
  ASSERT_EQ(FileCount, 98);
  for (std::string& name : names) name = name.substr(0, name.find('.'));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Entries(), Listed(names));
  // Even a full list of 98 names leaves entry 99 blank.
  EXPECT_EQ(FileList[99], BlankEntry);
}

TEST_F(FileListTest, MoreThanNinetyEightKeepsTheFirstNinetyEightInListOrder) {
  // The 20 earliest names come last from the search: lower-case host names sort after upper.
  std::vector<std::string> expected;
  // With the 20 names below, 120 files match. Keeping the first 98 found would give B00 to B97;
  // keeping the first 98 in sorted order gives A00 to A19 and B00 to B77.
  for (int i = 0; i < 100; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    MakeFiles({"B" + n + ".PCX"});
    if (i < 78) expected.push_back("B" + n);
  }
  for (int i = 0; i < 20; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    MakeFiles({"a" + n + ".pcx"});
    expected.push_back("A" + n);
  }
  std::sort(expected.begin(), expected.end());
  ScanDirectory("*.PCX");
  EXPECT_EQ(FileCount, 98);
  EXPECT_EQ(Entries(), Listed(expected));
}

TEST_F(FileListTest, TheTwoOptionFilesListAsPieceCounts) {
  CreateEmptyFile("25PIECE.TIL");
  CreateEmptyFile("100PIECE.TIL");
  MakeFiles({"OTHER.PCX"});
  ScanDirectory("*.TIL");
  EXPECT_EQ(FileCount, 2);
  EXPECT_EQ(Entries(), Listed({"100PIECE", "25PIECE"})) << "'1' sorts before '2'";
  DeleteFileIfExists("25PIECE.TIL");
  DeleteFileIfExists("100PIECE.TIL");
  ScanDirectory("*.TIL");
  EXPECT_EQ(FileCount, 0);
  EXPECT_TRUE(fs::exists("OTHER.PCX"));
}

TEST_F(FileListTest, NamesDifferingOnlyInExtensionGiveEqualNeighbours) {
  // Dropping the extension makes PIC.PCX and PIC.BAK the same entry, and both stay. QUIZ shows
  // that *.* also takes names without an extension.
  MakeFiles({"PIC.PCX", "PIC.BAK", "OTHER.TXT", "QUIZ"});
  ScanDirectory("*.*");
  EXPECT_EQ(FileCount, 4);
  EXPECT_EQ(Entries(), Listed({"OTHER", "PIC", "PIC", "QUIZ"}));
}

TEST_F(FileListTest, DirectoriesAndHiddenFilesAreListedLikeFiles) {
  fs::create_directory("PICS.PCX");
  fs::create_directory("ALBUM");
  // The leading dot leaves no plain DOS name, so the file is listed under a short alias, SECRET~1.
  MakeFiles({".secret.pcx", "SUNSET.PCX"});
  ScanDirectory("*.PCX");
  EXPECT_EQ(Entries(), Listed({"PICS", "SECRET~1", "SUNSET"}));
  ScanDirectory("*.*");
  EXPECT_EQ(Entries(), Listed({"ALBUM", "PICS", "SECRET~1", "SUNSET"}));
}

TEST_F(FileListTest, FileExistsNeedsAFileThatOpensForWriting) {
  MakeFiles({"PLAIN.TIL", "LOCKED.TIL"});
  // The default mode of fs::permissions replaces all the bits, so nobody keeps write permission.
  fs::permissions("LOCKED.TIL", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory("FOLDER");
  EXPECT_TRUE(FileExists("PLAIN.TIL"));
  EXPECT_TRUE(FileExists("plain.til")) << "DOS names have no case";
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("MISSING.TIL"));
  EXPECT_FALSE(FileExists("LOCKED.TIL")) << "read-only counts as absent";
  EXPECT_FALSE(FileExists("FOLDER"));
  // A pending error would show up here, so zero means the failed probes left none behind.
  EXPECT_EQ(IOResult(), 0) << "the test reports nothing";
  DeleteFileIfExists("LOCKED.TIL");
  DeleteFileIfExists("MISSING.TIL");
  DeleteFileIfExists("");
  EXPECT_TRUE(fs::exists("LOCKED.TIL")) << "a read-only file is left alone";
  EXPECT_EQ(IOResult(), 0);
  DeleteFileIfExists("PLAIN.TIL");
  EXPECT_FALSE(fs::exists("PLAIN.TIL"));
}

TEST_F(FileListTest, CreateEmptyFileTruncatesAndStopsTheProgramWhenItCannot) {
  {
    // The inner scope closes the stream, so the old text is on disk before CreateEmptyFile has to
    // truncate it.
    std::ofstream out("25PIECE.TIL");
    out << "old contents";
  }
  CreateEmptyFile("25piece.til");
  EXPECT_EQ(fs::file_size("25PIECE.TIL"), 0u);
  CreateEmptyFile("100piece.til");
  EXPECT_TRUE(fs::exists("100PIECE.TIL")) << "created under the upper-case name";
  try {
    CreateEmptyFile("NODIR\\25PIECE.TIL");
    // Without this line a call that returned normally would pass the test unnoticed.
    ADD_FAILURE() << "no run-time stop";
  } catch (const ProgramHalt& halt) {
    EXPECT_EQ(halt.exitCode, PathNotFoundError);
  }
}

TEST(ListedName, KeepsTheNamePartOfAListedName) {
  // The cases cover a path or drive prefix, a cut at the first dot, a cut to eight characters, and
  // a blank entry that passes unchanged.
  struct Case {
    std::string listed, name;
  } cases[] = {
      {"25PIECE.TIL", "25PIECE"}, {"C:\\PICS\\SUNSET.PCX", "SUNSET"}, {"A:B.PCX", "B"},
      {"NOEXT", "NOEXT"},         {"ABCDEFGHIJ", "ABCDEFGH"},         {"A.B.C", "A"},
      {BlankEntry, BlankEntry},
  };
  for (const Case& c : cases) EXPECT_EQ(ListedName(c.listed), c.name) << c.listed;
}

TEST(EntryGreater, ComparesUnsignedBytesWithPrefixesFirst) {
  // Blank entries compare greater than even a name of byte 254, so in ascending order they come
  // after the names.
  EXPECT_TRUE(EntryGreater(BlankEntry, "ZZZZZZZZ"));
  EXPECT_TRUE(EntryGreater(BlankEntry, std::string(1, static_cast<char>(254))));
  // As a signed char, byte 128 would be -128 and compare below 'Z' (90).
  EXPECT_TRUE(EntryGreater(std::string(1, static_cast<char>(128)), "Z")) << "bytes are unsigned";
  EXPECT_TRUE(EntryGreater("ABC", "AB"));
  EXPECT_FALSE(EntryGreater("AB", "ABC"));
  EXPECT_TRUE(EntryGreater("25PIECE", "100PIECE"));
  // Equal names are not greater, so the comparison is strict and duplicates need no swap.
  EXPECT_FALSE(EntryGreater("PIC", "PIC"));
}

}  // namespace
