/*
 * Tests SAVE, LOAD and the start-up tidying of the puzzle's saved game against real files in the
 * test's current folder. Most tests build a game from a seed, call SaveGame or LoadGame, and
 * compare the file bytes, the folder's names and a GameSnapshot of the game's state with what was
 * there before. Messages are observed through host.delays and PopupShown, so an empty host.delays
 * stands for silence. The early tests call the functions directly, some with file faults, hooks or
 * a child process; later ones drive the menu with replays or start the program itself. The game,
 * the folder and the host's records outlive a round of a case loop, so each loop resets what its
 * checks depend on.
 */
#include "puzzle/saved_game.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <functional>

#include "picture/game_palette.h"
#include "platform/hosting/display.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/platform_state.h"
#include "puzzle/numbers.h"
#include "puzzle/puzzle_fixture.h"
#include "support/game_snapshot.h"
#include "support/png_files.h"

namespace {

using namespace puzzle_test;

class SavedGameTest : public PuzzleTest {
 protected:
  // A built game: board, picture and thumbnail from the seed.
  void SetUpGame(const BoardKind& kind, int multiplier, int offset, unsigned seed) {
    // These three calls fill the three parts a saved file holds: board numbers, picture and
    // thumbnail. The palette is not among them, so colours a test puts in GamePalette beforehand
    // are still there when it saves.
    SetBoard(kind, multiplier, offset);
    PaintBoard(kind, seed);
    PaintThumbnail(seed);
  }
};

TEST_F(SavedGameTest, SaveWritesTheLayoutByteForByte) {
  // The sizes add up from the layout. For 25 pieces: 10 header bytes, 9 * 2 + 16 * 3 = 66 for the
  // numbers with a space after each, 501 * 301 = 150801 picture bytes, 2 for CR LF and 4897 for
  // the thumbnail, 155776 in all. For 100 pieces the header takes 11 and the numbers 18 + 270 + 4
  // = 292, so the picture starts at 303 and the file has 156003.
  struct Case {
    const char* name;
    const BoardKind& kind;
    int multiplier;
    size_t size, pictureStart;
  } cases[] = {{"25 pieces", Kind25(), 7, 155776, 76}, {"100 pieces", Kind100(), 37, 156003, 303}};
  // Picture colours of the game's own: EGA codes 60, 57, ... 30 in entries 1 to 11.
  for (int i = 1; i <= 11; ++i) GamePalette.colors[i] = static_cast<uint8_t>(63 - 3 * i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpGame(c.kind, c.multiplier, 6, 11);
    SaveGame();
    const std::string bytes = ReadHostFile("LASTGAME.MOS");
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_TRUE(bytes == LaidOut(c.kind, ActivePageData()));
    // The last number has a space after it too, so the byte before the picture is a space and not
    // a digit.
    EXPECT_EQ(bytes[c.pictureStart - 1], ' ');
    // The picture is stored from its top left corner, screen position 125, 35, with one byte for a
    // pixel.
    EXPECT_EQ(static_cast<uint8_t>(bytes[c.pictureStart]), PageAt(ActivePageData(), 125, 35));
    EXPECT_EQ(HostNames(), (std::vector<std::string>{"LASTGAME.MOS", "LASTGAME.PAL"}))
        << "created in upper case, nothing else beside them";
    // The eleven codes, then the CRC-32 of the saved game's bytes, lowest byte first.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    // The expected file is put together by hand, 11 + 4 = 15 bytes, so that a mistake in the
    // program's own packing cannot hide. The CRC covers the game file and not the codes; a CRC of
    // 0x11223344 would be stored as 44 33 22 11.
    std::string palette;
    for (int i = 1; i <= 11; ++i) palette += static_cast<char>(63 - 3 * i);
    for (int k = 0; k < 4; ++k) palette += static_cast<char>((crc >> (8 * k)) & 0xFF);
    EXPECT_EQ(ReadHostFile("LASTGAME.PAL"), palette);
    EXPECT_TRUE(host.delays.empty()) << "no message after a save";
  }
}

TEST_F(SavedGameTest, LoadRestoresTheSavedGameExactly) {
  struct Case {
    const char* name;
    const BoardKind& saved;
    const BoardKind& live;  // the game running when LOAD comes
  } cases[] = {{"25 over 100", Kind25(), Kind100()},
               {"100 over 25", Kind100(), Kind25()},
               {"100 over 100", Kind100(), Kind100()}};
  // The saved and the live game differ in multiplier, offset and seed, even when both have 100
  // pieces. A LOAD that left part of the old game standing would therefore show up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPuzzleState();
    SetUpGame(c.saved, c.saved.N == 5 ? 7 : 37, 6, 21);
    SaveGame();
    const GameSnapshot saved = GameSnapshot::Take();

    SetUpGame(c.live, c.live.N == 5 ? 3 : 13, 2, 22);
    const GameSnapshot live = GameSnapshot::Take();
    LoadGame();
    const GameSnapshot loaded = GameSnapshot::Take();

    EXPECT_TRUE(c.saved.Built());
    // Just one size may count as built after a LOAD, although the live game of the other size was
    // built a moment before.
    EXPECT_FALSE((c.saved.N == 5 ? Built100 : Built25));
    for (int r = 0; r < c.saved.N; ++r)
      for (int col = 0; col < c.saved.N; ++col) {
        // The board is indexed column first, while the running index goes row by row: column 2 of
        // row 1 on a 25-piece board is index 5 * 1 + 2 = 7.
        EXPECT_EQ(c.saved.Board(col, r), PieceAt(c.saved, c.saved.N * r + col, c.saved.N == 5 ? 7 : 37, 6));
        // Number 1 marks the hole. The file stores only the numbers, so LOAD has to work out the
        // hole array from them.
        EXPECT_EQ(c.saved.Hole(col, r), c.saved.Board(col, r) == 1) << col << "," << r;
      }
    // The kinds are compared by address. With the same size on both sides LOAD must overwrite the
    // live arrays, so the check applies only when the sizes differ.
    if (&c.saved != &c.live) {
      EXPECT_EQ(c.live.N == 5 ? loaded.board25 == live.board25 && loaded.hole25 == live.hole25
                              : loaded.board100 == live.board100 && loaded.hole100 == live.hole100,
                true)
          << "the other size's arrays are left alone";
    }
    // Both bounds of the picture area are inclusive, 501 by 301 pixels. Inside it the screen must
    // match the saved game, outside it the game that was running. Counting the wrong pixels gives
    // one failure instead of thousands.
    int pictureWrong = 0, outsideChanged = 0;
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x) {
        const bool inPicture = x >= 125 && x <= 625 && y >= 35 && y <= 335;
        if (inPicture) pictureWrong += PageAt(loaded.pages[0], x, y) != PageAt(saved.pages[0], x, y);
        if (!inPicture) outsideChanged += PageAt(loaded.pages[0], x, y) != PageAt(live.pages[0], x, y);
      }
    EXPECT_EQ(pictureWrong, 0);
    EXPECT_EQ(outsideChanged, 0) << "LOAD draws only the picture area";
    EXPECT_TRUE(loaded.thumbnail.cells == saved.thumbnail.cells);
    EXPECT_TRUE(host.delays.empty()) << "no message after a load";
  }
}

