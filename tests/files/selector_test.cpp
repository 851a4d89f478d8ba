/*
 * Plays mouse and key replays against the file selector in a scratch directory and judges it by
 * its result, its scroll position and the pixels of the shots. Each test joins small click and key
 * pieces into a replay, RunSelector plays it from start-up, and ListShown or CellText turns a shot
 * into text to compare with ListOf. Areas and pixels are given relative to the dialog's origin,
 * text as console cells. The dialog returns only through ENTER or CANCEL, so a replay with neither
 * leaves it open for inspection.
 */
#include "files/selector.h"

#include "files/file_list.h"
#include "files/selector_support.h"
#include "platform/glyphs.h"
#include "platform/hosting/display.h"
#include "platform/testing/file_faults.h"
#include "support/scratch_directory.h"

namespace {

// Dialog-relative points inside each area.
constexpr int NameBoxX = 40, NameBoxY = 34;
// The four points are the centres of the buttons, each 80 across and 30 down: ENTER spans 105 to
// 185 and 26 to 56.
constexpr int EnterX = 145, EnterY = 41;
constexpr int UpX = 145, UpY = 90;
constexpr int DownX = 145, DownY = 130;
constexpr int CancelX = 145, CancelY = 180;
// A point in the middle of list row k.
constexpr int ListX = 40;
// k counts from 0. Row k covers 56 + 14k to 69 + 14k, so row 0 is pressed at 62 and row 9 at 188.
constexpr int RowY(int k) { return 62 + 14 * k; }
// Text cells: the name box at (33, 8), list row k at (33, 10 + k).
constexpr int TextColumn = 33, NameRow = 8, FirstListRow = 10;

// A click on the ENTER button. The Enter key is the "\r" given to Keys, and it ends only the
// typing.
const std::string Enter = PressAt(EnterX, EnterY);

// Gives eight characters and a bar for each of the ten rows, the same form as ListOf, so that a
// missing, shifted or unreadable row makes the strings differ.
std::string ListShown(const Page& page) {
  std::string rows;
  for (int k = 0; k < 10; ++k) rows += CellText(page, TextColumn, FirstListRow + k, 8) + "|";
  return rows;
}
// The ten list rows as DrawFileList writes them for the entries first to first + 9.
std::string ListOf(const std::vector<std::string>& names, int first) {
  std::string rows;
  for (int k = 0; k < 10; ++k) {
    // first counts from 1 like TopIndex, names from 0: with first 4, row 6 shows names[9], the
    // tenth name. Rows past the end come out as eight spaces.
    const size_t index = static_cast<size_t>(first + k - 1);
    std::string row = index < names.size() ? names[index] : "";
    // A name may have at most 8 characters, or the unsigned subtraction would wrap.
    rows += row + std::string(8 - row.size(), ' ') + "|";
  }
  return rows;
}
// The list shows names without their extension, so the expected entries are built with an empty
// one.
std::vector<std::string> NameParts(int count) {
  std::vector<std::string> names = NumberedNames(count, "");
  return names;
}
uint8_t Pixel(const Page& page, int dx, int dy) { return page[(DialogY + dy) * ScreenWidth + DialogX + dx]; }

// ---- Results ---------------------------------------------------------------------------

struct ResultCase {
  const char* name;
  std::string replay;
  std::string result;
};

TEST(SelectFile, ResultByTheWayTheDialogIsLeft) {
  ScratchDirectory dir;
  // The list is sorted, so rows 0 to 2 are A, B and C despite the order of creation. NOTES.TXT
  // fails the mask, which keeps the count at 3.
  MakeFiles({"C.PCX", "A.PCX", "B.PCX", "NOTES.TXT"});
  const std::string NameBox = PressAt(NameBoxX, NameBoxY);
  // The last choice made, by list or by typing, is what ENTER returns, and ENTER with no choice
  // gives the same "CANCEL" as the button. Escape while typing still counts as a choice, of an
  // empty name, so it gives "" instead. CANCEL discards whatever was chosen.
  const ResultCase cases[] = {
      {"CANCEL after a list click", PressAt(ListX, RowY(0)) + PressAt(CancelX, CancelY), "CANCEL"},
      {"ENTER at once", Enter, "CANCEL"},
      {"ENTER after a list click", PressAt(ListX, RowY(1)) + Enter, "B"},
      {"the later list click wins", PressAt(ListX, RowY(1)) + PressAt(ListX, RowY(2)) + Enter, "C"},
      {"a row below the last name", PressAt(ListX, RowY(3)) + Enter, BlankEntry},
      {"the last row", PressAt(ListX, RowY(9)) + Enter, BlankEntry},
      {"typed text ended with Enter", NameBox + Keys("mypic\r") + Enter, "MYPIC"},
      {"typed text ended with Escape", NameBox + Keys("mypic\x1b") + Enter, ""},
      {"Escape at once", NameBox + Keys("\x1b") + Enter, ""},
      {"list click, then typing", PressAt(ListX, RowY(0)) + NameBox + Keys("xy\r") + Enter, "XY"},
      {"typing, then a list click", NameBox + Keys("xy\r") + PressAt(ListX, RowY(2)) + Enter, "C"},
      {"CANCEL after typing", NameBox + Keys("xy\r") + PressAt(CancelX, CancelY), "CANCEL"},
      {"right presses are ignored",
       RightPressAt(ListX, RowY(0)) + RightPressAt(CancelX, CancelY) + RightPressAt(EnterX, EnterY) +
           PressAt(ListX, RowY(1)) + Enter,
       "B"},
  };
  for (const ResultCase& c : cases) {
    const SelectorRun run = RunSelector("*.PCX", c.replay);
    EXPECT_TRUE(run.returned) << c.name;
    EXPECT_EQ(run.result, c.result) << c.name;
    EXPECT_EQ(run.fileCount, 3) << c.name;
  }
}

TEST(SelectFile, TheClickThatOpenedTheDialogIsDropped) {
  ScratchDirectory dir;
  MakeFiles({"A.PCX", "B.PCX"});
  // The opening click's press is still counted, and the pointer rests over CANCEL.
  const std::string overCancel = "wait 100\nclick " + std::to_string(DialogX + CancelX) + " " +
                                 std::to_string(DialogY + CancelY) + "\nwait 100\n";
  // Were the opening press taken, the dialog would close with "CANCEL" before row 1 is clicked.
  const SelectorRun run = RunSelector("*.PCX", PressAt(ListX, RowY(1)) + Enter, overCancel);
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.result, "B");
}

