/*
 * Checks how a board is built, from the parts up to the BUILD command in a running game. DrawGrid
 * frames the cells and numbers them in order, ShufflePieces exchanges pieces by random draws, and
 * MendUnsolvable makes one more exchange when the board cannot be solved; BuildBoard gives the
 * result of the whole chain. BuildTest keeps a copy of the painted picture from before the build,
 * against which the moved pieces are compared. Boards, flags and RandSeed are global, so the order
 * of calls matters. The command tests work in a scratch folder, since BUILD makes option files
 * there and erases them.
 */
#include "puzzle/build.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>

#include "files/selector_support.h"
#include "mouse/mouse.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"
#include "platform/testing/platform_state.h"
#include "support/host_files.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace {

// A picture in colours 1-11 drawn from a little generator of the test's own, so that no two
// cells look alike and every exchange shows.
void PaintPicture() {
  uint32_t s = 12345;
  for (int y = 35; y <= 335; ++y)
    for (int x = 125; x <= 625; ++x) {
      s = s * 1103515245u + 12345u;
      // The remainder 0 to 10 plus 1 stays clear of 0, 13, 14 and 15, the frame colours, so a
      // frame pixel cannot pass for picture.
      PutPixel(x, y, 1 + static_cast<int>((s >> 16) % 11));
    }
}

uint8_t At(const Page& p, int x, int y) { return p[y * ScreenWidth + x]; }

class BuildTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    OpenGraphicsDevice();
    ResetMouse(MousePresence);
    ResetPuzzleState();
    PaintPicture();
    picture = ActivePageData();
  }
  Page picture{};
};

// The frame every piece carries, as offsets from its cell's origin, worked out from the drawing
// order: white lines first, dark grey over them, the black border, the light grey line last.
struct FramePixel {
  const char* what;
  int dx, dy;  // W or H is added where 'fromRight' / 'fromBottom' say so
  bool fromRight, fromBottom;
  uint8_t colour;
};
// The offsets count from the cell's left and top line, or from its right and bottom line when the
// flag is set: "dark right k=2" is x = origin + W - 2. The entries that say "wins" pin down the
// drawing order, as two lines cross there and the later one has to show: at (W - 1, 1) the dark
// right line covers the white top.
const FramePixel FramePixels[] = {
    {"border left", 0, 10, false, false, 0},
    {"border top", 10, 0, false, false, 0},
    {"border right", 0, 10, true, false, 0},
    {"border bottom", 10, 0, false, true, 0},
    {"white left k=1", 1, 10, false, false, 15},
    {"white left k=2", 2, 10, false, false, 15},
    {"white top k=1", 10, 1, false, false, 15},
    {"white top k=2", 10, 2, false, false, 15},
    {"white top-left corner", 1, 1, false, false, 15},
    {"dark right k=1", -1, 10, true, false, 13},
    {"dark right k=2", -2, 10, true, false, 13},
    {"dark bottom k=1", 10, -1, false, true, 13},
    {"dark bottom k=2", 10, -2, false, true, 13},
    {"dark right wins the top-right corner", -1, 1, true, false, 13},
    {"white top beside the dark right line", -2, 1, true, false, 15},
    {"dark bottom wins the bottom-left corner", 1, -1, false, true, 13},
    {"white left above the dark bottom line", 1, -2, false, true, 15},
    {"inner corner k=2 top-right", -2, 2, true, false, 13},
    {"light grey left", 3, 10, false, false, 14},
    {"light grey top", 10, 3, false, false, 14},
    {"light grey right", -3, 10, true, false, 14},
    {"light grey bottom", 10, -3, false, true, 14},
    {"light grey corner", 3, 3, false, false, 14},
};

