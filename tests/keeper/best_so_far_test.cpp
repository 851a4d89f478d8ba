// The best so far: the record found for a picture and board kind, and what keeping a win did
// with it, first or better or neither.
#include <optional>

#include "keeper/best_wins.h"
#include "puzzle/puzzle_fixture.h"

namespace {

using namespace puzzle_test;

class BestSoFarTest : public PuzzleTest {};

TEST_F(BestSoFarTest, TheBestOfThePictureAndBoardKindIsFound) {
  EXPECT_FALSE(FindBestWin("CAT", 25)) << "no file, no best";
  // The best CAT 25 record is put last, so stopping at the first match would fail: 90 seconds
  // beats 100, then 20 moves beats 30. The broken line must not end the search.
  WriteHostFile(
      BestWinsFile,
      "CAT 25 40 100\r\nCAT 100 900 2000\r\nbroken line\r\nCAT 25 30 90\r\nDOG 25 5 5\r\nCAT 25 20 90\r\n");
  const struct {
    const char* name;
    const char* picture;
    int pieces;
    std::optional<std::pair<int32_t, int64_t>> best;  // moves, seconds
  } cases[] = {
      {"the best of three records: least time, then fewest moves", "CAT", 25, std::pair{20, 90}},
      {"the other board kind", "CAT", 100, std::pair{900, 2000}},
      {"a picture with a record of the other kind only", "DOG", 100, std::nullopt},
      {"a picture without any", "COW", 25, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<BestWin> found = FindBestWin(c.picture, c.pieces);
    // Stops on a mismatch, so that inside the branch below the expected pair is known to hold a
    // value.
    ASSERT_EQ(found.has_value(), c.best.has_value()) << c.name;
    if (found) {
      EXPECT_EQ(found->moves, c.best->first) << c.name;
      EXPECT_EQ(found->seconds, c.best->second) << c.name;
    }
  }
}

TEST_F(BestSoFarTest, KeepingAWinSaysWhetherItWasTheFirstOrBeatTheBest) {
  // The rows share one file and build on each other, so their order matters: 49 moves in 120
  // seconds is Beaten only because the first row left 50 in 120. An equal win is NotKept.
  const struct {
    const char* name;
    BestWin win;
    KeptWin kept;
  } cases[] = {
      {"the first of its picture", {"CAT", 25, 50, 120}, KeptWin::First},
      {"slower", {"CAT", 25, 10, 121}, KeptWin::NotKept},
      {"as fast in fewer moves", {"CAT", 25, 49, 120}, KeptWin::Beaten},
      {"the first of the other board kind", {"CAT", 100, 500, 600}, KeptWin::First},
      {"the first of another picture", {"DOG", 25, 60, 130}, KeptWin::First},
      {"the same again", {"DOG", 25, 60, 130}, KeptWin::NotKept},
  };
  for (const auto& c : cases) EXPECT_EQ(KeepWinRecord(c.win), c.kept) << c.name;
  // Six wins leave three lines: the better CAT 25 win took the place of the old one at the top,
  // the first wins were added at the end, and those not kept left no trace.
  EXPECT_EQ(ReadHostFile(BestWinsFile), "CAT 25 49 120\r\nCAT 100 500 600\r\nDOG 25 60 130\r\n");
}

}  // namespace