TEST_F(SavedGameTest, SaveWithNothingBuiltLeavesTheOldFile) {
  WriteHostFile("LASTGAME.MOS", "the previous game");
  // There is a picture on the screen but no board was set. The refusal must come from the missing
  // board, not from an empty screen.
  PaintBoard(Kind25(), 5);
  SaveGame();
  EXPECT_TRUE(PopupShown(0, "ERROR:", "Must first build game."));
  EXPECT_EQ(ReadHostFile("LASTGAME.MOS"), "the previous game");
  EXPECT_EQ(HostNames(), std::vector<std::string>{"LASTGAME.MOS"});
}

TEST_F(SavedGameTest, LoadWithNoFileOnlyShowsTheNotice) {
  for (const bool built : {false, true}) {
    SCOPED_TRACE(built ? "a game built" : "nothing built");
    ResetPuzzleState();
    // The host's records are cleared by hand so that popup 0 and the count of 1 below belong to
    // this LOAD and not to the round before.
    host.delays.clear();
    host.visualAtDelay.clear();
    if (built) SetUpGame(Kind100(), 37, 6, 5);
    // Taken after the setup and right before LOAD, so that any difference afterwards is LOAD's
    // doing. Differences gives an empty string when nothing changed.
    const GameSnapshot before = GameSnapshot::Take();
    LoadGame();
    EXPECT_TRUE(PopupShown(0, "NOTICE:", "No game found to load."));
    EXPECT_EQ(host.delays.size(), 1u);
    EXPECT_EQ(GameSnapshot::Take().Differences(before), "");
  }
}

TEST_F(SavedGameTest, TheFileIsFoundWhateverItsLetterCase) {
  SetUpGame(Kind25(), 7, 6, 31);
  SaveGame();
  const std::string first = ReadHostFile("LASTGAME.MOS");
  fs::rename("LASTGAME.MOS", "LastGame.mos");
  // A game of the other size replaces the first one, so Built25 below can only come from the
  // renamed file having been read.
  SetUpGame(Kind100(), 37, 6, 32);
  LoadGame();
  EXPECT_TRUE(Built25);
  EXPECT_TRUE(LaidOut(Kind25(), ActivePageData()) == first);
  // SAVE replaces the file under the spelling it has.
  PaintThumbnail(33);
  // LOAD made the 25-piece game the running one, so this writes that board and picture again. The
  // repainted thumbnail is what makes the new bytes differ from the first file, which the last
  // check needs to prove that a write took place.
  SaveGame();
  // Names compare by byte value, so the upper case A of LASTGAME.PAL sorts before the lower case a
  // of LastGame.mos.
  EXPECT_EQ(HostNames(), (std::vector<std::string>{"LASTGAME.PAL", "LastGame.mos"}));
  EXPECT_TRUE(ReadHostFile("LastGame.mos") == LaidOut(Kind25(), ActivePageData()));
  EXPECT_FALSE(ReadHostFile("LastGame.mos") == first);
}

// Board tokens of a saved file: the block between the header line and the picture.
struct BoardBlock {
  // Position and length describe the block in the original file and stay as they are when tokens
  // change, so WithTokens can cut out the old block even if the new one is longer.
  size_t start = 0, length = 0;
  std::vector<std::string> tokens;
};
// A token is stored only when its closing space comes, so digits at the end without a space are
// dropped. The block passed in must therefore include the last space, or the count comes out one
// short.
BoardBlock BoardOf(const std::string& bytes, size_t start, size_t length) {
  BoardBlock block{start, length, {}};
  std::string token;
  for (char ch : bytes.substr(start, length)) {
    if (ch == ' ') {
      block.tokens.push_back(token);
      token.clear();
    } else {
      token += ch;
    }
  }
  return block;
}
// The file with its board block written again from changed tokens.
std::string WithTokens(const std::string& bytes, const BoardBlock& block) {
  std::string board;
  for (const std::string& t : block.tokens) board += t + " ";
  return bytes.substr(0, block.start) + board + bytes.substr(block.start + block.length);
}
// Index of the token that reads as the number.
size_t TokenOf(const BoardBlock& block, int number) {
  return static_cast<size_t>(std::find(block.tokens.begin(), block.tokens.end(), std::to_string(number)) -
                             block.tokens.begin());
}

