// The best wins file: the rules of its lines and of a win going into it, and the files a win
// meets in the folder.
#include "keeper/best_wins.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "keeper/score_keeper.h"
#include "platform/dos_files.h"
#include "puzzle/play_events.h"
#include "puzzle/puzzle_fixture.h"

namespace {

using namespace puzzle_test;

TEST(BestWins, AWinBeatsTheBestWithLessTimeOrTheSameTimeInFewerMoves) {
  const BestWin best{"CAT", 25, 40, 100};
  EXPECT_TRUE(BeatsBest({"CAT", 25, 90, 99}, best));
  EXPECT_TRUE(BeatsBest({"CAT", 25, 39, 100}, best));
  EXPECT_FALSE(BeatsBest({"CAT", 25, 40, 100}, best));
  EXPECT_FALSE(BeatsBest({"CAT", 25, 10, 101}, best));
}

TEST(BestWins, TheBestWinsFileKeepsItsGoodLinesAndPassesOverTheRest) {
  const std::string text =
      "CAT 25 40 100\r\n"
      "MOON 100 812 1500\n"
      "broken line\r\n"
      "DOG 25 x 3\r\n"
      "\r\n"
      "  SUN   25\t7   8  ";
  const std::vector<BestWin> wins = ParseBestWins(text);
  ASSERT_EQ(wins.size(), 3u);
  EXPECT_EQ(wins[1].picture, "MOON");
  EXPECT_EQ(wins[1].pieces, 100);
  EXPECT_EQ(wins[1].moves, 812);
  EXPECT_EQ(wins[1].seconds, 1500);
  EXPECT_EQ(wins[2].picture, "SUN");
  EXPECT_EQ(FormatBestWins(wins), "CAT 25 40 100\r\nMOON 100 812 1500\r\nSUN 25 7 8\r\n");
}

TEST(BestWins, AWinGoesIntoTheBestWinsTextAndEveryOtherLineStaysAsItIs) {
  const BestWin cat{"CAT", 25, 30, 90};
  const struct {
    const char* name;
    std::string text;
    std::string after;
    bool known, newBest;
  } cases[] = {
      {"no file yet", "", "CAT 25 30 90\r\n", false, false},
      {"a comment and a note around the record", "# my best times\r\nCAT 25 40 100\r\nnotes here\n",
       "# my best times\r\nCAT 25 30 90\r\nnotes here\n", true, true},
      {"a record not beaten", "CAT 25 20 80\r\nDOG 25 1 1\r\n", "CAT 25 20 80\r\nDOG 25 1 1\r\n", true,
       false},
      {"a line feed alone stays one", "CAT 25 40 100\nDOG 25 1 1", "CAT 25 30 90\nDOG 25 1 1", true, true},
      {"a last line without its end", "DOG 25 1 1", "DOG 25 1 1\r\nCAT 25 30 90\r\n", false, false},
      {"pieces past the range of a number", "CAT 2147483648 1 1\r\n",
       "CAT 2147483648 1 1\r\nCAT 25 30 90\r\n", false, false},
      {"pieces of 12 digits", "CAT 999999999999 1 1\r\n", "CAT 999999999999 1 1\r\nCAT 25 30 90\r\n", false,
       false},
      {"moves past the range of a number", "CAT 25 2147483648 1\r\n",
       "CAT 25 2147483648 1\r\nCAT 25 30 90\r\n", false, false},
      {"seconds past the range of a number", "CAT 25 1 99999999999999999999\r\n",
       "CAT 25 1 99999999999999999999\r\nCAT 25 30 90\r\n", false, false},
      {"the other board kind", "CAT 100 1 1\r\n", "CAT 100 1 1\r\nCAT 25 30 90\r\n", false, false},
  };
  for (const auto& c : cases) {
    const BestWinsUpdate update = UpdateBestWins(c.text, cat);
    EXPECT_EQ(update.text, c.after) << c.name;
    EXPECT_EQ(update.known, c.known) << c.name;
    EXPECT_EQ(update.newBest, c.newBest) << c.name;
  }
  EXPECT_FALSE(ParseBestWinLine("X 2147483648 1 1").has_value());
  EXPECT_EQ(ParseBestWinLine("X 2147483647 2147483647 9223372036854775807")->seconds, INT64_MAX);
}

// A win against what a player or another game left in the folder: the game goes on, what it
// cannot read or is not its own is left exactly as it is.
class BestWinsFileTest : public PuzzleTest {
 protected:
  void TearDown() override {
    ResetScoreKeeper();
    PuzzleTest::TearDown();
  }
  // A win of the 25-piece board in these moves, told to the keeper as the game tells it.
  void Win(const char* picture, int32_t moves) {
    ResetScoreKeeper();
    AttachScoreKeeper();
    PlayListener().PictureLoaded(picture);
    PlayListener().Built();
    Score.moves = moves;
    PlayListener().Solved(Kind25());
  }
};

TEST_F(BestWinsFileTest, WhatCannotBeReadOrIsTooLongIsLeftAloneAndTheWinGoesOn) {
  const fs::path outside = fs::absolute("../outside-" + std::to_string(getpid()));
  const std::string huge = "# " + std::string(BestWinsMostBytes, 'x') + "\r\n";
  // Another holder of the lock file's name, as a game of an earlier version would be.
  struct HeldLock {
    int fd = -1;
    explicit HeldLock(const char* name) : fd(open(name, O_RDWR | O_CREAT, 0644)) {
      EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { close(fd); }
  };
  std::optional<HeldLock> held;
  const struct {
    const char* name;
    std::function<void()> make;
    bool recorded;  // the win lands in a BESTWINS.TXT of the game's own
  } cases[] = {
      {"longer than the game ever makes it", [&] { WriteHostFile(BestWinsFile, huge); }, false},
      {"a FIFO", [] { ASSERT_EQ(mkfifo(BestWinsFile, 0644), 0); }, false},
      {"a folder", [] { fs::create_directory(BestWinsFile); }, false},
      {"a symlink to a device", [] { fs::create_symlink("/dev/zero", BestWinsFile); }, false},
      {"the lock a symlink out of the folder", [&] { fs::create_symlink(outside, BestWinsLockFile); }, true},
      {"the lock a folder", [] { fs::create_directory(BestWinsLockFile); }, true},
      {"the lock held by another", [&] { held.emplace(BestWinsLockFile); }, true},
      {"BESTWINS.NEW a symlink out of the folder", [&] { fs::create_symlink(outside, BestWinsNewFile); },
       true},
      {"a record with 10 digits of pieces", [] { WriteHostFile(BestWinsFile, "CAT 2147483648 1 1\r\n"); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    held.reset();
    for (const char* name : {BestWinsFile, BestWinsNewFile, BestWinsLockFile}) fs::remove_all(name);
    WriteHostFile(outside, "the player's");
    c.make();
    const fs::file_type kind = fs::symlink_status(BestWinsFile).type();
    const fs::file_type lockKind = fs::symlink_status(BestWinsLockFile).type();
    const std::string before = kind == fs::file_type::regular ? ReadHostFile(BestWinsFile) : "";
    Win("CAT", 12);
    EXPECT_TRUE(Score.solved);
    EXPECT_EQ(ReadHostFile(outside), "the player's");
    EXPECT_EQ(fs::symlink_status(BestWinsLockFile).type(), lockKind) << "the lock's name is left as it was";
    if (c.recorded) {
      EXPECT_EQ(ReadHostFile(BestWinsFile), before + "CAT 25 12 0\r\n");
    } else {
      EXPECT_EQ(fs::symlink_status(BestWinsFile).type(), kind);
      if (kind == fs::file_type::regular) {
        EXPECT_TRUE(ReadHostFile(BestWinsFile) == before);
      }
    }
  }
  held.reset();
  for (const char* name : {BestWinsFile, BestWinsNewFile, BestWinsLockFile}) fs::remove_all(name);
  fs::remove(outside);
}

// Wins in a folder of their own leave nothing but the best wins beside the game's files.
TEST_F(BestWinsFileTest, AWinLeavesOnlyTheBestWinsFile) {
  Win("CAT", 12);
  Win("DOG", 5);
  EXPECT_EQ(HostNames(), std::vector<std::string>{BestWinsFile});
  EXPECT_EQ(ReadHostFile(BestWinsFile), "CAT 25 12 0\r\nDOG 25 5 0\r\n");
}

// At start-up: the temporaries of wins of games that are gone and an empty lock file of an
// earlier version go; a lock file with anything in it and the player's own files stay.
TEST_F(BestWinsFileTest, TheStartTidiesWhatEarlierGamesLeft) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // host name, content
    std::vector<std::string> after;
  } cases[] = {
      {"an empty lock and two temporaries",
       {{"BESTWINS.LCK", ""}, {"BESTWINS.NEW.4242.1", "CAT 25"}, {"BESTWINS.NEW.7.12", ""}},
       {}},
      {"a lock with bytes", {{"BESTWINS.LCK", "mine"}}, {"BESTWINS.LCK"}},
      {"names that are no temporary",
       {{"BESTWINS.NEW", "x"},
        {"BESTWINS.NEW.12", "x"},
        {"BESTWINS.NEW.1.2.3", "x"},
        {"BESTWINS.NEW.a.1", "x"}},
       {"BESTWINS.NEW", "BESTWINS.NEW.1.2.3", "BESTWINS.NEW.12", "BESTWINS.NEW.a.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : HostNames()) fs::remove_all(name);
    for (const auto& [name, content] : c.files) WriteHostFile(name, content);
    WriteHostFile(BestWinsFile, "CAT 25 12 0\r\n");
    TidyBestWins();
    std::vector<std::string> after = c.after;
    after.push_back(BestWinsFile);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(HostNames(), after);
    EXPECT_EQ(ReadHostFile(BestWinsFile), "CAT 25 12 0\r\n");
  }
}

}  // namespace