TEST(SelectFile, PressesOutsideEveryAreaLeaveItOpen) {
  ScratchDirectory dir;
  MakeFiles({"A.PCX"});
  // Several points lie exactly on an outline: (105, 41), (185, 41), (145, 26) and (145, 56) on the
  // sides of ENTER, (40, 25), (40, 43) and (7, 34) on the name box. A new press counts only inside
  // the outline. The others fall in the gaps, on the title strip or outside the dialog.
  struct Point {
    int dx, dy;
  } points[] = {{95, 41},   {105, 41}, {185, 41}, {145, 26}, {145, 56}, {105, 180}, {145, 195},
                {145, 165}, {30, 5},   {150, 15}, {210, 50}, {40, 25},  {40, 43},   {7, 34}};
  std::string replay;
  for (const Point& p : points) replay += PressAt(p.dx, p.dy);
  const SelectorRun open = RunSelector("*.PCX", replay + "shot open.png\n");
  EXPECT_FALSE(open.returned);
  // A hit on the name box would leave shade characters here, and a hit on the first list row would
  // leave an A.
  EXPECT_EQ(CellText(open.ShotNamed("open.png"), TextColumn, NameRow, 8), "        ")
      << "neither the list nor the name box was hit";
}

TEST(SelectFile, PressesAreTakenWhereThePointerIsWhenTheDialogLooks) {
  ScratchDirectory dir;
  MakeFiles({"A.PCX", "B.PCX"});
  // Pressed over row 0 and held while moving to row 1 in the same instant.
  const std::string replay =
      "move " + std::to_string(DialogX + ListX) + " " + std::to_string(DialogY + RowY(0)) + "\ndown\nmove " +
      std::to_string(DialogX + ListX) + " " + std::to_string(DialogY + RowY(1)) + "\nwait 80\nup\nwait 80\n";
  // No wait separates the press from the second move, so the dialog first sees the button down
  // with the pointer already on row 1. Going by the place of the press would give A.
  const SelectorRun run = RunSelector("*.PCX", replay + Enter);
  EXPECT_EQ(run.result, "B");
}

// ---- The list --------------------------------------------------------------------------