TEST_F(SavedGameTest, ADamagedFileChangesNothing) {
  // A 25-piece game: header 10 bytes, board 66, picture from 76, CR LF at 150877, thumbnail from 150879.
  SetUpGame(Kind25(), 7, 6, 41);
  SaveGame();
  const std::string good = ReadHostFile("LASTGAME.MOS");
  ASSERT_EQ(good.size(), 155776u);
  SetUpGame(Kind100(), 37, 6, 42);
  SaveGame();
  const std::string good100 = ReadHostFile("LASTGAME.MOS");
  const BoardBlock board = BoardOf(good, 10, 66);
  // Twenty-five tokens confirm that 10 and 66 really frame the board. The damaged files below are
  // all cut and patched at offsets that follow from them.
  ASSERT_EQ(board.tokens.size(), 25u);

  // These helpers work on copies of the good file and make one change each, so a case tests a
  // single kind of damage and good stays whole for the later rounds.
  const auto cut = [&](size_t length) { return good.substr(0, length); };
  const auto set = [&](size_t at, char value) {
    std::string bytes = good;
    bytes[at] = value;
    return bytes;
  };
  // Replacing a number also removes it from the board: retoken(2, "3") leaves two 3s and no 2, and
  // retoken(1, "0") leaves a board without its hole.
  const auto retoken = [&](int number, const std::string& replacement) {
    BoardBlock changed = board;
    changed.tokens[TokenOf(board, number)] = replacement;
    return WithTokens(good, changed);
  };
  // The cuts and patches sit on the edges of the layout. Length 75 loses only the space that ends
  // the board, 150878 keeps the CR but not the LF, 150876 is the last picture byte and 155775 the
  // last of the file. Pixels are colour numbers from 0 to 15, so 16 is the first value that must
  // be refused.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", cut(0)},
      {"cut in the header", cut(5)},
      {"cut after the header line", cut(10)},
      {"cut in the board", cut(40)},
      {"cut before the last space", cut(75)},
      {"cut where the picture starts", cut(76)},
      {"cut in the picture", cut(76 + 75000)},
      {"cut in the line end after the picture", cut(150878)},
      {"cut in the thumbnail", cut(153000)},
      {"last byte missing", cut(155775)},
      {"one byte more", good + '\x05'},
      {"a byte 26 more", good + '\x1A'},
      {"header Puzzle26",
       [&] {
         std::string b = good;
         // In "Puzzle25" index 6 holds the 2 and index 7 the 5, so this gives a well-formed header
         // for a size that does not exist.
         b[7] = '6';
         return b;
       }()},
      {"header in lower case", set(0, 'p')},
      {"header without its line end", set(8, ' ')},
      {"100-piece header over a 25-piece board", "Puzzle100\r\n" + good.substr(10)},
      {"25-piece header over a 100-piece board", "Puzzle25\r\n" + good100.substr(11)},
      {"a number twice", retoken(2, "3")},
      {"a number too large", retoken(25, "26")},
      {"a zero instead of the hole", retoken(1, "0")},
      {"a letter in a number", retoken(5, "A")},
      {"a number with a sign", retoken(5, "+5")},
      {"a byte 16 in the picture", set(76 + 1000, 16)},
      {"a byte 255 at the end of the picture", set(150876, '\xFF')},
      {"no line end after the picture", set(150877, 0)},
      {"a byte 16 in the thumbnail", set(150879 + 10, 16)},
      {"a byte 26 as the last thumbnail byte", set(155775, 26)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPuzzleState();
    host.delays.clear();
    host.visualAtDelay.clear();
    WriteHostFile("LASTGAME.MOS", c.bytes);
    SetUpGame(Kind100(), 13, 2, 43);
    // With the labels shown the game also holds the patches of picture beneath them. A successful
    // LOAD gives those up, so this catches one that lets go of them before it knows the file is
    // good.
    ShowNumbers(Kind100());
    const GameSnapshot before = GameSnapshot::Take();
    LoadGame();
    EXPECT_TRUE(PopupShown(0, "ERROR:", "Saved game damaged."));
    EXPECT_EQ(host.delays.size(), 1u);
    EXPECT_EQ(GameSnapshot::Take().Differences(before), "");
    EXPECT_EQ(ReadHostFile("LASTGAME.MOS"), c.bytes) << "LOAD leaves the file as it is";
  }
  // The untouched files load.
  for (const std::string* bytes : {&good, &good100}) {
    WriteHostFile("LASTGAME.MOS", *bytes);
    LoadGame();
    EXPECT_TRUE(LaidOut(*BuiltKind(), ActivePageData()) == *bytes);
  }
}