// Every piece other than the hole: its frame at its cell, and inside the frame the picture of
// its home cell.
void ExpectPiecesFramedWithTheirPicture(const BoardKind& kind, const Page& picture) {
  // A failed ASSERT leaves this helper only, and the calling test goes on.
  const Page& page = ActivePageData();
  for (int c = 0; c < kind.N; ++c)
    for (int r = 0; r < kind.N; ++r) {
      const int piece = kind.Board(c, r);
      if (piece == 1) continue;
      const Point at = CellOrigin(kind, c, r);
      for (const FramePixel& f : FramePixels) {
        const int x = at.x + f.dx + (f.fromRight ? kind.W : 0), y = at.y + f.dy + (f.fromBottom ? kind.H : 0);
        ASSERT_EQ(At(page, x, y), f.colour) << kind.boardName << " piece " << piece << ": " << f.what;
      }
      const Cell homeCell = HomeCell(kind, piece);
      const Point home = CellOrigin(kind, homeCell.c, homeCell.r);
      // The frame takes offsets 0 to 3 on the left and top and W - 3 to W, or H - 3 to H, on the
      // other sides, so the picture runs from 4 to W - 4 and H - 4.
      for (int dy = 4; dy <= kind.H - 4; ++dy)
        for (int dx = 4; dx <= kind.W - 4; ++dx)
          ASSERT_EQ(At(page, at.x + dx, at.y + dy), At(picture, home.x + dx, home.y + dy))
              << kind.boardName << " piece " << piece << " at (" << dx << "," << dy << ")";
    }
}

void ExpectOutsideThePictureAreaUnchanged(const Page& before) {
  const Page& page = ActivePageData();
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      const bool inside = x >= 125 && x <= 625 && y >= 35 && y <= 335;
      if (inside) continue;
      ASSERT_EQ(At(page, x, y), At(before, x, y)) << x << "," << y;
    }
}

TEST_F(BuildTest, DrawGridFramesEveryCellAndNumbersTheBoardInOrder) {
  for (const BoardKind* kind : {&Kind25(), &Kind100()}) {
    ClearDevice();
    PaintPicture();
    picture = ActivePageData();
    DrawGrid(*kind);
    // Reading order starts at 1: on the board of 25, column 2 of row 1 holds 5 * 1 + 2 + 1 = 8.
    for (int c = 0; c < kind->N; ++c)
      for (int r = 0; r < kind->N; ++r) ASSERT_EQ(kind->Board(c, r), kind->N * r + c + 1) << kind->boardName;
    ExpectPiecesFramedWithTheirPicture(*kind, picture);
    ExpectOutsideThePictureAreaUnchanged(picture);
  }
}

TEST_F(BuildTest, BothKindsAfterABuild) {
  for (const BoardKind* kind : {&Kind25(), &Kind100()}) {
    const BoardKind& other = kind == &Kind25() ? Kind100() : Kind25();
    ClearDevice();
    PaintPicture();
    picture = ActivePageData();
    // Set beforehand so that the check below shows the build clearing the flag of the other kind.
    other.Built() = true;
    BuildBoard(*kind);
    EXPECT_TRUE(kind->Built()) << kind->boardName;
    EXPECT_FALSE(other.Built()) << kind->boardName;

    std::vector<int> seen(kind->Pieces() + 1, 0);
    int holes = 0;
    for (int c = 0; c < kind->N; ++c)
      for (int r = 0; r < kind->N; ++r) {
        const int piece = kind->Board(c, r);
        ASSERT_GE(piece, 1);
        ASSERT_LE(piece, kind->Pieces());
        ++seen[piece];
        holes += kind->Hole(c, r);
        EXPECT_EQ(kind->Hole(c, r) == 1, piece == 1) << kind->boardName << " hole flag at " << c << "," << r;
        if (piece != 1) continue;
        const Point at = CellOrigin(*kind, c, r);
        // Both border lines are included. They are black for framed pieces as well, so the
        // neighbours' frames agree with this.
        for (int y = at.y; y <= at.y + kind->H; ++y)
          for (int x = at.x; x <= at.x + kind->W; ++x)
            ASSERT_EQ(GetPixel(x, y), 0) << kind->boardName << " hole cell at " << x << "," << y;
      }
    for (int piece = 1; piece <= kind->Pieces(); ++piece)
      EXPECT_EQ(seen[piece], 1) << kind->boardName << " piece " << piece;
    EXPECT_EQ(holes, 1) << kind->boardName;
    ExpectPiecesFramedWithTheirPicture(*kind, picture);
    ExpectOutsideThePictureAreaUnchanged(picture);
    EXPECT_FALSE(MouseDriverState().cursorShown) << "the pointer was hidden and shown in pairs";
  }
}