TEST(SelectFile, ListRowsAreTheTextRowsInsideTheListBox) {
  ScratchDirectory dir;
  MakeFiles(NumberedNames(15, ".PCX"));
  // Console row 10 starts at y 126, which is +56 in the dialog, and rows are 14 high: +69 is the
  // last line of N01 and +70 the first of N02. The line at +55 is inside the box but above the
  // text, so it selects nothing. Across, +8 to +87 count, between the outlines at +7 and +88.
  struct Case {
    int dx, dy;
    std::string result;
  } cases[] = {
      {ListX, 54, "CANCEL"},   {ListX, 55, "CANCEL"},  {ListX, 56, "N01"},  {ListX, 69, "N01"},
      {ListX, 70, "N02"},      {ListX, 181, "N09"},    {ListX, 182, "N10"}, {ListX, 195, "N10"},
      {ListX, 196, "CANCEL"},  {7, RowY(0), "CANCEL"}, {8, RowY(0), "N01"}, {87, RowY(4), "N05"},
      {88, RowY(4), "CANCEL"},
  };
  for (const Case& c : cases) {
    // "CANCEL" here means that the press chose nothing, since ENTER without a choice gives that
    // result.
    const SelectorRun run = RunSelector("*.PCX", PressAt(c.dx, c.dy) + Enter);
    EXPECT_EQ(run.result, c.result) << "at +" << c.dx << ",+" << c.dy;
  }
}

TEST(SelectFile, AListClickShowsTheEntryInTheNameBox) {
  ScratchDirectory dir;
  MakeFiles({"SUNSET.PCX", "LAKE.PCX"});
  const SelectorRun run =
      RunSelector("*.PCX", "shot opened.png\n" + PressAt(ListX, RowY(1)) + "shot name.png\n" +
                               PressAt(ListX, RowY(5)) + "shot blank.png\n");
  EXPECT_EQ(CellText(run.ShotNamed("opened.png"), TextColumn, NameRow, 8), "        ");
  EXPECT_EQ(ListShown(run.ShotNamed("opened.png")), ListOf({"LAKE", "SUNSET"}, 1));
  EXPECT_EQ(CellText(run.ShotNamed("name.png"), TextColumn, NameRow, 8), "SUNSET  ");
  // Row 5 lies past the two names. Clicking it replaces SUNSET by the blank entry instead of
  // leaving the earlier name in the box.
  EXPECT_EQ(CellText(run.ShotNamed("blank.png"), TextColumn, NameRow, 8), "        ");
  EXPECT_FALSE(run.returned);
}

TEST(SelectFile, NoMatchGivesAnEmptyListWhoseRowsSelectTheBlankEntry) {
  ScratchDirectory dir;
  MakeFiles({"A.PCX"});
  const SelectorRun run = RunSelector("*.XYZ", "shot empty.png\n" + PressAt(ListX, RowY(0)) + Enter);
  EXPECT_EQ(run.fileCount, 0);
  EXPECT_EQ(ListShown(run.ShotNamed("empty.png")), ListOf({}, 1));
  // The rows can be clicked even with no names, and that counts as a choice, so the result is not
  // "CANCEL".
  EXPECT_EQ(run.result, BlankEntry);
}

TEST(SelectFile, TheOptionFilesOfferThePieceCounts) {
  ScratchDirectory dir;
  CreateEmptyFile("25PIECE.TIL");
  CreateEmptyFile("100PIECE.TIL");
  const SelectorRun run = RunSelector("*.TIL", "shot til.png\n" + PressAt(ListX, RowY(1)) + Enter);
  // The order is that of text, not of numbers: '1' sorts before '2', so 100PIECE comes first and
  // row 1 is 25PIECE.
  EXPECT_EQ(ListShown(run.ShotNamed("til.png")), ListOf({"100PIECE", "25PIECE"}, 1));
  EXPECT_EQ(run.result, "25PIECE");
}

TEST(SelectFile, AFolderThatCannotBeReadSaysSoAndATypedNameStillWorks) {
  ScratchDirectory dir;
  MakeFiles({"A.PCX", "B.PCX"});
  // The fault lasts until the end of the test, so the listing fails although both files exist.
  const ScopedFileFault unreadable({FileFaultKind::ListDirectory, "", 0});
  const SelectorRun run = RunSelector("*.PCX", "shot popup.png\nwait 2500\nshot list.png\n" +
                                                   PressAt(NameBoxX, NameBoxY) + Keys("b\r") + Enter);
  const Page& popup = run.ShotNamed("popup.png");
  EXPECT_EQ(CellText(popup, 30, 12, 6), "ERROR:");
  EXPECT_EQ(CellText(popup, 30, 13, 19), "Cannot read folder.");
  EXPECT_EQ(run.fileCount, 0);
  EXPECT_EQ(ListShown(run.ShotNamed("list.png")), ListOf({}, 1)) << "the popup is gone, the list empty";
  EXPECT_TRUE(run.returned);
  // The list is empty, so the typed name is returned without having to match an entry.
  EXPECT_EQ(run.result, "B");
}