// Runs body in a child process and gives its exit code; with unprivileged, as an ordinary
// user when the tests run as root, so that the folder's permissions hold for it.
int InChildProcess(const std::function<void()>& prepare, bool unprivileged,
                   const std::function<int()>& body) {
  // Output still buffered at the fork would be in both processes and could be printed twice, so it
  // is flushed first.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The preparation runs before the change of user, while the process still has its full rights.
    prepare();
    // The group has to change first, because after setuid the process may no longer change it.
    // Exit code 99 tells a failed change of user apart from the results of body. A process that is
    // not root needs no change.
    if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    // _exit ends the child without the exit handlers it inherited, which belong to the test
    // program in the parent.
    _exit(body());
  }
  int status = 0;
  // Exit codes are 0 to 255, so the negative values cannot be mistaken for one: -1 means that the
  // fork or the wait failed, -2 that the child was ended by a signal.
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST_F(SavedGameTest, AFailedSaveKeepsThePreviousGameAndTheGameGoesOn) {
  // Root ignores permission bits on a folder, so the first case needs the unprivileged child. In
  // the last case the folder stays writable, and a new file could be moved over a read-only one,
  // so the 0444 on the file itself has to make SAVE refuse.
  struct Case {
    const char* name;
    std::function<void()> setUp;       // in this process, before SAVE
    std::function<void()> childSetUp;  // in the child, before SAVE
    bool unprivileged = false;
    std::vector<std::string> namesAfter;  // what the folder holds afterwards
  } cases[] = {
      {"the folder cannot be written",
       [] { chmod(".", 0555); },
       [] {},
       true,
       {"LASTGAME.MOS", "LASTGAME.PAL"}},
      {"the disk fills up",
       [] {},
       [] {
         // A write beyond the size limit normally ends the process with this signal. Ignored, it
         // lets the write fail with an error instead, which is what SAVE must handle. The limit of
         // 100000 falls inside the picture, since the 100-piece file needs 156003 bytes.
         signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{100000, 100000};
         setrlimit(RLIMIT_FSIZE, &limit);
       },
       false,
       {"LASTGAME.MOS", "LASTGAME.PAL"}},
      {"the saved game is read-only",
       [] { chmod("LASTGAME.MOS", 0444); },
       [] {},
       false,
       {"LASTGAME.MOS", "LASTGAME.PAL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPuzzleState();
    // The first case leaves the folder without write permission. That has to be undone before
    // files can be removed or written in it.
    fs::permissions(".", fs::perms::owner_all);
    for (const std::string& name : HostNames()) fs::remove_all(name);
    SetUpGame(Kind25(), 7, 6, 51);
    SaveGame();
    const std::string previous = ReadHostFile("LASTGAME.MOS");
    const std::string previousPalette = ReadHostFile("LASTGAME.PAL");
    ASSERT_EQ(previous.size(), 155776u);

    SetUpGame(Kind100(), 37, 6, 52);
    host.delays.clear();
    host.visualAtDelay.clear();
    c.setUp();
    // The child works on a copy of the game's memory, so the parent would never see a change SAVE
    // made there. Both snapshots are therefore taken in the child and only a number comes back.
    // The files are shared, and the parent checks those itself.
    const int result = InChildProcess(c.childSetUp, c.unprivileged, [this] {
      const GameSnapshot before = GameSnapshot::Take();
      SaveGame();
      if (!PopupShown(0, "ERROR:", "Cannot save game.") || host.delays.size() != 1) return 1;
      if (!GameSnapshot::Take().Differences(before).empty()) return 2;
      return 0;
    });
    EXPECT_EQ(result, 0) << "1: no popup, 2: the game changed";
    fs::permissions(".", fs::perms::owner_all);
    EXPECT_TRUE(ReadHostFile("LASTGAME.MOS") == previous);
    EXPECT_EQ(ReadHostFile("LASTGAME.PAL"), previousPalette) << "the colours stay with their game";
    EXPECT_EQ(HostNames(), c.namesAfter);
    chmod("LASTGAME.MOS", 0644);
  }
}

// What SAVE meets in the folder: leftovers of another game or an older version, and names that
// lead out of the folder. None of them blocks SAVE, and nothing is written through them.
TEST_F(SavedGameTest, NoEntryUnderTheNamesOfTheFilesBlocksSaveOrIsWrittenThrough) {
  // The target lies beside the test folder, so HostNames does not list it. The process id keeps
  // test programs running at the same time from using the same file.
  const fs::path outside = fs::absolute("../outside-" + std::to_string(getpid()));
  struct Case {
    const char* name;
    std::function<void()> setUp;
    const char* entry;  // the entry set up, which must still be what it was
    bool fifo = false;
  } cases[] = {
      {"a folder named LASTGAME.NEW", [] { fs::create_directory("LASTGAME.NEW"); }, "LASTGAME.NEW"},
      {"a read-only LASTGAME.NEW left behind",
       [] {
         WriteHostFile("LASTGAME.NEW", "stale");
         chmod("LASTGAME.NEW", 0444);
       },
       "LASTGAME.NEW"},
      {"LASTGAME.NEW a symlink out of the folder", [&] { fs::create_symlink(outside, "LASTGAME.NEW"); },
       "LASTGAME.NEW"},
      {"LASTGAME.NEW a FIFO", [] { mkfifo("LASTGAME.NEW", 0644); }, "LASTGAME.NEW", true},
      {"LASTPAL.NEW a symlink out of the folder", [&] { fs::create_symlink(outside, "LASTPAL.NEW"); },
       "LASTPAL.NEW"},
      {"LASTGAME.MOS a symlink out of the folder", [&] { fs::create_symlink(outside, "LASTGAME.MOS"); },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPuzzleState();
    for (const std::string& name : HostNames()) {
      chmod(name.c_str(), 0644);
      fs::remove_all(name);
    }
    // Written afresh for each case, so that the symlinks lead to an existing file and a write
    // through one of them would change its text.
    WriteHostFile(outside, "the player's");
    c.setUp();
    SetUpGame(Kind25(), 7, 6, 81);
    host.delays.clear();
    SaveGame();
    EXPECT_TRUE(host.delays.empty()) << "no popup";
    // A link under the final name is replaced by a real file. Links under the other names must
    // stay, which the list of names below covers.
    EXPECT_FALSE(fs::is_symlink("LASTGAME.MOS"));
    EXPECT_TRUE(ReadHostFile("LASTGAME.MOS") == LaidOut(Kind25(), ActivePageData()));
    EXPECT_EQ(ReadHostFile(outside), "the player's");
    std::vector<std::string> names = {"LASTGAME.MOS", "LASTGAME.PAL"};
    // SAVE must leave an entry with the bare name LASTGAME.NEW or LASTPAL.NEW alone, so it belongs
    // to the expected names. Sorting puts it where HostNames lists it: LASTGAME.NEW comes between
    // the .MOS and the .PAL.
    if (c.entry != nullptr) names.push_back(c.entry);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(HostNames(), names) << "no temporary is left";
    if (c.entry != nullptr && c.fifo) {
      EXPECT_EQ(fs::status(c.entry).type(), fs::file_type::fifo);
    }
    // This check is chosen by the words "read-only" in the case's name, so they have to stay there
    // if the case is renamed.
    if (c.entry != nullptr && std::string(c.name).find("read-only") != std::string::npos) {
      EXPECT_EQ(ReadHostFile(c.entry), "stale");
    }
  }
  fs::remove(outside);
}

// A saved game is looked for by its name, not by whether it can be written: a read-only one
// loads, and one that is there but cannot be read says so, without waiting on it.
TEST_F(SavedGameTest, ASavedGameThatIsThereButCannotBeReadSaysSoAndAReadOnlyOneLoads) {
  SetUpGame(Kind25(), 7, 6, 91);
  SaveGame();
  const std::string saved = ReadHostFile("LASTGAME.MOS");
  // Opening a FIFO for reading normally waits for a writer, and /dev/zero never comes to an end.
  // LOAD must notice that neither is an ordinary file, or this test would hang rather than fail.
  struct Case {
    const char* name;
    std::function<void()> setUp;
    const char* title;  // nullptr: the game loads
    const char* text;
  } cases[] = {
      {"read-only", [&] { chmod("LASTGAME.MOS", 0444); }, nullptr, nullptr},
      {"a FIFO", [] { mkfifo("LASTGAME.MOS", 0644); }, "ERROR:", "Cannot read saved game."},
      {"a folder", [] { fs::create_directory("LASTGAME.MOS"); }, "ERROR:", "Cannot read saved game."},
      {"a symlink to /dev/zero", [] { fs::create_symlink("/dev/zero", "LASTGAME.MOS"); },
       "ERROR:", "Cannot read saved game."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This removes whatever the last case left, be it a folder, a FIFO or a link; a link goes
    // without its target. The name has to be free, since mkfifo and the other calls do not replace
    // an existing entry.
    fs::remove_all("LASTGAME.MOS");
    if (c.title == nullptr) WriteHostFile("LASTGAME.MOS", saved);
    c.setUp();
    SetUpGame(Kind100(), 13, 2, 92);
    host.delays.clear();
    host.visualAtDelay.clear();
    const GameSnapshot before = GameSnapshot::Take();
    LoadGame();
    if (c.title == nullptr) {
      EXPECT_TRUE(host.delays.empty());
      EXPECT_TRUE(Built25);
      EXPECT_TRUE(LaidOut(Kind25(), ActivePageData()) == saved);
    } else {
      EXPECT_TRUE(PopupShown(0, c.title, c.text));
      EXPECT_EQ(GameSnapshot::Take().Differences(before), "");
    }
    chmod("LASTGAME.MOS", 0644);
  }
  fs::remove_all("LASTGAME.MOS");
}

TEST_F(SavedGameTest, AFullOrFailingDiskDuringSaveKeepsThePreviousGame) {
  // The new file is cut short at these points; SAVE must notice, keep the old file and say so.
  struct Case {
    const char* name;
    uint64_t afterBytes;
  } cases[] = {
      {"the disk is full from the start", 0},
      {"a write fails in the board", 40},
      {"the disk fills up in the picture", 100000},
      {"the last thumbnail byte is not written", 156002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPuzzleState();
    for (const std::string& name : HostNames()) fs::remove_all(name);
    SetUpGame(Kind25(), 7, 6, 61);
    SaveGame();
    const std::string previous = ReadHostFile("LASTGAME.MOS");
    ASSERT_EQ(previous.size(), 155776u);

    SetUpGame(Kind100(), 37, 6, 62);
    host.delays.clear();
    host.visualAtDelay.clear();
    const GameSnapshot before = GameSnapshot::Take();
    // The fault is armed only after the first SAVE has written the game to be kept, and it names
    // the new file, not LASTGAME.MOS. It is taken away again before the checks and the second
    // SAVE.
    ArmFileFault({FileFaultKind::Write, "LASTGAME.NEW", c.afterBytes});
    SaveGame();
    DisarmFileFault();
    EXPECT_TRUE(PopupShown(0, "ERROR:", "Cannot save game."));
    EXPECT_EQ(host.delays.size(), 1u);
    EXPECT_EQ(GameSnapshot::Take().Differences(before), "");
    EXPECT_TRUE(ReadHostFile("LASTGAME.MOS") == previous);
    EXPECT_EQ(HostNames(), (std::vector<std::string>{"LASTGAME.MOS", "LASTGAME.PAL"}))
        << "the part written is gone";

    // The game goes on: with room on the disk again the same game saves.
    SaveGame();
    // The count is still the one message of the failed SAVE, so the second SAVE said nothing.
    EXPECT_EQ(host.delays.size(), 1u);
    EXPECT_TRUE(ReadHostFile("LASTGAME.MOS") == LaidOut(Kind100(), ActivePageData()));
  }
}

TEST_F(SavedGameTest, ASavedGameThatGoesOrBreaksAfterTheCheckChangesNothing) {
  SetUpGame(Kind25(), 7, 6, 71);
  SaveGame();
  const std::string saved = ReadHostFile("LASTGAME.MOS");
  // A file that vanishes before it is opened counts as never having been there and gives the
  // notice. One that shrinks is damaged, and a read that fails says nothing about the contents, so
  // it has a message of its own. Cases with an empty fault rely on the hook alone.
  struct Case {
    const char* name;
    std::function<void()> whenOpened;  // what happens to the file as LOAD opens it
    FileFault fault;
    const char* title;
    const char* text;
  } cases[] = {
      {"it vanishes", [] { fs::remove("LASTGAME.MOS"); }, {}, "NOTICE:", "No game found to load."},
      {"it shrinks", [] { fs::resize_file("LASTGAME.MOS", 5000); }, {}, "ERROR:", "Saved game damaged."},
      {"it shrinks to nothing",
       [] { fs::resize_file("LASTGAME.MOS", 0); },
       {},
       "ERROR:",
       "Saved game damaged."},
      {"the disk fails while it is read",
       [] {},
       {FileFaultKind::Read, "LASTGAME.MOS", 1000},
       "ERROR:",
       "Cannot read saved game."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The round before may have removed or shortened the file, so each one starts from a whole
    // copy.
    WriteHostFile("LASTGAME.MOS", saved);
    SetUpGame(Kind100(), 13, 2, 72);
    ShowNumbers(Kind100());
    host.delays.clear();
    host.visualAtDelay.clear();
    const GameSnapshot before = GameSnapshot::Take();
    // The hook is given the name of the file about to be opened, and the comparison keeps it from
    // acting on others such as the palette. It refers to the current case, so it must be taken off
    // before the round ends.
    SetBeforeOpenHook([&](const std::string& name) {
      if (name == SavedGameFile) c.whenOpened();
    });
    ArmFileFault(c.fault);
    LoadGame();
    SetBeforeOpenHook(nullptr);
    DisarmFileFault();
    EXPECT_TRUE(PopupShown(0, c.title, c.text));
    EXPECT_EQ(host.delays.size(), 1u);
    EXPECT_EQ(GameSnapshot::Take().Differences(before), "");
    // The failed LOAD has rightly kept the labels and their patches. This loop does not call
    // ResetPuzzleState, so they are given up here before the next round sets up its own game.
    HideNumbers(Kind100());
    ReleaseNumberPatches();
  }
  // With the file whole again LOAD takes it.
  WriteHostFile("LASTGAME.MOS", saved);
  LoadGame();
  EXPECT_TRUE(Built25);
  EXPECT_TRUE(LaidOut(Kind25(), ActivePageData()) == saved);
}

TEST_F(SavedGameTest, LoadReleasesTheLabelsOfTheGameItReplaces) {
  // The saved game: a 100-piece board of its own.
  SetUpGame(Kind100(), 37, 50, 61);
  SaveGame();
  const std::vector<uint8_t> savedPicture = PictureOf(ActivePageData());
  // The running game has its labels shown, with patches of its own picture.
  SetUpGame(Kind100(), 37, 6, 62);
  ToggleNumbers();
  ASSERT_TRUE(Numbers100Shown);
  LoadGame();
  EXPECT_FALSE(Numbers100Shown);
  EXPECT_FALSE(Numbers25Shown);
  // No patch may remain allocated. Had LOAD put the old patches back after drawing, pieces of the
  // old picture would stand in the new one, which the next check would show.
  EXPECT_EQ(HeapInUse(), 0u);
  EXPECT_TRUE(PictureOf(ActivePageData()) == savedPicture);
  // NUMBER now labels the loaded board, and NUMBER again gives its picture back.
  ToggleNumbers();
  EXPECT_TRUE(Numbers100Shown);
  EXPECT_EQ(BoardLabelMismatches(ActivePageData(), Kind100()), 0);
  ToggleNumbers();
  EXPECT_TRUE(PictureOf(ActivePageData()) == savedPicture);
}

TEST_F(SavedGameTest, LabelsShownAtSaveComeBackAsPartOfThePicture) {
  SetUpGame(Kind25(), 7, 6, 71);
  ToggleNumbers();
  SaveGame();
  const Page labelled = ActivePageData();
  // The labels are taken off again before LOAD, so the labelled screen expected below can only
  // come from the file.
  ToggleNumbers();
  LoadGame();
  EXPECT_TRUE(ActivePageData() == labelled);
  // The labels are now ordinary pixels of the picture. The game does not count them as shown and
  // has no patches to put back under them.
  EXPECT_FALSE(Numbers25Shown);
  EXPECT_EQ(BoardLabelMismatches(ActivePageData(), Kind25()), 0);
  // NUMBER twice cannot take them off: it gives back the labelled picture.
  ToggleNumbers();
  // The first NUMBER keeps the already labelled pixels as its patches and draws the same labels
  // over them, so the second puts labels back.
  ToggleNumbers();
  EXPECT_TRUE(ActivePageData() == labelled);
}

}  // namespace

namespace {

using namespace puzzle_test;

// The inode of a host file: a file put in place by SAVE is a new one.
ino_t InodeOf(const std::string& hostName) {
  struct stat info {};
  // Zero stands for a file that is not there. While the old and the new file exist side by side
  // they cannot share an inode, so a changed number proves a replacement even when the bytes are
  // the same.
  return stat(hostName.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Menu buttons, as a player clicks them.
const std::string ClickLoad = "click 50 100\n", ClickSave = "click 50 120\n", ClickNumber = "click 50 165\n",
                  ClickExit = "click 50 205\n";

TEST_F(SavedGameTest, TheMenuRefusesSaveAndNumberWithNothingBuiltAndLoadWithNoFile) {
  // Each shot is taken 1000 after the click, while the message is still up, and a further wait of
  // 1500 lets it go before the next click.
  const GameRun run = RunReplay("wait 200\n" + ClickNumber + "wait 1000\nshot number.png\nwait 1500\n" +
                                ClickSave + "wait 1000\nshot save.png\nwait 1500\n" + ClickLoad +
                                "wait 1000\nshot load.png\nwait 1500\n" + ClickExit + "wait 500\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ShowsText(run.ShotNamed("number.png").pixels, 30, 13, "Must first build game.", 15));
  EXPECT_TRUE(ShowsText(run.ShotNamed("save.png").pixels, 30, 13, "Must first build game.", 15));
  EXPECT_TRUE(ShowsText(run.ShotNamed("load.png").pixels, 30, 12, "NOTICE:", 15));
  EXPECT_TRUE(ShowsText(run.ShotNamed("load.png").pixels, 30, 13, "No game found to load.", 15));
  EXPECT_TRUE(HostNames().empty()) << "no file written";
}

TEST_F(SavedGameTest, TheMenuLoadsNumbersAndSavesTheGame) {
  SetUpGame(Kind100(), 37, 6, 81);
  SaveGame();
  const std::string saved = ReadHostFile("LASTGAME.MOS");
  const std::vector<uint8_t> picture = PictureOf(ActivePageData());
  // A copy is needed because the replay runs on the same global board that is compared afterwards.
  const BoardArray<10> board = Board100;
  const ino_t before = InodeOf("LASTGAME.MOS");
  const GameRun run = RunReplay("wait 200\n" + ClickLoad + "wait 500\nshot loaded.png\n" + ClickNumber +
                                "wait 500\nshot numbered.png\n" + ClickNumber + "wait 500\nshot plain.png\n" +
                                ClickSave + "wait 500\n" + ClickExit + "wait 500\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Built100);
  EXPECT_TRUE(Board100 == board);
  EXPECT_TRUE(PictureOf(run.ShotNamed("loaded.png").pixels) == picture);
  EXPECT_EQ(BoardLabelMismatches(run.ShotNamed("numbered.png").pixels, Kind100()), 0);
  EXPECT_TRUE(PictureOf(run.ShotNamed("plain.png").pixels) == picture);
  // The game is saved unchanged, so its contents cannot show whether SAVE did anything. The inode
  // can.
  EXPECT_NE(InodeOf("LASTGAME.MOS"), before) << "SAVE wrote the file again";
  EXPECT_TRUE(ReadHostFile("LASTGAME.MOS") == saved);
}

TEST_F(SavedGameTest, ASavedGameLoadsInANewProcess) {
  SetUpGame(Kind25(), 7, 6, 91);
  // The game is saved with its labels on, so they are part of the picture, and the two NUMBER
  // clicks in the new process must bring back exactly those pixels for the file to come out the
  // same.
  ToggleNumbers();
  SaveGame();
  const std::string saved = ReadHostFile("LASTGAME.MOS");
  const ino_t before = InodeOf("LASTGAME.MOS");
  // The program itself, started afresh: LOAD, NUMBER twice, SAVE and EXIT must write the same file.
  WriteHostFile("run.rep", "wait 200\n" + ClickLoad + "wait 500\n" + ClickNumber + "wait 500\n" +
                               ClickNumber + "wait 500\n" + ClickSave + "wait 500\n" + ClickExit +
                               "wait 500\n");
  // The program path is quoted for the shell in case it contains spaces. Both output streams go to
  // out.txt, which is shown if the run fails and which therefore appears among the folder's names
  // below.
  const std::string command =
      "'" + std::string(TESSELIMBRA_BINARY) + "' --headless --replay run.rep >out.txt 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadHostFile("out.txt");
  EXPECT_NE(InodeOf("LASTGAME.MOS"), before) << "SAVE wrote the file again";
  EXPECT_TRUE(ReadHostFile("LASTGAME.MOS") == saved);
  EXPECT_EQ(HostNames(), (std::vector<std::string>{"LASTGAME.MOS", "LASTGAME.PAL", "out.txt", "run.rep"}));
}

// SAVE puts the game and its colours in place together, or neither: a fault at any step of
// either file keeps the pair that was there (or none), says so, and leaves no temporary.
TEST_F(SavedGameTest, AGameAndItsColoursArePutInPlaceTogetherOrNeither) {
  // The colours file has 15 bytes, so 3 cuts it within the codes, and 155000 cuts the game within
  // its thumbnail. In the last case the new game may already be in place when its colours fail, so
  // SAVE has to bring back the old game, or remove the new one if there was none.
  const struct Case {
    const char* name;
    FileFault fault;
  } cases[] = {
      {"no room for the colours", {FileFaultKind::Write, SavedPaletteNewFile, 0}},
      {"the colours cut short", {FileFaultKind::Write, SavedPaletteNewFile, 3}},
      {"the game cut short", {FileFaultKind::Write, SavedGameNewFile, 155000}},
      {"the game cannot take its place", {FileFaultKind::Replace, SavedGameFile, 0}},
      {"the colours cannot take their place", {FileFaultKind::Replace, SavedPaletteFile, 0}},
  };
  for (const Case& c : cases) {
    // Without an earlier pair the folder must be empty again afterwards. A game left there without
    // its colours would be as wrong as a lost old one.
    for (const bool previousPair : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (previousPair ? ", over a saved game" : ", the first SAVE"));
      ResetPuzzleState();
      for (const std::string& name : HostNames()) fs::remove_all(name);
      if (previousPair) {
        SetUpGame(Kind25(), 7, 6, 71);
        SaveGame();
      }
      const std::vector<std::string> namesBefore = HostNames();
      const std::string game = previousPair ? ReadHostFile(SavedGameFile) : "";
      const std::string palette = previousPair ? ReadHostFile(SavedPaletteFile) : "";
      SetUpGame(Kind100(), 37, 6, 72);
      host.delays.clear();
      host.visualAtDelay.clear();
      const GameSnapshot before = GameSnapshot::Take();
      {
        // The fault ends with this block, so the checks and the second SAVE run without it.
        const ScopedFileFault fault(c.fault);
        SaveGame();
      }
      EXPECT_TRUE(PopupShown(0, "ERROR:", "Cannot save game."));
      EXPECT_EQ(host.delays.size(), 1u);
      EXPECT_EQ(GameSnapshot::Take().Differences(before), "");
      EXPECT_EQ(HostNames(), namesBefore) << "the old pair, or none, and no temporary";
      if (previousPair) {
        EXPECT_TRUE(ReadHostFile(SavedGameFile) == game);
        EXPECT_TRUE(ReadHostFile(SavedPaletteFile) == palette);
      }
      // With the fault gone the same game saves, with colours that belong to it.
      SaveGame();
      EXPECT_EQ(host.delays.size(), 1u);
      const std::string saved = ReadHostFile(SavedGameFile);
      EXPECT_TRUE(saved == LaidOut(Kind100(), ActivePageData()));
      const std::string colours = ReadHostFile(SavedPaletteFile);
      // SavedPaletteCodes yields codes only for colours that match the given game, so a value here
      // proves that the two files were written as a pair.
      EXPECT_TRUE(
          SavedPaletteCodes({colours.begin(), colours.end()}, {saved.begin(), saved.end()}).has_value());
      EXPECT_EQ(HostNames(), (std::vector<std::string>{"LASTGAME.MOS", "LASTGAME.PAL"}));
    }
  }
}

// What a SAVE stopped at any step leaves, put right at the next start: a whole new pair goes in
// place, colours that belong to the saved game follow it, and every other temporary goes.
TEST_F(SavedGameTest, TheStartPutsRightWhatAStoppedSaveLeft) {
  // Two saved games and their colours, as SAVE lays them out.
  SetUpGame(Kind25(), 7, 6, 81);
  SaveGame();
  const std::string oldGame = ReadHostFile(SavedGameFile), oldColours = ReadHostFile(SavedPaletteFile);
  SetUpGame(Kind100(), 37, 6, 82);
  // The CRCs of the two games differ anyway. The changed colour makes the codes differ as well, so
  // the files are distinct in both parts.
  GamePalette.colors[3] = 40;
  SaveGame();
  const std::string newGame = ReadHostFile(SavedGameFile), newColours = ReadHostFile(SavedPaletteFile);
  ASSERT_NE(oldColours, newColours);
  std::string damagedColours = newColours;
  // Bytes 0 to 10 are the codes and 11 to 14 the CRC, so this flips a single bit of the CRC and
  // leaves the colours as they were.
  damagedColours[12] = static_cast<char>(damagedColours[12] ^ 1);
  // Temporaries carry two numbers after their base name. The third name stands for the old game,
  // set aside while the new one takes its place.
  const std::string gameTemp = "LASTGAME.NEW.4242.1", keptTemp = "LASTGAME.NEW.4242.3",
                    coloursTemp = "LASTPAL.NEW.4242.2";
  using Files = std::vector<std::pair<std::string, std::string>>;
  // The rule behind the results is that a game and its colours must match. A whole new game is not
  // enough while its colours are missing, so the old pair stays. Once the new game is in place,
  // the waiting colours that match it follow, and the old game set aside is dropped rather than
  // brought back.
  const struct Case {
    const char* name;
    Files files;
    // No value means that the file must not exist after the tidying, which is more than not caring
    // about its contents.
    std::optional<std::string> game, colours;  // what LASTGAME.MOS and LASTGAME.PAL hold after
  } cases[] = {
      {"stopped before a temporary was whole",
       {{SavedGameFile, oldGame}, {SavedPaletteFile, oldColours}, {gameTemp, newGame.substr(0, 80000)}},
       oldGame,
       oldColours},
      {"stopped with the new game whole and its colours not yet",
       {{SavedGameFile, oldGame}, {SavedPaletteFile, oldColours}, {gameTemp, newGame}, {coloursTemp, ""}},
       oldGame,
       oldColours},
      {"stopped with both new files whole",
       {{SavedGameFile, oldGame},
        {SavedPaletteFile, oldColours},
        {gameTemp, newGame},
        {coloursTemp, newColours}},
       newGame,
       newColours},
      {"stopped with the new game in place",
       {{SavedGameFile, newGame},
        {SavedPaletteFile, oldColours},
        {keptTemp, oldGame},
        {coloursTemp, newColours}},
       newGame,
       newColours},
      {"stopped with both in place",
       {{SavedGameFile, newGame}, {SavedPaletteFile, newColours}, {keptTemp, oldGame}},
       newGame,
       newColours},
      {"the first SAVE stopped with both new files whole",
       {{gameTemp, newGame}, {coloursTemp, newColours}},
       newGame,
       newColours},
      {"colours alone of no saved game", {{coloursTemp, newColours}}, std::nullopt, std::nullopt},
      {"colours whose CRC is damaged",
       {{SavedGameFile, newGame}, {SavedPaletteFile, oldColours}, {coloursTemp, damagedColours}},
       newGame,
       oldColours},
      {"two stopped games",
       {{SavedGameFile, newGame},
        {SavedPaletteFile, oldColours},
        {"LASTGAME.NEW.17.1", oldGame},
        {"LASTPAL.NEW.17.2", newColours.substr(0, 7)},
        {coloursTemp, newColours}},
       newGame,
       newColours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : HostNames()) fs::remove_all(name);
    for (const auto& [name, content] : c.files) WriteHostFile(name, content);
    // Names of the player's own that only look like temporaries stay.
    for (const char* name : {"LASTGAME.NEW", "LASTGAME.NEW.1", "LASTPAL.NEW.1.x", "lastgame.new.1.2"})
      WriteHostFile(name, "mine");
    // The look-alikes written just before have no numbers, only one, a letter for the second, or
    // lower case letters. The tidying must match the form of the names exactly, since a looser
    // match would delete files that are not its own.
    TidySavedGame();
    std::vector<std::string> expected = {"LASTGAME.NEW", "LASTGAME.NEW.1", "LASTPAL.NEW.1.x",
                                         "lastgame.new.1.2"};
    if (c.game) expected.push_back(SavedGameFile);
    if (c.colours) expected.push_back(SavedPaletteFile);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(HostNames(), expected);
    if (c.game) {
      EXPECT_TRUE(ReadHostFile(SavedGameFile) == *c.game);
    }
    if (c.colours) {
      EXPECT_TRUE(ReadHostFile(SavedPaletteFile) == *c.colours);
    }
    for (const char* name : {"LASTGAME.NEW", "LASTGAME.NEW.1", "LASTPAL.NEW.1.x", "lastgame.new.1.2"})
      EXPECT_EQ(ReadHostFile(name), "mine");
  }
}

// A headless shot as its file holds it: the colour number of every pixel and the 16 colours.
struct ShotFile {
  // Stays false unless the shot had the size of the screen and at least 16 colours. The callers
  // assert it first, because the zeroed pixels and colours of a failed read could otherwise pass
  // for a black screen.
  bool read = false;
  Page pixels{};
  std::array<uint32_t, 16> rgb{};
};

ShotFile ReadShotFile(const std::string& path) {
  ShotFile shot;
  const IndexedPng png = ReadIndexedPng(path);
  if (png.width != ScreenWidth || png.height != ScreenHeight || png.palette.size() < 16) return shot;
  // Only the first 16 colours are taken, as a palette may hold more. The pixels fit into the page
  // because width and height were checked above.
  std::copy(png.palette.begin(), png.palette.begin() + 16, shot.rgb.begin());
  std::copy(png.pixels.begin(), png.pixels.end(), shot.pixels.begin());
  shot.read = true;
  return shot;
}

// Runs the program on the replay in the current folder; its exit code, output in out.txt.
int RunProgram(const std::string& replay) {
  WriteHostFile("run.rep", replay);
  const std::string command =
      "'" + std::string(TESSELIMBRA_BINARY) + "' --headless --replay run.rep >out.txt 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// PATTERNS, BUILD and SAVE in one run of the program, LOAD in the next: the loaded game shows
// the colours of the saved one when its LASTGAME.PAL is there and belongs to it, else the
// start-up colours, and in either case no message.
TEST_F(SavedGameTest, ALoadedGameKeepsItsColoursAcrossRuns) {
  // The picture is put into the folder the program runs in, where PATTERNS can find it.
  fs::copy_file(fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures/COFFEE.PCX", "COFFEE.PCX");
  const std::string patterns =
      "wait 300\nclick 50 45\nwait 150\nmove 280 131\ndown\nwait 1\nup\nwait 50\nmove 385 110\ndown\n"
      "wait 1\nup\nwait 500\nshot patterns.png\n";
  // BUILD with the selector's first row (100PIECE) or its second (25PIECE), then SAVE and EXIT.
  const auto buildAndSave = [](int row_y) {
    return "click 50 65\nwait 150\nmove 280 " + std::to_string(row_y) +
           "\ndown\nwait 1\nup\nwait 50\nmove 385 110\ndown\nwait 1\nup\nwait 500\nshot built.png\n" +
           ClickSave + "wait 500\n" + ClickExit + "wait 500\n";
  };
  // This first game is there for its colours file. It comes from the same PATTERNS clicks as the
  // second, so in the case "from another SAVE" the CRC has to tell that the colours belong to a
  // different game.
  ASSERT_EQ(RunProgram(patterns + buildAndSave(131)), 0) << ReadHostFile("out.txt");
  const std::string otherPalette = ReadHostFile("LASTGAME.PAL");
  const std::string otherGame = ReadHostFile("LASTGAME.MOS");
  ASSERT_EQ(otherGame.size(), 156003u) << "a 100-piece game";
  // The second run writes over the saved files and both shots, so the shots read below belong to
  // the 25-piece game.
  ASSERT_EQ(RunProgram(patterns + buildAndSave(145)), 0) << ReadHostFile("out.txt");
  const std::string game = ReadHostFile("LASTGAME.MOS");
  const std::string palette = ReadHostFile("LASTGAME.PAL");
  ASSERT_EQ(game.size(), 155776u) << "a 25-piece game, of the size it always had";
  ASSERT_EQ(palette.size(), 15u);
  const ShotFile afterPatterns = ReadShotFile("patterns.png");
  const ShotFile built = ReadShotFile("built.png");
  ASSERT_TRUE(afterPatterns.read && built.read);
  std::array<uint32_t, 16> startUp{};
  // Entries 0 to 11 hold their own number as the EGA code, and 12 to 15 take 2, 56, 7 and 63.
  // Entry 13, for example, reads index 13 - 12 = 1 and gets 56.
  for (int i = 0; i < 16; ++i)
    startUp[i] = EgaCodeToRgb(i == 0 ? 0 : i <= 11 ? i : std::array{2, 56, 7, 63}[i - 12]);
  // If the picture came with the start-up colours, the cases below could not tell colours that
  // were loaded from colours that were refused.
  ASSERT_NE(afterPatterns.rgb, startUp) << "the picture brings colours of its own";

  std::string damagedCrc = palette, outOfRange = palette;
  damagedCrc[13] = static_cast<char>(damagedCrc[13] ^ 0x10);
  // The CRC is taken over the game file only, so it still matches here. The code 64 has to be
  // refused by its range, 0 to 63.
  outOfRange[4] = static_cast<char>(64);
  const struct Case {
    const char* name;
    std::optional<std::string> paletteFile;  // none: no LASTGAME.PAL
    bool itsColours;
  } cases[] = {
      {"LASTGAME.PAL as SAVE wrote it", palette, true}, {"no LASTGAME.PAL", std::nullopt, false},
      {"cut short", palette.substr(0, 14), false},      {"a byte too long", palette + "x", false},
      {"its CRC damaged", damagedCrc, false},           {"a code above 63", outOfRange, false},
      {"from another SAVE", otherPalette, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("LASTGAME.PAL");
    if (c.paletteFile) WriteHostFile("LASTGAME.PAL", *c.paletteFile);
    ASSERT_EQ(RunProgram("wait 300\n" + ClickLoad + "wait 500\nshot loaded.png\n" + ClickExit + "wait 500\n"),
              0);
    EXPECT_EQ(ReadHostFile("out.txt"), "");
    const ShotFile loaded = ReadShotFile("loaded.png");
    ASSERT_TRUE(loaded.read);
    // A colours file that is refused must be refused whole. Even with one bad code among eleven,
    // all 16 entries have to be those of the start.
    EXPECT_EQ(loaded.rgb, c.itsColours ? afterPatterns.rgb : startUp);
    EXPECT_TRUE(PictureOf(loaded.pixels) == PictureOf(built.pixels))
        << "the game loaded, and no popup covers it";
    EXPECT_TRUE(ReadHostFile("LASTGAME.MOS") == game) << "LOAD leaves the saved game as it is";
  }
}

}  // namespace
