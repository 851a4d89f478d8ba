/*
 * Checks that new content reaches a file's name whole or leaves the folder as it was. The tests
 * run in a scratch directory, put a temporary beside its target, place it or let it go, and then
 * compare the complete folder listing with the expected one, so that a stray temporary shows up as
 * surely as wrong content. Inner scopes matter here: the end of a FileBeside's life is what
 * removes a temporary not placed, or the replaced file it still keeps.
 */
#include "platform/plain/atomic_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/host_files.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// The folder's entries with what each file holds, sorted by name.
std::vector<std::pair<std::string, std::string>> Entries() {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& entry : fs::directory_iterator("."))
    entries.emplace_back(entry.path().filename().string(),
                         entry.is_directory() ? "(folder)" : ReadHostFile(entry.path()));
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(FileBeside, IsMadeNewBesideItsPlaceUnderANameOfItsOwn) {
  ScratchDirectory scratch;
  WriteHostFile("GAME.NEW", "someone else's");
  // The expected form is base name, process number and a run of digits, so process 1234 gives
  // names that start with GAME.NEW.1234. and end in a number.
  const std::string prefix = "GAME.NEW." + std::to_string(getpid()) + ".";
  {
    FileBeside first, second;
    ASSERT_TRUE(first.Create("GAME.NEW"));
    ASSERT_TRUE(second.Create("GAME.NEW"));
    for (const FileBeside* file : {&first, &second}) {
      const std::string& path = file->Path();
      EXPECT_EQ(path.rfind(prefix, 0), 0u) << path;
      EXPECT_NE(path.size(), prefix.size()) << path;
      // An empty tail would pass this search too, which is why the size is compared with the
      // prefix first.
      EXPECT_EQ(path.find_first_not_of("0123456789", prefix.size()), std::string::npos) << path;
      EXPECT_TRUE(fs::is_regular_file(path)) << path;
    }
    EXPECT_NE(first.Path(), second.Path());
  }
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, std::string>>{{"GAME.NEW", "someone else's"}}))
      << "neither put in place: both gone, and the file of the base's own name untouched";
}

TEST(FileBeside, PutInPlaceWritesWholeOrNotAtAll) {
  ScratchDirectory scratch;
  // Made once for all cases: the loop clears away OUT.PCX alone, so FOLDER belongs to every
  // expected listing.
  fs::create_directory("FOLDER");
  const struct {
    const char* what;
    const char* path;
    FileBeside::Placement placement;
    const char* before;  // what path holds first, or nullptr for nothing
    FileBeside::Outcome outcome;
    int error;          // errno after a failure
    const char* after;  // what path holds then
  } cases[] = {
      {"a new name", "OUT.PCX", FileBeside::Placement::Replace, nullptr, FileBeside::Outcome::Placed, 0,
       "new"},
      {"a file replaced", "OUT.PCX", FileBeside::Placement::Replace, "old", FileBeside::Outcome::Placed, 0,
       "new"},
      {"a new name only where there is none", "OUT.PCX", FileBeside::Placement::OnlyWhereNone, nullptr,
       FileBeside::Outcome::Placed, 0, "new"},
      {"a taken name kept", "OUT.PCX", FileBeside::Placement::OnlyWhereNone, "old",
       FileBeside::Outcome::TargetExists, 0, "old"},
      {"a folder is no file", "FOLDER", FileBeside::Placement::Replace, nullptr,
       FileBeside::Outcome::RenameFailed, EISDIR, nullptr},
      {"a missing folder", "gone/OUT.PCX", FileBeside::Placement::Replace, nullptr,
       FileBeside::Outcome::CreateFailed, ENOENT, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one directory. Without this, the case that wants a free name would meet the
    // "new" left by the case before it.
    fs::remove("OUT.PCX");
    if (c.before != nullptr) WriteHostFile(c.path, c.before);
    // The expectation starts from the folder as it is just before the call, so a case without an
    // after text demands no change at all. For "a file replaced" the entry OUT.PCX turns from
    // "old" to "new"; for a new name an entry is added and the list sorted again, as Entries sorts
    // its own.
    auto expected = Entries();
    if (c.after != nullptr) {
      const auto at =
          std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first == c.path; });
      if (at == expected.end())
        expected.emplace_back(c.path, c.after);
      else
        at->second = c.after;
      std::sort(expected.begin(), expected.end());
    }
    // Cleared so that a value left by an earlier call cannot pass for the EISDIR or ENOENT
    // expected here.
    errno = 0;
    EXPECT_EQ(WriteFileBeside(c.path, std::string(c.path) + ".NEW", Bytes("new"), c.placement), c.outcome);
    if (c.error != 0) {
      EXPECT_EQ(errno, c.error);
    }
    EXPECT_EQ(Entries(), expected) << "no file beside left, and nothing else changed";
  }
}

// A placement that keeps what it replaced: the old file stays beside under a name of the
// file's own form until Erase, and Undo gives the target's name back to what had it.
TEST(FileBeside, APlacementKeepingTheReplacedFileCanBeTakenBack) {
  ScratchDirectory scratch;
  const std::string prefix = "OUT.NEW." + std::to_string(getpid()) + ".";
  using Entries_ = std::vector<std::pair<std::string, std::string>>;
  for (const bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "over a file" : "on a free name");
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    if (taken) WriteHostFile("OUT.PCX", "old");
    {
      FileBeside file;
      ASSERT_TRUE(file.Create("OUT.NEW"));
      ASSERT_TRUE(file.Write(reinterpret_cast<const uint8_t*>("new"), 3));
      ASSERT_EQ(file.PutInPlace("OUT.PCX", FileBeside::Placement::KeepReplaced), FileBeside::Outcome::Placed);
      EXPECT_EQ(ReadHostFile("OUT.PCX"), "new");
      if (taken) {
        // An ASSERT, because the next comparison uses this name as the key of the old file's
        // entry. That entry comes first in the sorted list: OUT.NEW. sorts before OUT.PCX.
        ASSERT_EQ(file.Replaced().rfind(prefix, 0), 0u) << file.Replaced();
        EXPECT_EQ(Entries(), (Entries_{{file.Replaced(), "old"}, {"OUT.PCX", "new"}}));
      } else {
        EXPECT_EQ(file.Replaced(), "");
      }
      // Undo moves names only: over a file, the old one is OUT.PCX again and the new one lies
      // beside it, two entries; on a free name the new one alone is left. The scope's end then
      // removes it.
      ASSERT_TRUE(file.Undo());
      EXPECT_EQ(Entries().size(), taken ? 2u : 1u) << "the new file is a temporary again";
      if (taken) {
        EXPECT_EQ(ReadHostFile("OUT.PCX"), "old");
      }
    }
    EXPECT_EQ(Entries(), (taken ? Entries_{{"OUT.PCX", "old"}} : Entries_{})) << "the temporary goes";
    // Placed and not taken back: only the new file stays.
    {
      FileBeside file;
      ASSERT_TRUE(file.Create("OUT.NEW"));
      ASSERT_TRUE(file.Write(reinterpret_cast<const uint8_t*>("new"), 3));
      ASSERT_EQ(file.PutInPlace("OUT.PCX", FileBeside::Placement::KeepReplaced), FileBeside::Outcome::Placed);
    }
    EXPECT_EQ(Entries(), (Entries_{{"OUT.PCX", "new"}}));
  }
}

}  // namespace