TEST(SelectFile, FiveHundredPicturesListTheFirstNinetyEight) {
  ScratchDirectory dir;
  // P001.PCX to P500.PCX, listed in that order; the table holds the first 98.
  std::vector<std::string> names, kept;
  for (int i = 1; i <= 500; ++i) {
    const std::string digits = std::to_string(i);
    // Three digits make the text order equal to the number order: 7 gives P007.PCX and 500 gives
    // P500.PCX.
    names.push_back("P" + std::string(3 - digits.size(), '0') + digits + ".PCX");
    // The first four characters drop the extension, P001.PCX to P001, as the list shows it.
    if (i <= 98) kept.push_back(names.back().substr(0, 4));
  }
  MakeFiles(names);
  // Hold UP until the last page, then pick its last row: entry 98.
  const std::string holdUp = "move " + std::to_string(DialogX + UpX) + " " + std::to_string(DialogY + UpY) +
                             "\ndown\nwait 400\nup\nwait 80\n";
  // The last page starts at 98 - 9 = 89, so its row 9 is entry 98. The 400 ms hold has to cover
  // the 88 steps from 1 to 89.
  const SelectorRun run =
      RunSelector("*.PCX", "shot first.png\n" + holdUp + "shot last.png\n" + PressAt(ListX, RowY(9)) + Enter);
  EXPECT_EQ(run.fileCount, 98);
  EXPECT_EQ(ListShown(run.ShotNamed("first.png")), ListOf(kept, 1));
  EXPECT_EQ(ListShown(run.ShotNamed("last.png")), ListOf(kept, 89));
  EXPECT_EQ(run.result, kept.back());
  // Index 99 comes right after the last kept name and holds the blank entry, not P099.
  EXPECT_EQ(FileList[99], BlankEntry);
}

// ---- Scrolling -------------------------------------------------------------------------

TEST(SelectFile, EachPressOnUpOrDownScrollsOnceAndStaysWithinTheList) {
  ScratchDirectory dir;
  MakeFiles(NumberedNames(15, ".PCX"));
  std::string replay;
  std::vector<std::pair<std::string, int>> expected;  // shot, TopIndex
  int top = 1;
  // Adds the presses to the replay and works out beside them the index expected after each one. UP
  // raises TopIndex, towards the later names, and DOWN lowers it.
  const auto tap = [&](bool up, int times) {
    for (int i = 0; i < times; ++i) {
      replay += up ? TapAt(UpX, UpY) : TapAt(DownX, DownY);
      // Up to FileCount - 9 = 6 going up, down to 1 going down.
      top = up ? std::min(top + 1, 6) : std::max(top - 1, 1);
      // The number of shots so far names the next one, so the names run from s0.png without a gap
      // across the three calls.
      const std::string shot = "s" + std::to_string(expected.size()) + ".png";
      replay += "shot " + shot + "\n";
      expected.emplace_back(shot, top);
    }
  };
  // The three calls expect 2, 3, 4, then 5, 6, 6, 6, 6, then 5, 4, 3, 2, 1, 1, 1, so each end of
  // the list is pressed against more than once.
  tap(true, 3);
  tap(true, 5);
  tap(false, 7);
  const SelectorRun run = RunSelector("*.PCX", replay);
  for (const auto& [shot, index] : expected)
    EXPECT_EQ(ListShown(run.ShotNamed(shot)), ListOf(NameParts(15), index)) << shot;
  EXPECT_EQ(run.topIndex, 1);
}

TEST(SelectFile, TheSeventhRowWithTopIndexFourSelectsEntryTen) {
  ScratchDirectory dir;
  MakeFiles(NumberedNames(15, ".PCX"));
  const std::string up = TapAt(UpX, UpY);
  // Three taps take TopIndex from 1 to 4. The seventh row is k = 6, and 4 + 6 gives entry 10.
  const SelectorRun run =
      RunSelector("*.PCX", up + up + up + PressAt(ListX, RowY(6)) + "shot name.png\n" + Enter);
  EXPECT_EQ(run.topIndex, 4);
  EXPECT_EQ(CellText(run.ShotNamed("name.png"), TextColumn, NameRow, 8), "N10     ");
  EXPECT_EQ(run.result, "N10");
}