// seed <- seed * 134775813 + 1, 2*N*N times from the start-up seed 0.
uint32_t SeedAfterDraws(int draws) {
  uint32_t seed = 0;
  for (int i = 0; i < draws; ++i) seed = seed * 134775813u + 1u;
  return seed;
}

TEST_F(BuildTest, ABuildDrawsTwoRandomNumbersPerCell) {
  BuildBoard(Kind25());
  EXPECT_EQ(RandSeed, SeedAfterDraws(50));
  BuildBoard(Kind100());
  EXPECT_EQ(RandSeed, SeedAfterDraws(250)) << "the second build goes on where the first stopped";
}

// The first builds after start-up, worked out by hand from the generator's rule: the first
// two draws are 1/2^32 and 0.0314, both rounding to 0, so cell (0, 0) keeps the hole, and so
// on for every cell. Both boards come out solvable as drawn, so the mend leaves them alone.
const std::vector<int16_t> FirstBuild25 = {
    1, 9, 6, 20, 12, 8, 21, 4, 3, 10, 19, 2, 16, 11, 5, 14, 15, 24, 25, 7, 13, 17, 22, 23, 18,
};
const std::vector<int16_t> FirstBuild100 = {
    1,  27, 63, 3,  44, 23, 82, 20, 39,  38, 87, 59, 46, 49, 16, 10, 53, 58, 85, 32, 37, 81, 47, 68, 36,
    6,  61, 94, 4,  12, 88, 19, 56, 64,  65, 97, 41, 54, 91, 69, 78, 62, 84, 83, 73, 48, 55, 33, 95, 76,
    98, 21, 31, 8,  34, 15, 74, 18, 100, 5,  57, 99, 43, 28, 80, 71, 14, 2,  77, 22, 40, 9,  96, 29, 79,
    7,  17, 30, 50, 67, 60, 45, 92, 35,  86, 75, 26, 72, 52, 42, 66, 90, 13, 70, 25, 93, 24, 51, 11, 89,
};

TEST_F(BuildTest, TheFirstBuildOfEachKindIsTheSameInEveryRun) {
  BuildBoard(Kind25());
  ASSERT_EQ(ReadingOrder(Kind25()), FirstBuild25);
  // Brings the seed back to 0; without it the second board would start from the seed after 50
  // draws. The picture is not painted again, as only the piece numbers are compared.
  ResetPlatform();
  OpenGraphicsDevice();
  BuildBoard(Kind100());
  ASSERT_EQ(ReadingOrder(Kind100()), FirstBuild100);
}

// Boards in reading order, made from the solved one by the changes their names say.
std::vector<int16_t> Solved(int N) {
  std::vector<int16_t> b(N * N);
  std::iota(b.begin(), b.end(), int16_t{1});
  return b;
}
std::vector<int16_t> Exchanged(std::vector<int16_t> b, int i, int j) {
  std::swap(b[i], b[j]);
  return b;
}
std::vector<int16_t> RotatedLeft(int N) {
  std::vector<int16_t> b = Solved(N);
  // The hole goes from the first place to the last and the other pieces move up by one.
  std::rotate(b.begin(), b.begin() + 1, b.end());
  return b;
}

std::vector<int16_t> Twice(std::vector<int16_t> b, int16_t piece) {
  // Place 2 of the solved board holds piece 3, so with piece 2 this line makes 2 stand at places 1
  // and 2 and loses 3. The piece has to be below N * N to keep inside the board.
  b[piece] = piece;
  return b;
}

struct SolvableCase {
  const char* name;
  int N;
  std::vector<int16_t> board;
  bool solvable;
};

