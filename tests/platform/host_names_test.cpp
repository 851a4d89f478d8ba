// Long and non-ASCII host names through the DOS file services, on every system the game is built
// for: each is listed under an 8.3 alias, opens by it, and is written in place through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/player_folder.h"
#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/files_in_place.h"
#include "platform/testing/platform_state.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// A name of letters outside ASCII and spaces, too long for 8.3: "Frühlingswiese am Morgen.pcx".
const fs::path LongName = fs::path(u8"Fr\u00fchlingswiese am Morgen.pcx");

// Binary mode keeps the bytes as given; text mode on Windows would turn each \n into \r\n. A
// failed assertion here returns from this helper only, so the calling test runs on.
void MakeHostFile(const fs::path& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good());
}

// A file that cannot be opened reads as an empty string.
std::string HostContents(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// DosError ends the loop after either search call. No order is promised, so callers pick out the
// alias by ruling out the short name.
std::vector<std::string> Listed(const std::string& mask) {
  std::vector<std::string> names;
  SearchRec rec;
  for (FindFirst(mask, ArchiveAttribute, rec); DosError == 0; FindNext(rec)) names.push_back(rec.name);
  return names;
}

// IOResult is asked once, after Close; the placeholder keeps a failure apart from an empty first
// line.
std::string FirstLine(const std::string& dosName) {
  TextFile f;
  Assign(f, dosName);
  Reset(f);
  std::string line = ReadString(f);
  Close(f);
  return IOResult() == 0 ? line : "(no file)";
}

// folder_ is built before SetUp and destroyed after TearDown, so both resets run while the scratch
// folder exists.
class HostNames : public ::testing::Test {
 protected:
  void SetUp() override { ResetDosFiles(); }
  void TearDown() override { ResetDosFiles(); }
  ScratchDirectory folder_;
};

TEST_F(HostNames, ALongNonAsciiNameIsListedUnderAnAliasThatOpensIt) {
  MakeHostFile(LongName, "spring\r\n");
  MakeHostFile("SHORT.PCX", "short\r\n");
  const std::vector<std::string> listed = Listed("*.PCX");
  ASSERT_EQ(listed.size(), 2u);
  const std::string alias = listed[0] == "SHORT.PCX" ? listed[1] : listed[0];
  // Which letters replace the non-ASCII one is left open; only the ending and the length, 6 + 2 +
  // 4 = 12, are fixed.
  EXPECT_TRUE(alias.ends_with("~1.PCX")) << alias;
  EXPECT_EQ(alias.size(), 12u) << "six letters, ~1 and the extension: " << alias;
  EXPECT_EQ(FirstLine(alias), "spring");
  EXPECT_EQ(FirstLine("SHORT.PCX"), "short");
}

TEST_F(HostNames, AWriteInPlaceThroughTheAliasReplacesTheLongNamedFileWhole) {
  MakeHostFile(LongName, "old\r\n");
  const std::vector<std::string> listed = Listed("*.PCX");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(WriteFileInPlace(listed[0], "NEW.$$$", [](TextFile& f) { WriteString(f, "new\r\n"); }));
  // Read by the host name: a write that made a new file under the alias would leave "old" here.
  EXPECT_EQ(HostContents(LongName), "new\r\n");
  // Nothing else is left in the folder: no temporary, no file of the alias's own name.
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename());
  // Must stop the test on failure, as left[0] is indexed next.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], LongName);
}

TEST_F(HostNames, EraseThroughTheAliasRemovesTheLongNamedFile) {
  MakeHostFile(LongName, "gone\r\n");
  MakeHostFile("STAYS.PCX", "stays\r\n");
  const std::vector<std::string> listed = Listed("*.PCX");
  ASSERT_EQ(listed.size(), 2u);
  EraseFile(listed[0] == "STAYS.PCX" ? listed[1] : listed[0]);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_FALSE(fs::exists(LongName));
  EXPECT_EQ(HostContents("STAYS.PCX"), "stays\r\n");
}

TEST(AppDataPlayerFolder, IsTheGamesFolderInAnAbsoluteAppDataOnly) {
#if defined(_WIN32)
  // A drive path is absolute only on Windows, so each system needs its own example.
  const fs::path appData = "C:\\Users\\player\\AppData\\Roaming";
#else
  const fs::path appData = "/home/player/.config";
#endif
  EXPECT_EQ(AppDataPlayerFolder(appData), appData / "tesselimbra");
  EXPECT_EQ(AppDataPlayerFolder(""), std::nullopt);
  // Relative on every system: elsewhere than Windows the backslash is an ordinary character of a
  // single name.
  EXPECT_EQ(AppDataPlayerFolder("AppData\\Roaming"), std::nullopt);
}

}  // namespace