TEST(SelectFile, HoldingUpRunsToTheLastPageAndDownBackToTheFirst) {
  ScratchDirectory dir;
  MakeFiles(NumberedNames(15, ".PCX"));
  // Screen positions: 385 is 240 + 145, the middle of both buttons, 160 is 70 + 90 on UP and 200
  // is 70 + 130 on DOWN.
  const std::string holdUp = "move 385 160\ndown\nwait 300\nshot held.png\nup\nwait 80\nshot up.png\n";
  const std::string holdDown = "move 385 200\ndown\nwait 300\nup\nwait 80\nshot down.png\n";
  const SelectorRun run = RunSelector("*.PCX", holdUp + holdDown);
  EXPECT_EQ(ListShown(run.ShotNamed("up.png")), ListOf(NameParts(15), 6));
  EXPECT_EQ(ListShown(run.ShotNamed("down.png")), ListOf(NameParts(15), 1));
  // Three pixels below UP's top outline at 75 and above its caption, which starts at 84, so this
  // pixel shows the fill: 0 while pressed, 15 otherwise. In other tests +118 does the same for
  // DOWN, whose top is at 115.
  EXPECT_EQ(Pixel(run.ShotNamed("held.png"), UpX, 78), 0) << "UP pressed while held";
  EXPECT_EQ(Pixel(run.ShotNamed("up.png"), UpX, 78), 15) << "UP normal again";
  EXPECT_EQ(run.topIndex, 1);
}

TEST(SelectFile, AClickWhoseReleaseCameWithItsPressScrollsOnce) {
  ScratchDirectory dir;
  MakeFiles(NumberedNames(15, ".PCX"));
  // Press and release reach the driver in one query, which may be the release read that the
  // wait drops; one of the two offsets lands on it.
  for (const char* offset : {"wait 0\n", "wait 1\n"}) {
    const SelectorRun run =
        RunSelector("*.PCX", std::string(offset) + "click 385 160\nwait 80\nshot up.png\n" +
                                 "click 385 200\nwait 80\nshot down.png\n");
    // The button is already up when the press is handled, so exactly one step is due: 1 to 2 here,
    // and back to 1 with DOWN. The fill must return to 15 as well, or the button would look stuck.
    EXPECT_EQ(ListShown(run.ShotNamed("up.png")), ListOf(NameParts(15), 2)) << offset;
    EXPECT_EQ(Pixel(run.ShotNamed("up.png"), UpX, 78), 15) << offset;
    EXPECT_EQ(ListShown(run.ShotNamed("down.png")), ListOf(NameParts(15), 1)) << offset;
    EXPECT_EQ(Pixel(run.ShotNamed("down.png"), DownX, 118), 15) << offset;
  }
}

TEST(SelectFile, WithThreeNamesUpRepaintsButKeepsTopIndexOne) {
  ScratchDirectory dir;
  MakeFiles({"A.PCX", "B.PCX", "C.PCX"});
  const SelectorRun run =
      RunSelector("*.PCX", TapAt(UpX, UpY) + "shot up.png\n" + TapAt(DownX, DownY) + "shot down.png\n");
  // FileCount - 9 is -6 here. The index must stay at 1 and not follow that limit below the first
  // entry.
  EXPECT_EQ(run.topIndex, 1);
  EXPECT_EQ(ListShown(run.ShotNamed("up.png")), ListOf({"A", "B", "C"}, 1));
  EXPECT_EQ(ListShown(run.ShotNamed("down.png")), ListOf({"A", "B", "C"}, 1));
}

// A hold on UP that moves the pointer to (dx, dy) with the button still down.
std::string HoldUpThenMove(int dx, int dy) {
  // The 8 ms on UP allow a few steps before the pointer moves. The shot 300 ms later still has the
  // button down, and the release follows it.
  return "move " + std::to_string(DialogX + UpX) + " " + std::to_string(DialogY + UpY) +
         "\ndown\nwait 8\nmove " + std::to_string(DialogX + dx) + " " + std::to_string(DialogY + dy) +
         "\nwait 300\nshot held.png\nup\nwait 80\n";
}