TEST(CanBeSolved, KnownBoards) {
  // A slide exchanges the hole with a neighbour, which flips the parity of the arrangement, and
  // also moves the hole by one cell. A board can be solved only when the two parities agree. The
  // hole two cells right is one exchange (odd) at distance 2 (even), so no; right then down is two
  // exchanges at distance 2, so yes. The last two entries are no such arrangements at all: one
  // repeats a piece, the other has 16 cells where 25 are due.
  const SolvableCase cases[] = {
      {"5: solved", 5, Solved(5), true},
      {"10: solved", 10, Solved(10), true},
      {"5: hole slid one cell right", 5, Exchanged(Solved(5), 0, 1), true},
      {"5: hole slid one cell down", 5, Exchanged(Solved(5), 0, 5), true},
      {"5: hole slid right then down", 5, Exchanged(Exchanged(Solved(5), 0, 1), 1, 6), true},
      {"5: two pieces exchanged", 5, Exchanged(Solved(5), 23, 24), false},
      {"10: two pieces exchanged", 10, Exchanged(Solved(10), 1, 2), false},
      {"4: the fourteen-fifteen swap", 4, Exchanged(Solved(4), 13, 14), false},
      {"5: hole jumped two cells right", 5, Exchanged(Solved(5), 0, 2), false},
      {"5: hole jumped to the diagonal", 5, Exchanged(Solved(5), 0, 6), false},
      {"5: hole exchanged with the last piece", 5, Exchanged(Solved(5), 0, 24), false},
      // A 25-cycle (even) with the hole 8 cells from home (even); a 100-cycle (odd) 18 cells away.
      {"5: 2, 3, ..., 25, 1", 5, RotatedLeft(5), true},
      {"10: 2, 3, ..., 100, 1", 10, RotatedLeft(10), false},
      {"5: a piece twice and one missing", 5, Twice(Solved(5), 2), false},
      {"5: too few cells", 5, Solved(4), false},
  };
  for (const SolvableCase& c : cases) EXPECT_EQ(CanBeSolved(c.N, c.board), c.solvable) << c.name;
}

TEST_F(BuildTest, TheMendExchangesTheLastTwoPiecesBesideTheHole) {
  const BoardKind& kind = Kind100();
  // The grid gives the cells framed pieces whose pixels can be told apart. The numbers put in
  // afterwards do not match the pixels, which does not matter here, since only the exchange of two
  // cells is compared.
  DrawGrid(kind);
  // The hole in the last cell and the rest in order: 2, 3, ..., 100, 1 cannot be solved.
  const std::vector<int16_t> rotated = RotatedLeft(10);
  // Place i is column i % 10 of row i / 10, so place 98 is cell (8, 9) and gets piece 100.
  for (int i = 0; i < 100; ++i) kind.Board(i % 10, i / 10) = rotated[i];
  const Page before = ActivePageData();
  ASSERT_TRUE(MendUnsolvable(kind));
  // The last cell holds the hole, so the two before it, (8, 9) and (7, 9), are exchanged.
  EXPECT_EQ(kind.Board(8, 9), 99);
  EXPECT_EQ(kind.Board(7, 9), 100);
  EXPECT_TRUE(CanBeSolved(10, ReadingOrder(kind)));
  const Point a = CellOrigin(kind, 7, 9), b = CellOrigin(kind, 8, 9);
  for (int dy = 0; dy <= kind.H; ++dy)
    for (int dx = 1; dx < kind.W; ++dx) {
      ASSERT_EQ(GetPixel(a.x + dx, a.y + dy), At(before, b.x + dx, b.y + dy));
      ASSERT_EQ(GetPixel(b.x + dx, b.y + dy), At(before, a.x + dx, a.y + dy));
    }
  // A solvable board is left as it is.
  const Page mended = ActivePageData();
  const std::vector<int16_t> order = ReadingOrder(kind);
  // A second exchange would flip the parity back and make the board unsolvable again.
  EXPECT_FALSE(MendUnsolvable(kind));
  EXPECT_EQ(ReadingOrder(kind), order);
  EXPECT_TRUE(ActivePageData() == mended);
}

TEST_F(BuildTest, TheMendSkipsTheHoleWhenItStandsInALastCell) {
  const BoardKind& kind = Kind25();
  DrawGrid(kind);
  // Two pieces exchanged and the hole in the second-last cell.
  std::vector<int16_t> b = Exchanged(Exchanged(Solved(5), 0, 23), 5, 6);
  // Two exchanges are even, while the hole in cell (3, 4) is 7 cells from home, which is odd, so
  // the board cannot be solved.
  for (int i = 0; i < 25; ++i) kind.Board(i % 5, i / 5) = b[i];
  ASSERT_FALSE(CanBeSolved(5, b));
  ASSERT_TRUE(MendUnsolvable(kind));
  // The last two cells without the hole are (4, 4) and (2, 4); their pieces 25 and 23 change
  // places.
  EXPECT_EQ(kind.Board(4, 4), b[22]);
  EXPECT_EQ(kind.Board(2, 4), b[24]);
  EXPECT_EQ(kind.Board(3, 4), 1);
}

TEST_F(BuildTest, EveryBuildCanBeSolvedThoughHalfTheShufflesCannot) {
  for (const BoardKind* kind : {&Kind25(), &Kind100()}) {
    int unsolvableShuffles = 0;
    const int builds = 200;
    for (int i = 0; i < builds; ++i) {
      // The shuffle alone, then the same draws again through a whole build.
      const uint32_t seed = RandSeed;
      // Numbers the board in order again, so that the shuffle does not start from the board of the
      // round before.
      DrawGrid(*kind);
      ShufflePieces(*kind);
      const std::vector<int16_t> shuffled = ReadingOrder(*kind);
      // Rewinds the generator, so BuildBoard makes the same draws and can differ from the shuffle
      // only by the mend. The build leaves the seed further on, which gives the next round other
      // draws.
      RandSeed = seed;
      BuildBoard(*kind);
      ASSERT_TRUE(CanBeSolved(kind->N, ReadingOrder(*kind))) << kind->boardName << " build " << i;
      if (!CanBeSolved(kind->N, shuffled))
        ++unsolvableShuffles;
      else
        ASSERT_EQ(ReadingOrder(*kind), shuffled) << "a solvable shuffle is kept as drawn";
    }
    // Free exchanges leave about half the boards unsolvable; the mend is what saves them.
    EXPECT_GT(unsolvableShuffles, builds / 4) << kind->boardName;
    EXPECT_LT(unsolvableShuffles, builds * 3 / 4) << kind->boardName;
  }
}

// ---- The BUILD command, through the whole game ----------------------------------------

namespace fs = std::filesystem;

// Start-up, then BUILD from the menu; the selector opens at (240, 70).
const std::string OpenBuild = "wait 200\nclick 50 60\nwait 200\n";
const std::string Pick100 = PressAt(40, 62);  // the first list row
const std::string Pick25 = PressAt(40, 76);   // the second list row
const std::string Enter = PressAt(140, 40);
const std::string Cancel = PressAt(140, 180);
const std::string TypeName = PressAt(40, 34);  // opens the name box for typing
const std::string Later = "wait 500\nshot end.png\n";

std::vector<int16_t> Sorted(std::vector<int16_t> b) {
  std::sort(b.begin(), b.end());
  return b;
}