TEST(SelectFile, HoldingUpStopsWhenReleasedOrWhenThePointerLeavesTheButton) {
  ScratchDirectory dir;
  MakeFiles(NumberedNames(40, ".PCX"));  // the last page starts at 31
  const std::string release = "move 385 160\ndown\nwait 20\nup\nwait 80\nshot released.png\n";
  const SelectorRun released = RunSelector("*.PCX", release + Enter);
  EXPECT_TRUE(released.returned);
  // How many steps fit into the hold depends on timing, so only the limits are checked: it moved,
  // but it did not reach the last page.
  EXPECT_GT(released.topIndex, 1);
  EXPECT_LT(released.topIndex, 31) << "stops at the release";
  EXPECT_EQ(ListShown(released.ShotNamed("released.png")), ListOf(NameParts(40), released.topIndex));
  EXPECT_EQ(Pixel(released.ShotNamed("released.png"), UpX, 78), 15);

  // The held bounds include the outline, (105, 75)-(185, 105).
  struct Case {
    const char* name;
    int dx, dy;
    bool keepsScrolling;
  } cases[] = {
      {"above the outline", UpX, 74, false},     {"on the top outline", UpX, 75, true},
      {"on the bottom outline", UpX, 105, true}, {"below the outline", UpX, 106, false},
      {"on the left outline", 105, UpY, true},   {"left of it", 104, UpY, false},
      {"on the right outline", 185, UpY, true},  {"right of it", 186, UpY, false},
  };
  for (const Case& c : cases) {
    // A running hold reaches one pixel further than a new press, which ENTER and CANCEL ignore on
    // their outlines. Each pair of cases differs by one pixel across a side, as 75 and 74 do at
    // the top.
    const SelectorRun run = RunSelector("*.PCX", HoldUpThenMove(c.dx, c.dy) + Enter);
    EXPECT_TRUE(run.returned) << c.name;
    if (c.keepsScrolling) {
      EXPECT_EQ(run.topIndex, 31) << c.name;
      EXPECT_EQ(Pixel(run.ShotNamed("held.png"), UpX, 78), 0) << c.name << ": still pressed";
    } else {
      // Leaving the button ends the scrolling and repaints it as normal although the mouse button
      // is still down. The list must match the final index, so the last step was drawn too.
      EXPECT_GT(run.topIndex, 1) << c.name;
      EXPECT_LT(run.topIndex, 31) << c.name;
      EXPECT_EQ(Pixel(run.ShotNamed("held.png"), UpX, 78), 15) << c.name << ": normal while still held";
      EXPECT_EQ(ListShown(run.ShotNamed("held.png")), ListOf(NameParts(40), run.topIndex)) << c.name;
    }
  }
}

TEST(SelectFile, AfterAHoldTheLaterAreasActWhereThePointerWent) {
  ScratchDirectory dir;
  MakeFiles(NumberedNames(40, ".PCX"));
  // Held from UP onto CANCEL: the same press then cancels.
  const SelectorRun cancelled = RunSelector("*.PCX", HoldUpThenMove(CancelX, CancelY));
  EXPECT_TRUE(cancelled.returned);
  EXPECT_EQ(cancelled.result, "CANCEL");
  // Held from UP onto DOWN: DOWN takes over and scrolls back to the first page.
  const SelectorRun down = RunSelector("*.PCX", HoldUpThenMove(DownX, DownY) + "shot after.png\n");
  EXPECT_FALSE(down.returned);
  // The time on UP took the index above 1, and the 300 ms on DOWN bring it back. The dialog is
  // still open, so RunSelector read this value from the global.
  EXPECT_EQ(down.topIndex, 1);
  EXPECT_EQ(Pixel(down.ShotNamed("held.png"), DownX, 118), 0) << "DOWN pressed";
  EXPECT_EQ(Pixel(down.ShotNamed("after.png"), DownX, 118), 15);
}

// ---- Look and restore ------------------------------------------------------------------

// Whether the 8 x 8 font text of the size stands at the dialog-relative point, its set
// pixels in ink and the others in paper.
void ExpectOutText(const Page& page, int dx, int dy, const std::string& text, int size, uint8_t ink,
                   uint8_t paper) {
  for (size_t i = 0; i < text.size(); ++i)
    for (int r = 0; r < 8 * size; ++r)
      for (int c = 0; c < 8 * size; ++c) {
        // Whole-number division maps a magnified pixel to its font pixel: at size 2, c = 5 and r =
        // 5 read column 2 of row 2, with the mask 0x80 >> 2 = 0x20.
        const bool set = Glyphs8x8[static_cast<uint8_t>(text[i])][r / size] & (0x80 >> (c / size));
        // Stops this helper at the first wrong pixel, while the test that called it goes on.
        ASSERT_EQ(Pixel(page, dx + static_cast<int>(i) * 8 * size + c, dy + r), set ? ink : paper)
            << text << " character " << i << " at " << c << "," << r;
      }
}