TEST(BuildCommand, TheSelectorOffersBothKindsAndEitherChoiceBuildsIt) {
  struct Case {
    const char* name;
    std::string choice;
    bool big;
  } cases[] = {
      {"25PIECE from the list", Pick25 + Enter, false},
      {"100PIECE from the list", Pick100 + Enter, true},
      {"25PIECE typed", TypeName + "wait 50\n" + Keys("25piece\r") + "wait 50\n" + Enter, false},
  };
  for (const Case& c : cases) {
    // A new folder in each round, made before the game starts, keeps the files of one case from
    // the next.
    ScratchDirectory dir;
    const GameRun run = RunReplay(OpenBuild + "shot open.png\n" + c.choice + Later);
    const BoardKind& kind = c.big ? Kind100() : Kind25();
    const BoardKind& other = c.big ? Kind25() : Kind100();
    const Page& open = run.ShotNamed("open.png").pixels;
    EXPECT_EQ(CellText(open, 33, 10, 8), "100PIECE") << c.name;
    EXPECT_EQ(CellText(open, 33, 11, 8), "25PIECE ") << c.name;
    EXPECT_TRUE(kind.Built()) << c.name;
    EXPECT_FALSE(other.Built()) << c.name;
    std::vector<int16_t> all(kind.Pieces());
    std::iota(all.begin(), all.end(), int16_t{1});
    EXPECT_EQ(Sorted(ReadingOrder(kind)), all) << c.name;
    // The first build after start-up: the same board in every run.
    EXPECT_EQ(ReadingOrder(kind), c.big ? FirstBuild100 : FirstBuild25) << c.name;
    EXPECT_TRUE(fs::is_empty(dir.Path())) << c.name << ": the option files are erased";
  }
}

TEST(BuildCommand, AnyOtherChoiceBuildsNothingAndStillErasesTheOptionFilesItMade) {
  struct Case {
    const char* name;
    std::string choice;
  } cases[] = {
      {"cancelled", Pick25 + Cancel},
      {"ENTER with nothing chosen", Enter},
      {"another file of the mask", PressAt(40, 90) + Enter},  // the third row: OTHER
      {"an empty typed name", TypeName + "wait 50\n" + Keys("\r") + "wait 50\n" + Enter},
      {"a row below the names", PressAt(40, 160) + Enter},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the game looks for it.
    std::ofstream("OTHER.TIL") << "kept";
    // This name is one of the two options. It is there already, so only 25PIECE.TIL is BUILD's own
    // to make and erase.
    std::ofstream("100PIECE.TIL") << "old";
    const GameRun run = RunReplay(OpenBuild + "shot open.png\n" + c.choice + Later);
    EXPECT_EQ(CellText(run.ShotNamed("open.png").pixels, 33, 12, 8), "OTHER   ") << c.name;
    EXPECT_FALSE(Built25) << c.name;
    EXPECT_FALSE(Built100) << c.name;
    EXPECT_FALSE(fs::exists("25PIECE.TIL")) << c.name;
    EXPECT_EQ(ReadHostFile("100PIECE.TIL"), "old") << c.name << ": the player's own file is kept";
    EXPECT_EQ(ReadHostFile("OTHER.TIL"), "kept") << c.name;
  }
}

TEST(BuildCommand, OptionFilesOfThePlayersOwnAreOfferedButNeverTouched) {
  ScratchDirectory dir;
  // The process number keeps test runs side by side from sharing this file, which lies in a parent
  // folder that they may have in common.
  const fs::path outside = dir.Path().parent_path() / ("outside-" + std::to_string(getpid()));
  WriteHostFile(outside, "the player's");
  // The name in lower case still has to count as the 25PIECE option, or a second file in capitals
  // would be made beside it.
  WriteHostFile("25piece.til", "mine");
  // Opening this name for writing would follow the link and change the file outside.
  fs::create_symlink(outside, "100PIECE.TIL");
  const GameRun run = RunReplay(OpenBuild + "shot open.png\n" + Cancel + Later);
  EXPECT_EQ(CellText(run.ShotNamed("open.png").pixels, 33, 10, 8), "100PIECE");
  EXPECT_EQ(CellText(run.ShotNamed("open.png").pixels, 33, 11, 8), "25PIECE ");
  EXPECT_EQ(ReadHostFile("25piece.til"), "mine") << "neither truncated nor erased";
  EXPECT_TRUE(fs::is_symlink("100PIECE.TIL")) << "not erased";
  EXPECT_EQ(ReadHostFile(outside), "the player's") << "not written through";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"100PIECE.TIL", "25piece.til"})) << "nothing of BUILD's is left";
  fs::remove(outside);
}

// A quiet host that ends the program once it has been polled for long, so that a command
// waiting for input it will never get fails instead of hanging.
struct BoundedHost : WatchingHost {
  void InputQuery(QueryKind kind) override {
    QuietHost::InputQuery(kind);
    // Halt ends the command by an exception, ProgramHalt, which the tests below turn into a
    // failure.
    if (queries > 100000) Halt(0);
  }
};

class BuildCommandTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // Installed before the device opens, so the set-up from here on already runs on this host.
    InstallHost(&bounded);
    OpenGraphicsDevice();
    UseBiosOutput();
    ResetMouse(MousePresence);
    ResetPuzzleState();
  }
  BoundedHost bounded;
  ScratchDirectory dir;
};

TEST_F(BuildCommandTest, BuildWhileBuiltRefusesAndTouchesNoFile) {
  for (const BoardKind* kind : {&Kind25(), &Kind100()}) {
    // Clears the flag set in the round before, so that one kind at a time is built.
    ResetPuzzleState();
    kind->Built() = true;
    std::ofstream("25PIECE.TIL") << "mine";
    // The host keeps its records across rounds; emptied here, they show the calls of this round
    // alone.
    bounded.delays.clear();
    bounded.visualAtDelay.clear();
    ASSERT_NO_THROW(BuildPuzzle()) << "BUILD waited for input";
    ASSERT_EQ(bounded.delays, std::vector<int>{2000}) << "the popup and nothing else";
    EXPECT_EQ(CellText(bounded.visualAtDelay.at(0), 30, 12, 7), "NOTICE:");
    EXPECT_EQ(CellText(bounded.visualAtDelay.at(0), 30, 13, 19), "Game already built.");
    EXPECT_EQ(ReadHostFile("25PIECE.TIL"), "mine") << "not truncated nor erased";
    EXPECT_FALSE(fs::exists("100PIECE.TIL"));
    EXPECT_TRUE(kind->Built());
  }
}

}  // namespace

namespace {

// BUILD where no option file can be made: the popup, and the game goes on where it was.
TEST_F(BuildCommandTest, AFolderThatTakesNoOptionFileShowsCannotBuildGameAndTheGameGoesOn) {
  struct Case {
    const char* name;
    std::function<void()> inChild;  // in the child, before BUILD
  } cases[] = {
      {"the folder is removed", [] { fs::remove(fs::current_path()); }},
      {"the folder is read-only",
       [] {
         chmod(".", 0555);
         // Root may write in a read-only folder, so the child gives up its rights first. The group
         // goes before the user, because without root's user number the group could no longer be
         // changed; 99 reports that this failed.
         if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = fs::current_path() / c.name;
    fs::create_directory(folder);
    fs::current_path(folder);
    // Empties the output buffers, so the child does not start with a copy of pending text.
    std::fflush(nullptr);
    // A process that gives up root cannot take it back, so the case runs in a child. The child
    // gets its own copy of the fixture, with the host's records and the board flags, and the
    // parent's stay as they were.
    const pid_t child = fork();
    if (child == 0) {
      // The child reports by exit code alone, since a failed expectation in it would not reach the
      // parent, and _exit skips the destructors and exit handlers that the parent will run.
      c.inChild();
      try {
        BuildPuzzle();
      } catch (const ProgramHalt&) {
        _exit(1);
      }
      // Checked first: one delay means that there is a screen to read at place 0.
      if (bounded.delays != std::vector<int>{2000}) _exit(2);
      if (CellText(bounded.visualAtDelay.at(0), 30, 12, 6) != "ERROR:") _exit(3);
      if (CellText(bounded.visualAtDelay.at(0), 30, 13, 18) != "Cannot build game.") _exit(3);
      if (Built25 || Built100) _exit(4);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the program stopped, 2: not the popup alone, 3: another popup, 4: built";
    // Leaves the case's folder before removing it and gives the next case the scratch folder to
    // start from.
    fs::current_path(dir.Path());
    if (fs::exists(folder)) {
      // Write permission is needed to remove entries inside the folder, should there be any.
      chmod(folder.c_str(), 0755);
      EXPECT_TRUE(fs::is_empty(folder));
      fs::remove_all(folder);
    }
  }
}

}  // namespace