// Whether the outline of the dialog-relative rectangle is all in the colour.
void ExpectOutline(const Page& page, int x1, int y1, int x2, int y2, uint8_t colour) {
  for (int dx = x1; dx <= x2; ++dx) {
    EXPECT_EQ(Pixel(page, dx, y1), colour) << dx << "," << y1;
    EXPECT_EQ(Pixel(page, dx, y2), colour) << dx << "," << y2;
  }
  for (int dy = y1; dy <= y2; ++dy) {
    EXPECT_EQ(Pixel(page, x1, dy), colour) << x1 << "," << dy;
    EXPECT_EQ(Pixel(page, x2, dy), colour) << x2 << "," << dy;
  }
}

TEST(SelectFile, TheDialogAsItStandsOpen) {
  ScratchDirectory dir;
  MakeFiles({"LAKE.PCX", "SUNSET.PCX"});
  const SelectorRun run =
      RunSelector("*.PCX", std::string("shot open.png\n") + "move 385 160\ndown\nwait 50\nshot up.png\nup\n");
  const Page& shot = run.ShotNamed("open.png");
  const Page& before = run.before;
  // Shadow: a 5-pixel strip of colour 0 along the right and bottom; the rest as before.
  for (int dy = 12; dy <= 208; ++dy)
    for (int dx = 201; dx <= 205; ++dx) ASSERT_EQ(Pixel(shot, dx, dy), 0) << dx << "," << dy;
  for (int dx = 5; dx <= 205; ++dx)
    for (int dy = 204; dy <= 208; ++dy) ASSERT_EQ(Pixel(shot, dx, dy), 0) << dx << "," << dy;
  for (int dy = 0; dy <= 215; ++dy) EXPECT_EQ(Pixel(shot, 206, dy), Pixel(before, 206, dy)) << dy;
  for (int dx = 0; dx <= 205; ++dx) EXPECT_EQ(Pixel(shot, dx, 6), Pixel(before, dx, 6)) << dx;
  // The shadow is shifted by 5 both ways from the dialog's (0, 7)-(200, 203), so the small squares
  // at the top right and bottom left keep the background.
  for (int dy = 0; dy <= 11; ++dy)
    for (int dx = 201; dx <= 205; ++dx) EXPECT_EQ(Pixel(shot, dx, dy), Pixel(before, dx, dy));
  for (int dy = 204; dy <= 208; ++dy)
    for (int dx = 0; dx <= 4; ++dx) EXPECT_EQ(Pixel(shot, dx, dy), Pixel(before, dx, dy));
  // Outlines in colour 14.
  ExpectOutline(shot, 0, 7, 200, 203, 14);
  ExpectOutline(shot, 7, 25, 88, 43, 14);
  ExpectOutline(shot, 7, 54, 88, 196, 14);
  // White all around the boxes; the boxes black inside apart from the list's names.
  for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{
           {1, 8}, {3, 10}, {199, 202}, {95, 100}, {6, 30}, {89, 190}, {40, 48}, {150, 65}, {150, 160}})
    EXPECT_EQ(Pixel(shot, dx, dy), 15) << dx << "," << dy;
  for (int dy = 26; dy <= 42; ++dy)
    for (int dx = 8; dx <= 87; ++dx) ASSERT_EQ(Pixel(shot, dx, dy), 0) << dx << "," << dy;
  // The text cells span +16 to +79, so these four columns are the edges of the black margins on
  // either side of the names, where no glyph can reach.
  for (int dy = 55; dy <= 195; ++dy)
    for (int dx : {8, 15, 80, 87}) ASSERT_EQ(Pixel(shot, dx, dy), 0) << dx << "," << dy;
  EXPECT_EQ(ListShown(shot), ListOf({"LAKE", "SUNSET"}, 1));
  // Title and the four buttons: outline 0, white inside, captions in colour 0.
  ExpectOutText(shot, 66, 13, "DIRECTORY", 1, 0, 15);
  struct Button {
    // The outline's two corners, the top left of the caption, and its magnification: 1 for 8-pixel
    // letters, 2 for 16.
    int x1, y1, x2, y2, textX, textY, size;
    const char* caption;
  } buttons[] = {{105, 26, 185, 56, 127, 38, 1, "ENTER"},
                 {105, 75, 185, 105, 131, 84, 2, "UP"},
                 {105, 115, 185, 145, 114, 124, 2, "DOWN"},
                 {105, 165, 185, 195, 123, 178, 1, "CANCEL"}};
  for (const Button& b : buttons) {
    ExpectOutline(shot, b.x1, b.y1, b.x2, b.y2, 0);
    EXPECT_EQ(Pixel(shot, b.x1 + 1, b.y1 + 1), 15) << b.caption;
    EXPECT_EQ(Pixel(shot, b.x2 - 1, b.y2 - 1), 15) << b.caption;
    ExpectOutText(shot, b.textX, b.textY, b.caption, b.size, 0, 15);
  }
  // Held UP: black inside, white caption, outline still 0.
  const Page& held = run.ShotNamed("up.png");
  EXPECT_EQ(Pixel(held, 106, 76), 0);
  ExpectOutline(held, 105, 75, 185, 105, 0);
  ExpectOutText(held, 131, 84, "UP", 2, 15, 0);
  // ENTER keeps its normal colours, which shows that only the held button is inverted.
  ExpectOutText(held, 127, 38, "ENTER", 1, 0, 15);
  // The outline colour of the buttons' fill never stays on the screen.
  for (const Page* page : {&shot, &held})
    for (int dy = 7; dy <= 203; ++dy)
      for (int dx = 0; dx <= 200; ++dx) ASSERT_NE(Pixel(*page, dx, dy), 13) << dx << "," << dy;
}

TEST(SelectFile, ClosingRestoresTheScreenExactlyAndLeavesThePointerHidden) {
  ScratchDirectory dir;
  MakeFiles(NumberedNames(30, ".PCX"));
  // Thirty names leave room to scroll, so this case closes a dialog whose list has been redrawn
  // and whose name box is filled. With the untouched and the typed case, each way out is tried
  // after three histories.
  const std::string scrolled = "move 385 160\ndown\nwait 30\nup\nwait 80\n" + PressAt(ListX, RowY(2));
  const std::string typed = PressAt(NameBoxX, NameBoxY) + Keys("abc\r");
  for (const std::string& leave : {Enter, PressAt(CancelX, CancelY)})
    for (const std::string& before : {std::string(), scrolled, typed}) {
      const SelectorRun run = RunSelector("*.PCX", before + leave);
      ASSERT_TRUE(run.returned);
      // Compares the whole page, so a change outside the dialog's area counts too.
      EXPECT_TRUE(run.after == run.before) << "the whole screen is as it was";
      EXPECT_FALSE(run.cursorShownAfter);
      // Taken after the return, so it also shows that nothing was drawn later.
      EXPECT_TRUE(run.ShotNamed("end.png") == run.before);
    }
}

TEST(SelectFile, TheNameBoxShowsTheFieldWhileTyping) {
  ScratchDirectory dir;
  MakeFiles({"A.PCX"});
  // Shades mark the free cells while typing, and the Enter key turns the rest blank. That key
  // leaves the dialog open, so returned stays false and end.png still shows the box.
  const SelectorRun run =
      RunSelector("*.PCX", PressAt(NameBoxX, NameBoxY) + "shot typing.png\n" + Keys("ab") +
                               "wait 20\nshot two.png\n" + Keys("\r") + "wait 20\n");
  EXPECT_FALSE(run.returned);
  const std::string shades(6, static_cast<char>(177));
  EXPECT_EQ(CellText(run.ShotNamed("typing.png"), TextColumn, NameRow, 8),
            std::string(8, static_cast<char>(177)));
  EXPECT_EQ(CellText(run.ShotNamed("two.png"), TextColumn, NameRow, 8), "AB" + shades);
  EXPECT_EQ(CellText(run.ShotNamed("end.png"), TextColumn, NameRow, 8), "AB      ");
}

}  // namespace

namespace {

TEST(SelectFile, TheGameResetClearsTheListAndTheIndices) {
  // All four globals get values a reset must remove. The indices go to 0, the state before a
  // dialog opens, whereas an open dialog counts TopIndex from 1.
  FileList[1] = "LEFTOVER";
  FileCount = 5;
  TopIndex = 3;
  SelectedIndex = 7;
  ResetGameState();
  EXPECT_EQ(FileList[1], "");
  EXPECT_EQ(FileCount, 0);
  EXPECT_EQ(TopIndex, 0);
  EXPECT_EQ(SelectedIndex, 0);
}

}  // namespace
