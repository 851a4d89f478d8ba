/*
 * Exercises a DOS-style file layer against real host files: text input and output, error numbers,
 * replacement in place, 8.3 names with aliases, directory searches and the kept folder listing.
 * The fixture gives each of its tests a fresh current directory and resets the layer's global
 * state before and after; the pure name rules are tested without it. Tests usually make host files
 * directly, act through DOS names and compare what the host then holds. A failure throws
 * ProgramHalt while checking is on; inside an IoCheckingOff scope it stays pending and blocks
 * further operations until IOResult takes it, so the order of those calls matters.
 */
#include "platform/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/files_in_place.h"
#include "platform/plain/dos_names.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/platform_state.h"
#include "support/host_files.h"

namespace {

namespace fs = std::filesystem;

// Replaces a file that is already there, which lets loops reuse one name. The ASSERT leaves this
// helper only; the calling test goes on after a failure.
void MakeFile(const std::string& hostName, const std::string& bytes) {
  std::ofstream out(hostName, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << hostName;
}

// A file that cannot be opened gives an empty string, just as an empty one does, so a test that
// expects "" needs another check that the file exists.
std::string HostContents(const std::string& hostName) {
  std::ifstream in(hostName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The host names in a directory, sorted.
std::vector<std::string> HostNames(const std::string& dir = ".") {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The first line of a file opened under its DOS name.
std::string FirstLine(const std::string& dosName) {
  // Runs under whatever checking the caller has set. With checking on, a name that resolves to
  // nothing ends in a ProgramHalt exception instead of an empty line.
  TextFile f;
  Assign(f, dosName);
  Reset(f);
  std::string line = ReadString(f);
  Close(f);
  return line;
}

// The part of a search result that tests compare. The defaulted equality lets whole vectors of
// entries be compared, order included.
struct Found {
  std::string name;
  uint8_t attr = 0;
  uint32_t size = 0;
  bool operator==(const Found&) const = default;
};

// Lets a failed comparison print readable entries. The attribute is widened to int because a
// uint8_t would be printed as a character.
std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << "{" << found.name << ", attr " << int{found.attr} << ", size " << found.size << "}";
}

// Every entry a search delivers, and the DosError that ended it.
std::vector<Found> Search(const std::string& mask, uint8_t attrMask, int& finalError) {
  std::vector<Found> found;
  SearchRec rec;
  FindFirst(mask, attrMask, rec);
  // The limit of 1000 ends the loop even if the search never reports its end; finalError is then
  // 0, which no caller expects.
  while (DosError == 0 && found.size() < 1000) {
    found.push_back({rec.name, rec.attr, rec.size});
    FindNext(rec);
  }
  finalError = DosError;
  return found;
}

// Each test runs in a fresh temporary directory made the current one.
class DosFilesTest : public ::testing::Test {
 protected:
  // The reset comes first so that a pending error or a DosError from an earlier test cannot block
  // the first operation here. mkdtemp writes the final name into the pattern itself, so dir_ can
  // be taken from it only after the call.
  void SetUp() override {
    ResetDosFiles();
    old_cwd_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "dos_files_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }
  // The current directory is changed back before the temporary one is removed. Files set to 0444
  // do not hinder the removal, which depends on the directory's permission, and an error is
  // swallowed so that tidying up cannot throw.
  void TearDown() override {
    ResetDosFiles();
    fs::current_path(old_cwd_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

 private:
  fs::path old_cwd_;
  fs::path dir_;
};

// ---- Reading ---------------------------------------------------------------------------

TEST_F(DosFilesTest, ReadCharReturnsBytesUnchangedAnd26AtTheEndWithoutAdvancing) {
  // The length is given because the content ends in a zero byte, which would otherwise be taken
  // for the end of the literal.
  MakeFile("chars.txt", std::string("A\x1A\r\n\0", 5));
  TextFile f;
  Assign(f, "chars.txt");
  Reset(f);
  const int expected[] = {'A', 26, 13, 10, 0};
  for (int byte : expected) {
    EXPECT_FALSE(AtPhysicalEnd(f)) << "a data byte 26 is no end";
    EXPECT_EQ(ReadChar(f), byte);
  }
  // Five bytes read, position five: the count includes the 26, the CR, the LF and the zero, none
  // of which is dropped or joined.
  EXPECT_EQ(TextFilePosition(f), 5);
  EXPECT_TRUE(AtPhysicalEnd(f));
  EXPECT_EQ(ReadChar(f), 26) << "first read at the end";
  EXPECT_EQ(ReadChar(f), 26) << "second read at the end";
  EXPECT_EQ(TextFilePosition(f), 5) << "reads at the end must not advance";
  EXPECT_EQ(IOResult(), 0);
  Close(f);
}

TEST_F(DosFilesTest, ReadBytesTakesTheBytesUnchangedAndStopsAtTheEnd) {
  const std::string bytes("\r\n\x1A\0xyz", 7);
  MakeFile("block.bin", bytes);
  IoCheckingOff unchecked;
  struct Case {
    const char* name;
    size_t skipFirst;  // bytes taken with ReadChar first
    size_t asked;
    std::string expected;
    int error;
  };
  const Case cases[] = {
      {"part of the file", 0, 3, bytes.substr(0, 3), 0},
      {"after single bytes, from where they stopped", 2, 4, bytes.substr(2, 4), 0},
      {"more than is left gives what is left", 3, 100, bytes.substr(3), 0},
      {"at the end nothing", 7, 5, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile f;
    Assign(f, "block.bin");
    Reset(f);
    for (size_t i = 0; i < c.skipFirst; ++i) ReadChar(f);
    // Filled with '?' and then cut to the count returned, so one comparison covers both count and
    // bytes. With 3 bytes skipped and 100 asked for, 4 of the 7 bytes are left, and the string
    // shrinks to those 4.
    std::string got(c.asked, '?');
    got.resize(ReadBytes(f, reinterpret_cast<uint8_t*>(got.data()), c.asked));
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(IOResult(), c.error);
    // Shows that block and single reads share one position. After skipping 2 and reading 4 the
    // next byte is number 6, the 'z'; once skipped and read add up to 7, the file is at its end
    // and 26 comes back.
    EXPECT_EQ(ReadChar(f), c.skipFirst + c.expected.size() < bytes.size()
                               ? static_cast<uint8_t>(bytes[c.skipFirst + c.expected.size()])
                               : 26)
        << "the next byte follows the block";
  }
  TextFile writing;
  Assign(writing, "other.bin");
  Rewrite(writing);
  uint8_t buffer[4] = {};
  EXPECT_EQ(ReadBytes(writing, buffer, 4), 0u);
  EXPECT_EQ(IOResult(), 104) << "a file open for writing is not open for input";
}

TEST_F(DosFilesTest, ReadIntegerTakesOneTokenAndLeavesItsTerminatorUnread) {
  // Bytes up to and including the space, 26 among them, are passed over before a token and end it
  // after. The terminator is left for the next read: after "42 7" gives 42, the next character is
  // the space. A next character of 26 can be a data byte, as after "+7", or the end of the file,
  // as after "123". Blanks alone give 0 without an error.
  struct Case {
    const char* name;
    std::string content;
    int32_t expected;
    int nextChar;
  } cases[] = {
      {"leading control bytes and spaces", std::string("\x01\t \r\n\x1A  42 7", 12), 42, ' '},
      {"hex", "$1F\r\n", 31, 13},
      {"lower-case hex", "$abc ", 0xABC, ' '},
      {"negative", "-12\t", -12, '\t'},
      {"plus sign", "+7\x1A", 7, 26},
      {"negative hex", "-$10 ", -16, ' '},
      {"token ends at the end of the file", "123", 123, 26},
      {"largest value", "2147483647\r", 2147483647, 13},
      {"smallest value", "-2147483648\r", -2147483647 - 1, 13},
      {"largest hex", "$7FFFFFFF\n", 2147483647, 10},
      {"leading zeros", "007 ", 7, ' '},
      {"only blanks before the end", " \r\n\t ", 0, 26},
      {"empty file", "", 0, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round writes num.txt afresh, and the TextFile of the round before has closed itself at
    // the end of its scope.
    MakeFile("num.txt", c.content);
    TextFile f;
    Assign(f, "num.txt");
    Reset(f);
    EXPECT_EQ(ReadInteger(f), c.expected);
    EXPECT_EQ(ReadChar(f), c.nextChar);
    EXPECT_EQ(IOResult(), 0);
  }
}

TEST_F(DosFilesTest, ReadIntegerReadsSuccessiveNumbersThenZeroAtTheEnd) {
  MakeFile("nums.txt", "12 -7\r\n$FF\r\n");
  TextFile f;
  Assign(f, "nums.txt");
  Reset(f);
  EXPECT_EQ(ReadInteger(f), 12);
  EXPECT_EQ(ReadInteger(f), -7);
  EXPECT_EQ(ReadInteger(f), 255);
  // The last call passes over the final CR LF and meets the end. Neither its value nor IOResult
  // tells this zero from a 0 written in the file.
  EXPECT_EQ(ReadInteger(f), 0);
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(DosFilesTest, ReadIntegerRejectsTokensThatAreNoInteger) {
  // A token counts as a whole: "12a" is not read as 12. Hexadecimal has the same upper limit as
  // decimal, so "$80000000" is refused rather than wrapped to a negative number, and a sign may
  // stand only once and only before the "$".
  const char* tokens[] = {"12a", "2147483648", "-2147483649", "$",   "-",          "+-1",
                          "$G",  "1$2",        "0x10",        "1.5", "$100000000", "$80000000",
                          "--1", "1-",         "$-1",         "a",   "1,000",      "99999999999"};
  for (const char* token : tokens) {
    SCOPED_TRACE(token);
    // The 5 behind the bad token shows where reading stopped. Had "12a" been left at its 'a', the
    // second ReadInteger would fail instead of giving 5.
    MakeFile("num.txt", std::string(token) + " 5");
    TextFile f;
    Assign(f, "num.txt");
    Reset(f);
    {
      // Checking is off for the failing read alone. The error has to be taken with IOResult before
      // the next read, which runs with checking on and would stop at a pending error.
      IoCheckingOff off;
      ReadInteger(f);
    }
    EXPECT_EQ(IOResult(), InvalidNumericFormatError);
    EXPECT_EQ(IOResult(), 0) << "IOResult clears the error";
    EXPECT_EQ(ReadInteger(f), 5) << "the whole token was consumed";
  }
}

TEST_F(DosFilesTest, InvalidIntegerWithCheckingOnStopsWithReportNamingTheFile) {
  MakeFile("SCORES.DAT", "12a\r\n");
  TextFile f;
  Assign(f, "scores.dat");
  Reset(f);
  try {
    ReadInteger(f);
    FAIL() << "ReadInteger returned";
  } catch (const ProgramHalt& halt) {
    EXPECT_EQ(halt.exitCode, 106);
    EXPECT_NE(halt.report.find("106"), std::string::npos) << halt.report;
    // The report shows the name as it was assigned, "scores.dat", not the host's spelling
    // SCORES.DAT.
    EXPECT_NE(halt.report.find("scores.dat"), std::string::npos) << halt.report;
  }
}

TEST_F(DosFilesTest, PendingErrorBlocksLaterOperationsUntilIOResult) {
  MakeFile("data.txt", "x 5\r\n");
  TextFile f;
  Assign(f, "data.txt");
  Reset(f);
  IoCheckingOff off;
  // The token "x" is used up and leaves error 106 pending. The next read and the Reset of another
  // file are then skipped: no byte is taken, and the error 2 that missing.txt would give never
  // appears.
  EXPECT_EQ(ReadInteger(f), 0);
  EXPECT_EQ(ReadChar(f), 26) << "blocked read gives nothing";
  TextFile other;
  Assign(other, "missing.txt");
  Reset(other);
  EXPECT_EQ(IOResult(), InvalidNumericFormatError) << "the first error stays, the blocked reset adds none";
  EXPECT_EQ(ReadChar(f), ' ') << "the blocked read consumed nothing";
  EXPECT_EQ(ReadInteger(f), 5);
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(DosFilesTest, PendingErrorLeftOverStopsTheNextCheckedOperation) {
  TextFile f;
  Assign(f, "missing.txt");
  {
    IoCheckingOff off;
    // Leaves error 2 pending beyond the scope. Checking is on again afterwards, but nothing is
    // thrown until the next file operation runs.
    Reset(f);
  }
  TextFile g;
  Assign(g, "other.txt");
  try {
    Rewrite(g);
    FAIL() << "Rewrite returned";
  } catch (const ProgramHalt& halt) {
    // The halt carries the number of the earlier Reset, although the operation that stops is a
    // Rewrite of a different file.
    EXPECT_EQ(halt.exitCode, FileNotFoundError);
  }
  EXPECT_TRUE(HostNames().empty()) << "the blocked rewrite created nothing";
}

TEST_F(DosFilesTest, ReadStringStopsBeforeCarriageReturnAndReadLineSkipsTheLineEnd) {
  MakeFile("lines.txt", "first\r\nsecond\rthird\n\rlast");
  TextFile f;
  Assign(f, "lines.txt");
  Reset(f);
  EXPECT_EQ(ReadString(f), "first");
  // Repeating ReadString never gets past a line end. A loop over lines needs ReadLine, or has to
  // take the CR and LF itself.
  EXPECT_EQ(ReadString(f), "") << "the CR stays unread";
  EXPECT_EQ(ReadChar(f), 13);
  EXPECT_EQ(ReadChar(f), 10);
  EXPECT_EQ(ReadString(f), "second");
  ReadLine(f);  // lone CR: the following 't' stays
  EXPECT_EQ(ReadString(f), "third\n") << "LF alone is no line end";
  ReadLine(f);
  EXPECT_EQ(ReadString(f), "last");
  ReadLine(f);  // at the end it just stops
  EXPECT_EQ(ReadChar(f), 26);
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(DosFilesTest, ReadLineConsumesOneLineFeedAfterTheCarriageReturn) {
  // ReadLine skips to the next CR, takes it and takes one LF if that follows directly. An LF on
  // the way is ordinary data: in "ab\ncd\r\nef" the skip runs on to the CR LF, and 'e' is next. A
  // second LF or a second CR belongs to the following line, and without any CR the skip ends with
  // the file.
  struct Case {
    const char* name;
    std::string content;
    int nextChar;
  } cases[] = {
      {"CR LF then text", "ab\r\ncd", 'c'},
      {"CR LF LF", "ab\r\n\ncd", '\n'},
      {"CR CR", "ab\r\rcd", '\r'},
      {"lone CR", "ab\rcd", 'c'},
      {"LF only is skipped over", "ab\ncd\r\nef", 'e'},
      {"no line end", "abc", 26},
      {"CR at the end", "abc\r", 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFile("lines.txt", c.content);
    TextFile f;
    Assign(f, "lines.txt");
    Reset(f);
    ReadLine(f);
    EXPECT_EQ(ReadChar(f), c.nextChar);
  }
}

TEST_F(DosFilesTest, ReadStringTakesAtMost255Bytes) {
  MakeFile("long.txt", std::string(300, 'x') + "\r\n");
  TextFile f;
  Assign(f, "long.txt");
  Reset(f);
  // A longer line is not cut off: the rest waits for the next call, 255 bytes and then 45 of the
  // 300, and the CR still follows.
  EXPECT_EQ(ReadString(f), std::string(255, 'x'));
  EXPECT_EQ(ReadString(f), std::string(45, 'x'));
  EXPECT_EQ(ReadChar(f), 13);
}

// ---- Writing ---------------------------------------------------------------------------

TEST_F(DosFilesTest, WritesProduceExactBytesUnderTheUpperCaseName) {
  TextFile f;
  Assign(f, "lastgame.mos");
  Rewrite(f);
  WriteString(f, "Score");
  WriteChar(f, ':');
  // Numbers are written without padding or separator, so -42 followed by 0 reads "-420" in the
  // file.
  WriteInteger(f, -42);
  WriteInteger(f, 0);
  WriteLineEnd(f);
  WriteInteger(f, 2147483647);
  // A byte above 127 goes out as that one byte, with no conversion to a host character encoding.
  WriteChar(f, 0xE9);
  WriteLineEnd(f);
  Close(f);
  EXPECT_EQ(HostNames(), std::vector<std::string>{"LASTGAME.MOS"});
  EXPECT_EQ(HostContents("LASTGAME.MOS"), "Score:-420\r\n2147483647\xE9\r\n");
  EXPECT_EQ(FirstLine("LastGame.Mos"), "Score:-420");
}

TEST_F(DosFilesTest, RewriteTruncatesAnExistingFileFoundWithoutRegardToCase) {
  MakeFile("old.txt", "a long old content");
  TextFile f;
  Assign(f, "OLD.TXT");
  // The file is found under the host's spelling and keeps it; only a file newly made gets the
  // upper-case name. The new text is shorter than the old, so a missing truncation would leave a
  // tail.
  Rewrite(f);
  WriteString(f, "new");
  Close(f);
  EXPECT_EQ(HostNames(), std::vector<std::string>{"old.txt"});
  EXPECT_EQ(HostContents("old.txt"), "new");
}

TEST_F(DosFilesTest, RewriteCreatesInsideAnExistingDirectoryFoundWithoutRegardToCase) {
  fs::create_directory("Saves");
  TextFile f;
  // The drive is dropped, "saves" finds the host's "Saves", and the last part, being new, is made
  // in upper case.
  Assign(f, "C:saves\\slot1.sav");
  Rewrite(f);
  WriteString(f, "1");
  Close(f);
  EXPECT_EQ(HostNames("Saves"), std::vector<std::string>{"SLOT1.SAV"});
}

TEST_F(DosFilesTest, DestructorClosesAnOpenFileSilently) {
  {
    TextFile f;
    Assign(f, "open.txt");
    Rewrite(f);
    WriteString(f, "abc");
  }
  // The text was still to be flushed when the scope ended, so the destructor has to write it out
  // and not merely release the handle.
  EXPECT_EQ(HostContents("OPEN.TXT"), "abc");
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(DosFilesTest, FailedFlushOnCloseIsWriteError) {
  // The file may not grow past 2 bytes, so the buffered bytes fail to reach it at Close.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default the signal raised by a write beyond the limit ends the process. Ignored, it lets
  // the write fail with an error, which is what the test needs.
  const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so an ordinary process may raise the
  // soft one again at the end.
  small.rlim_cur = 2;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  TextFile f;
  Assign(f, "FULL.TXT");
  Rewrite(f);
  WriteString(f, "lost");
  {
    IoCheckingOff off;
    Close(f);
  }
  EXPECT_EQ(IOResult(), DiskWriteError);
  // The file counts as closed even though its bytes were lost, so the same variable can be opened
  // again right away.
  EXPECT_FALSE(TextFileOpen(f));
  Rewrite(f);
  WriteString(f, "lost");
  WriteLineEnd(f);
  try {
    Close(f);
    // Not FAIL, which would return from the test at once and leave the size limit and the signal
    // setting in force for the tests after it.
    ADD_FAILURE() << "Close returned";
  } catch (const ProgramHalt& halt) {
    EXPECT_EQ(halt.exitCode, DiskWriteError);
    EXPECT_NE(halt.report.find("(close FULL.TXT)"), std::string::npos) << halt.report;
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);
}

// ---- Errors ----------------------------------------------------------------------------

TEST_F(DosFilesTest, FailuresGiveTheirNumberWithOrWithoutChecking) {
  MakeFile("in.txt", "12a\r\n");
  MakeFile("locked.txt", "keep");
  fs::create_directory("folder");
  ASSERT_EQ(chmod("locked.txt", 0444), 0);
  // The actions capture nothing and open their own TextFile, so each can run twice, first with
  // checking on and then off. In each one the failing call comes last. The numbers separate the
  // cases: 2 when only the last name is not found, 3 when the folder part is missing or is a file,
  // 5 for a folder or a read-only file, 103 for a file not open, 104 and 105 for one open in the
  // other direction.
  struct Case {
    const char* name;
    void (*action)();
    int error;
    const char* reportPart;
  } cases[] = {
      {"reset of a missing file",
       [] {
         TextFile f;
         Assign(f, "missing.txt");
         Reset(f);
       },
       2, "(reset missing.txt)"},
      {"reset in a missing directory",
       [] {
         TextFile f;
         Assign(f, "nodir\\in.txt");
         Reset(f);
       },
       3, "(reset nodir\\in.txt)"},
      {"reset through a file taken as directory",
       [] {
         TextFile f;
         Assign(f, "in.txt\\x");
         Reset(f);
       },
       3, "(reset in.txt\\x)"},
      {"reset of a directory",
       [] {
         TextFile f;
         Assign(f, "FOLDER");
         Reset(f);
       },
       5, "(reset FOLDER)"},
      {"reset of a name ending in a separator",
       [] {
         TextFile f;
         Assign(f, "folder\\");
         Reset(f);
       },
       2, "(reset folder\\)"},
      {"rewrite in a missing directory",
       [] {
         TextFile f;
         Assign(f, "nodir/out.txt");
         Rewrite(f);
       },
       3, "(rewrite nodir/out.txt)"},
      {"rewrite of a directory",
       [] {
         TextFile f;
         Assign(f, "folder");
         Rewrite(f);
       },
       5, "(rewrite folder)"},
      {"rewrite of a read-only file",
       [] {
         TextFile f;
         Assign(f, "LOCKED.TXT");
         Rewrite(f);
       },
       5, "(rewrite LOCKED.TXT)"},
      {"read from a file open for writing",
       [] {
         TextFile f;
         Assign(f, "out.txt");
         Rewrite(f);
         ReadChar(f);
       },
       104, "(read out.txt)"},
      {"skip line in a file open for writing",
       [] {
         TextFile f;
         Assign(f, "out.txt");
         Rewrite(f);
         ReadLine(f);
       },
       104, "(read out.txt)"},
      {"write to a file open for reading",
       [] {
         TextFile f;
         Assign(f, "in.txt");
         Reset(f);
         WriteString(f, "x");
       },
       105, "(write in.txt)"},
      {"line end to a file open for reading",
       [] {
         TextFile f;
         Assign(f, "in.txt");
         Reset(f);
         WriteLineEnd(f);
       },
       105, "(write in.txt)"},
      {"read from a file never opened",
       [] {
         TextFile f;
         Assign(f, "in.txt");
         ReadInteger(f);
       },
       103, "(read in.txt)"},
      {"write to a closed file",
       [] {
         TextFile f;
         Assign(f, "out.txt");
         Rewrite(f);
         Close(f);
         WriteInteger(f, 1);
       },
       103, "(write out.txt)"},
      {"close of a closed file",
       [] {
         TextFile f;
         Assign(f, "in.txt");
         Reset(f);
         Close(f);
         Close(f);
       },
       103, "(close in.txt)"},
      {"invalid integer",
       [] {
         TextFile f;
         Assign(f, "in.txt");
         Reset(f);
         ReadInteger(f);
       },
       106, "(read in.txt)"},
      {"erase of a missing file", [] { EraseFile("missing.txt"); }, 2, "(erase missing.txt)"},
      {"erase in a missing directory", [] { EraseFile("nodir\\x.txt"); }, 3, "(erase nodir\\x.txt)"},
      {"erase of a directory", [] { EraseFile("folder"); }, 5, "(erase folder)"},
      {"erase of a read-only file", [] { EraseFile("locked.txt"); }, 5, "(erase locked.txt)"},
      {"end test on a file open for writing",
       [] {
         TextFile f;
         Assign(f, "out.txt");
         Rewrite(f);
         Eof(f);
       },
       104, "(eof out.txt)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.action();
      ADD_FAILURE() << "no stop with checking on";
    } catch (const ProgramHalt& halt) {
      EXPECT_EQ(halt.exitCode, c.error);
      // The report part holds the operation and the name exactly as assigned, separators and
      // letter case included, so "nodir\in.txt" is not shown in a resolved form.
      EXPECT_NE(halt.report.find(c.reportPart), std::string::npos) << halt.report;
    }
    {
      IoCheckingOff off;
      c.action();
    }
    // The same number must come back without an exception, and the TextFile's destructor, which
    // has run by now, must neither change nor clear it. The second IOResult shows that the first
    // one took the error.
    EXPECT_EQ(IOResult(), c.error) << "with checking off";
    EXPECT_EQ(IOResult(), 0);
  }
  // The refused rewrites and erases must not have touched their targets: a truncation before the
  // permission check would show here as an empty locked.txt.
  EXPECT_EQ(HostContents("locked.txt"), "keep");
  EXPECT_EQ(HostContents("in.txt"), "12a\r\n");
  EXPECT_TRUE(fs::is_directory("folder"));
}

TEST_F(DosFilesTest, EofIsThePhysicalEndAndA26BeforeItIsData) {
  MakeFile("tail.bin", std::string("x\x1A", 2));
  MakeFile("empty.bin", "");
  TextFile f;
  Assign(f, "TAIL.BIN");
  Reset(f);
  // ReadChar gives 26 both for a data byte 26 and at the end, so Eof is what tells the two apart.
  // A loop that stops at the first 26 would lose the rest of a binary file.
  EXPECT_FALSE(Eof(f));
  EXPECT_EQ(ReadChar(f), 'x');
  EXPECT_FALSE(Eof(f)) << "a byte 26 is still to read";
  EXPECT_EQ(ReadChar(f), 26);
  EXPECT_TRUE(Eof(f));
  EXPECT_TRUE(Eof(f)) << "the test itself consumes nothing";
  Close(f);
  Assign(f, "empty.bin");
  Reset(f);
  EXPECT_TRUE(Eof(f));
  Close(f);
  EXPECT_EQ(IOResult(), 0);
}

// What a write in place left: the host names of the folder and what each holds.
std::vector<std::pair<std::string, std::string>> Folder(const std::string& dir = ".") {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : HostNames(dir))
    files.emplace_back(name,
                       fs::is_directory(dir + "/" + name) ? "(folder)" : HostContents(dir + "/" + name));
  return files;
}

// Replaces a file by one string. The callback writes to the open temporary, whose name is built
// from newName; it holds text by reference, which is enough because it runs before the call
// returns.
bool WriteText(const std::string& name, const std::string& newName, const std::string& text) {
  return WriteFileInPlace(name, newName, [&](TextFile& f) { WriteString(f, text); });
}

TEST_F(DosFilesTest, WriteFileInPlacePutsTheNewFileInTheTargetsPlace) {
  // An existing target, found without regard to case, keeps its host spelling.
  MakeFile("Game.Sav", "old");
  EXPECT_TRUE(WriteText("game.sav", "GAME.NEW", "new content"));
  // The comparison covers the complete folder, so it also shows that no temporary based on
  // GAME.NEW was left.
  EXPECT_EQ(Folder(), (std::vector<std::pair<std::string, std::string>>{{"Game.Sav", "new content"}}));
  // A new target gets the upper-case name, also inside a directory found without regard to case.
  fs::create_directory("Saves");
  EXPECT_TRUE(WriteText("saves\\slot.sav", "saves\\slot.new", "first"));
  EXPECT_EQ(Folder("Saves"), (std::vector<std::pair<std::string, std::string>>{{"SLOT.SAV", "first"}}));
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(DosFilesTest, WriteFileInPlaceRefusesWhatItMustNotReplaceAndLeavesNothingBehind) {
  MakeFile("LOCKED.TXT", "keep");
  ASSERT_EQ(chmod("LOCKED.TXT", 0444), 0);
  fs::create_directory("Folder");
  // Taken after the setup and compared after each case. The read-only target is the subtle one: a
  // host rename goes by the folder's permission and would replace LOCKED.TXT, so the refusal needs
  // a check of its own.
  const auto before = Folder();
  const struct {
    const char* what;
    const char* name;
    const char* newName;
  } cases[] = {
      {"a read-only target", "locked.txt", "LOCKED.NEW"},
      {"a directory", "FOLDER", "FOLDER.NEW"},
      {"a target in a missing directory", "nodir\\game.sav", "GAME.NEW"},
      {"a new file in a missing directory", "GAME.SAV", "nodir\\game.new"},
      {"a new file without a name", "GAME.SAV", ".NEW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(WriteText(c.name, c.newName, "lost"));
    EXPECT_EQ(Folder(), before) << "the target as it was, and no temporary left";
    EXPECT_EQ(IOResult(), 0) << "never an error left pending";
  }
  // A write that fails part way leaves no more than one that never began.
  ScopedFileFault full({FileFaultKind::Write, "GAME.NEW", 2});
  EXPECT_FALSE(WriteText("GAME.SAV", "GAME.NEW", "lost"));
  EXPECT_EQ(Folder(), before);
}

TEST_F(DosFilesTest, IoCheckingOffNestsAndResetDosFilesClearsEverything) {
  {
    IoCheckingOff outer;
    { IoCheckingOff inner; }
    EraseFile("missing.txt");  // still off after the inner scope ends
    EXPECT_EQ(IOResult(), FileNotFoundError);
    // This error is left pending, and DosError is set by hand, so that the reset below has
    // something of each kind to clear.
    EraseFile("missing.txt");
    DosError = 18;
    ResetDosFiles();
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(DosError, 0);
    EXPECT_THROW(EraseFile("missing.txt"), ProgramHalt) << "checking is on again";
  }
  // The reset switched checking on while outer was still alive. When outer ends it must not undo
  // or unbalance that, so checking has to be on here as well.
  EXPECT_THROW(EraseFile("missing.txt"), ProgramHalt);
}

// ---- Names -----------------------------------------------------------------------------

TEST_F(DosFilesTest, NamesResolveWithoutRegardToCaseAndDrive) {
  fs::create_directories("Data/Levels");
  MakeFile("Data/Levels/level1.dat", "level one\r\n");
  MakeFile("Data/readme.TXT", "readme\r\n");
  struct Case {
    // The spellings cover letter case, a drive in front, both separators, a doubled separator and
    // a step up through "..", each of which must reach the same host file.
    const char* dosName;
    const char* firstLine;
  } cases[] = {
      {"Data/Levels/level1.dat", "level one"},     {"DATA\\LEVELS\\LEVEL1.DAT", "level one"},
      {"data/levels/Level1.Dat", "level one"},     {"c:data\\levels\\level1.dat", "level one"},
      {"DATA\\\\LEVELS\\LEVEL1.DAT", "level one"}, {"data\\README.txt", "readme"},
      {"data\\levels\\..\\readme.txt", "readme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dosName);
    EXPECT_EQ(FirstLine(c.dosName), c.firstLine);
    EXPECT_TRUE(FileOpensForReadWrite(c.dosName));
  }
  // This path runs through the fixture's own folder, whose name is longer than 8.3 allows. Such a
  // part must therefore be found under its host spelling too, behind a drive and with forward
  // slashes.
  const std::string absolute = "C:" + (fs::current_path() / "DATA" / "README.TXT").string();
  EXPECT_EQ(FirstLine(absolute), "readme") << absolute;
}

TEST_F(DosFilesTest, ListedNamesWinOverOtherSpellings) {
  MakeFile("CASE.TXT", "upper\r\n");
  // Both host names want the DOS name CASE.TXT. Host order puts capitals first, so the upper-case
  // file gets it, and from then on even the exact host spelling "case.txt" opens the other file.
  // The test needs a host that tells letter case apart.
  MakeFile("case.txt", "lower\r\n");
  int error = -1;
  const std::vector<Found> found = Search("*.*", 0, error);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "CASE.TXT");
  EXPECT_EQ(found[1].name, "CASE~1.TXT") << "the second spelling of a taken name gets an alias";
  EXPECT_EQ(FirstLine("CASE.TXT"), "upper");
  EXPECT_EQ(FirstLine("case.txt"), "upper") << "case.txt in any case is the listed CASE.TXT";
  EXPECT_EQ(FirstLine("Case.Txt"), "upper");
  EXPECT_EQ(FirstLine("case~1.txt"), "lower");
}

// DOS has no name with nothing before its point: whatever the host holds under such a
// spelling, the file services find no file there and make none.
TEST_F(DosFilesTest, ANameWithNothingBeforeItsPointNamesNoFile) {
  MakeFile(".pcx", "hidden");
  MakeFile(".X.pcx", "hidden too");
  fs::create_directory("sub");
  MakeFile("sub/.pcx", "deeper");
  IoCheckingOff unchecked;
  // What counts is the first point: ".X.pcx" has a second one and is refused just the same. The
  // names in the subfolder show that the rule applies to the last part of a path.
  for (const std::string name : {".pcx", ".PCX", ".X.pcx", "sub\\.pcx", "SUB/.PCX"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(FileOpensForReadWrite(name));
    TextFile f;
    Assign(f, name);
    Reset(f);
    EXPECT_EQ(IOResult(), FileNotFoundError);
    EraseFile(name);
    EXPECT_EQ(IOResult(), FileNotFoundError);
    // Reading and erasing report 2, since no such file is found; creating reports 3, since no file
    // of that name can exist in any folder.
    Rewrite(f);
    EXPECT_EQ(IOResult(), PathNotFoundError) << "no such file can be made";
  }
  EXPECT_EQ(HostContents(".pcx"), "hidden");
  EXPECT_EQ(HostContents(".X.pcx"), "hidden too");
  EXPECT_EQ(HostContents("sub/.pcx"), "deeper");
  EXPECT_EQ(HostNames(), (std::vector<std::string>{".X.pcx", ".pcx", "sub"})) << "nothing made beside them";
  TextFile dot;
  Assign(dot, "sub\\..");
  Reset(dot);
  EXPECT_EQ(IOResult(), AccessDeniedError) << "\"..\" is still the folder above";
}

TEST_F(DosFilesTest, ReadOnlyFilesAreDetectedFromTheOwnerWriteBit) {
  MakeFile("locked.dat", "safe\r\n");
  MakeFile("open.dat", "free\r\n");
  fs::create_directory("dir");
  ASSERT_EQ(chmod("locked.dat", 0444), 0);
  struct Case {
    const char* name;
    // True only for an existing, writable, ordinary file. An empty name, a folder, a missing file
    // and a bad path all give false instead of an error.
    bool opens;
  } cases[] = {
      {"open.dat", true},
      {"OPEN.DAT", true},
      {"locked.dat", false},
      {"LOCKED.DAT", false},
      {"", false},
      {"dir", false},
      {"missing.dat", false},
      {"nodir\\open.dat", false},
      {"open.dat\\x", false},
  };
  {
    IoCheckingOff off;
    for (const Case& c : cases) EXPECT_EQ(FileOpensForReadWrite(c.name), c.opens) << "'" << c.name << "'";
  }
  // The same table again with checking on: a false answer must not throw, and nothing may stay
  // pending after either pass.
  for (const Case& c : cases)
    EXPECT_EQ(FileOpensForReadWrite(c.name), c.opens) << "checked: '" << c.name << "'";
  EXPECT_EQ(IOResult(), 0) << "the test records no error";
  EXPECT_EQ(FirstLine("Locked.Dat"), "safe") << "a read-only file still reads";
  EXPECT_EQ(HostContents("open.dat"), "free\r\n") << "the test leaves the file as it was";
  {
    IoCheckingOff off;
    EraseFile("LOCKED.DAT");
  }
  // The host decides a removal by the folder's permission and would allow this one, so the file
  // layer has to refuse a read-only file by itself, as DOS does.
  EXPECT_EQ(IOResult(), AccessDeniedError);
  EXPECT_TRUE(fs::exists("locked.dat"));
  ASSERT_EQ(chmod("locked.dat", 0644), 0);
  EXPECT_TRUE(FileOpensForReadWrite("locked.dat")) << "writable again";
}

TEST_F(DosFilesTest, EraseFileRemovesTheHostFileItResolvesTo) {
  MakeFile("keep.txt", "");
  MakeFile("Gone.Txt", "");
  MakeFile("A Long File Name.txt", "");
  EraseFile("GONE.TXT");
  // The alias works without a search before it. "A Long File Name" loses its spaces, its first six
  // letters give ALONGF, and ~1 is the first free number.
  EraseFile("alongf~1.txt");
  EXPECT_EQ(HostNames(), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(IOResult(), 0);
}

TEST(DosNameRules, IsValid83Name) {
  // A valid name has one to eight characters, and if a point follows, one to three more behind it.
  // So "A" is valid but "A." is not, and a second point, a space or a byte outside the permitted
  // set rules a name out. Lower case is accepted: validity does not depend on letter case.
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"README.TXT", true},   {"readme.txt", true},  {"A", true},         {"ABCDEFGH.ABC", true},
      {"A.B", true},          {"FILE_1.$$$", true},  {"{X}~1.~#!", true}, {"A'B(C)D.%&`", true},
      {"@^-.", false},        {"@^-.-", true},       {"12345678", true},  {"", false},
      {".bashrc", false},     {".", false},          {"..", false},       {"ABCDEFGHI.TXT", false},
      {"ABCDEFGHI", false},   {"A.ABCD", false},     {"A.", false},       {"A.B.C", false},
      {"MY FILE.TXT", false}, {"FILE+1.TXT", false}, {"a,b", false},      {"\xC3\xA9.txt", false},
      {"A[1].TXT", false},    {"A=B", false},        {"A;B", false},      {"TAB\t.TXT", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValid83Name(c.name), c.valid) << "'" << c.name << "'";
}

// Names given out before stay with their entries while they are there; the others are named
// around them by the rule of a first listing.
TEST(DosNameRules, GivenNamesStayWithTheirEntries) {
  const struct Case {
    const char* name;
    std::vector<std::string> hosts;  // sorted
    // Maps a host name to the DOS name it was shown under before. An entry for a host that is no
    // longer listed reserves nothing.
    GivenDosNames given;
    // Without a value every host gets a name. With "PCX" only the hosts of that extension do, and
    // the others keep their place in the result as empty strings.
    std::optional<std::string> extensionField;
    // Runs parallel to hosts. In the second case "zebra long name.pcx" holds ZEBRAL~1.PCX from
    // before, so "zebra long a.pcx" gets ZEBRAL~2.PCX although it sorts first.
    std::vector<std::string> expected;
  } cases[] = {
      {"nothing given: aliases numbered in host order",
       {"zebra long a.pcx", "zebra long name.pcx"},
       {},
       std::nullopt,
       {"ZEBRAL~1.PCX", "ZEBRAL~2.PCX"}},
      {"a newcomer sorting first takes the next number",
       {"zebra long a.pcx", "zebra long name.pcx"},
       {{"zebra long name.pcx", "ZEBRAL~1.PCX"}},
       std::nullopt,
       {"ZEBRAL~2.PCX", "ZEBRAL~1.PCX"}},
      {"a number given back is the smallest free again",
       {"zebra long b.pcx", "zebra long c.pcx"},
       {{"zebra long c.pcx", "ZEBRAL~2.PCX"}},
       std::nullopt,
       {"ZEBRAL~1.PCX", "ZEBRAL~2.PCX"}},
      {"a name given to an entry that is gone holds nothing",
       {"zebra long a.pcx"},
       {{"zebra long name.pcx", "ZEBRAL~1.PCX"}},
       std::nullopt,
       {"ZEBRAL~1.PCX"}},
      {"an 8.3 name shown for one spelling stays with it when an upper-case twin comes",
       {"CAT.PCX", "cat.pcx"},
       {{"cat.pcx", "CAT.PCX"}},
       std::nullopt,
       {"CAT~1.PCX", "CAT.PCX"}},
      {"a valid 8.3 name that an alias holds is aliased itself",
       {"ABCDEF~1.TXT", "abcdefgh ijk.txt"},
       {{"abcdefgh ijk.txt", "ABCDEF~1.TXT"}},
       std::nullopt,
       {"ABCDEF~2.TXT", "ABCDEF~1.TXT"}},
      {"one extension alone keeps its given names",
       {"my holiday.jpeg", "zebra long a.pcx", "zebra long name.pcx"},
       {{"my holiday.jpeg", "MYHOLI~1.JPE"}, {"zebra long name.pcx", "ZEBRAL~1.PCX"}},
       "PCX",
       {"", "ZEBRAL~2.PCX", "ZEBRAL~1.PCX"}},
  };
  for (const Case& c : cases) EXPECT_EQ(DosNamesOf(c.hosts, c.extensionField, c.given), c.expected) << c.name;
}

TEST(DosNameRules, MaskMatches) {
  struct Case {
    // Name and extension are matched as separate fields. A star fills the rest of its field and
    // what follows it there is ignored, so "*AB.TXT" takes XYZ.TXT. A question mark also matches
    // nothing at the end of a field, so "LEVEL?" takes LEVEL, while "A?C" does not take AC. Fields
    // are cut to eight and three characters, and a mask without a point asks for names without an
    // extension.
    const char* mask;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"*.", "GAME", true},
      {"*.", "GAME.TXT", false},
      {"*.PCX", "photo.pcx", true},
      {"*.pcx", "PHOTO.PCX", true},
      {"*.PCX", "PHOTO.PC", false},
      {"A?C.*", "ABC.DAT", true},
      {"A?C.*", "AC.DAT", false},
      {"A?C", "ABC", true},
      {"???.*", "AB.X", true},
      {"???.*", "ABCD.X", false},
      {"SAVE*.MOS", "SAVE12.MOS", true},
      {"SAVE*.MOS", "SAV.MOS", false},
      {"*AB.TXT", "XYZ.TXT", true},
      {"LEVEL?.DAT", "LEVEL.DAT", true},
      {"LEVEL?.DAT", "LEVEL10.DAT", false},
      {"GAME.*", "GAME", true},
      {"README.TXT", "readme.txt", true},
      {"README.TXT", "README.TX", false},
      {"LONGNAMEX.TXT", "LONGNAME.TXT", true},
      {"*.T*", "A.TXT", true},
      {"*.T*", "A.DAT", false},
      {"*.T*", "A", false},
      {"????????.???", "A", true},
      {"?", "AB", false},
      {"", "A", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaskMatches(c.mask, c.name), c.matches) << "mask '" << c.mask << "' name '" << c.name << "'";
}

TEST(DosNameRules, FSplit) {
  struct Case {
    const char* path;
    // The folder part runs up to the last backslash or colon; a forward slash is an ordinary
    // character here, so "dir/file.txt" has no folder part. The extension begins at the first
    // point after that. The name is cut to 8 characters and the extension to 4 with its point:
    // "x.tar.gz" gives "x" and ".tar", and the rest is dropped.
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"C:\\GAME\\SAVE.MOS", "C:\\GAME\\", "SAVE", ".MOS"},
      {"SAVE.MOS", "", "SAVE", ".MOS"},
      {"A:FILE", "A:", "FILE", ""},
      {"DIR\\SUB.D\\NAME", "DIR\\SUB.D\\", "NAME", ""},
      {"LONGFILENAME.TEXT", "", "LONGFILE", ".TEX"},
      {"x.tar.gz", "", "x", ".tar"},
      {"DIR\\", "DIR\\", "", ""},
      {".hidden", "", "", ".hid"},
      {"", "", "", ""},
      {"dir/file.txt", "", "dir/file", ".txt"},
      {"C:\\A\\B:C.D", "C:\\A\\B:", "C", ".D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Filled beforehand so that a part that is not in the path must be set to empty, not just left
    // alone.
    std::string dir = "old", name = "old", ext = "old";
    FSplit(c.path, dir, name, ext);
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(ext, c.ext);
  }
}

// ---- Directory search ------------------------------------------------------------------

TEST_F(DosFilesTest, SearchListsShortNamesAndAliasesInHostOrder) {
  // Names that break the 8.3 rule in different ways. Spaces are dropped and characters not
  // permitted become "_", so "a+b=c.t,t" is A_B_C~1.T_T. The extension is taken after the last
  // point and cut to three: "Budget.2024.xlsx" is BUDGET~1.XLS. Even the short "x y" needs an
  // alias, because of its space.
  const char* hostNames[] = {"My Holiday Photo.pcx",
                             "My Holiday Video.mpeg",
                             "My Holiday Video.pcx",
                             "notes.txt",
                             ".hidden",
                             "abcdefghij",
                             "Budget.2024.xlsx",
                             "x y",
                             "a+b=c.t,t",
                             "...",
                             "foo."};
  // Each file holds its own host name, so the line read through an alias tells which file was
  // opened.
  for (const char* name : hostNames) MakeFile(name, name);
  int error = -1;
  const std::vector<Found> found = Search("*.*", AnyFileAttribute, error);
  // Host order: "...", ".hidden", "Budget.2024.xlsx", "My Holiday Photo.pcx", "My Holiday Video.mpeg",
  // "My Holiday Video.pcx", "a+b=c.t,t", "abcdefghij", "foo.", "notes.txt", "x y". The number only
  // has to make the whole name unique, so the other extension starts again at ~1.
  const std::vector<std::string> expected = {"_~1",          "HIDDEN~1",     "BUDGET~1.XLS", "MYHOLI~1.PCX",
                                             "MYHOLI~1.MPE", "MYHOLI~2.PCX", "A_B_C~1.T_T",  "ABCDEF~1",
                                             "FOO~1",        "NOTES.TXT",    "XY~1"};
  std::vector<std::string> names;
  for (const Found& entry : found) names.push_back(entry.name);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(error, 18);

  // Every listed name, in any letter case, reaches the same host file.
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string& dosName = expected[i];
    std::string lower = dosName;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string mixed = lower;
    // Only the first letter keeps its capital, as in "Notes.txt", which gives a spelling that is
    // neither the listed one nor all lower case.
    mixed[0] = dosName[0];
    // The index serves both lists because the expected names stand in the order of the sorted host
    // names.
    const std::string content = HostContents(HostNames()[i]);
    for (const std::string& spelling : {dosName, lower, mixed}) {
      SCOPED_TRACE(spelling);
      EXPECT_EQ(FirstLine(spelling), content);
      EXPECT_TRUE(FileOpensForReadWrite(spelling));
    }
  }

  int again = -1;
  // Opening files by alias in between must not have renumbered anything.
  EXPECT_EQ(Search("*.*", AnyFileAttribute, again), found) << "same contents, same names";
}

TEST_F(DosFilesTest, AliasesAvoidShortNamesOfLaterEntries) {
  MakeFile("abcdefgh ijk.txt", "long");
  // This host name is already a valid 8.3 name and is therefore its own DOS name. The long one
  // sorts before it, yet cannot have ~1 and moves on to ~2.
  MakeFile("abcdef~1.txt", "short");
  int error = -1;
  const std::vector<Found> found = Search("*.TXT", 0, error);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "ABCDEF~2.TXT");  // "abcdefgh ijk.txt" sorts first
  EXPECT_EQ(found[1].name, "ABCDEF~1.TXT");
  EXPECT_EQ(FirstLine("abcdef~2.txt"), "long");
  EXPECT_EQ(FirstLine("ABCDEF~1.TXT"), "short");
}

TEST_F(DosFilesTest, AliasNumbersFromTenShortenTheBase) {
  for (int i = 1; i <= 11; ++i) {
    // The leading zero makes host order follow the numbers; without it "10" and "11" would sort
    // before "2", and the aliases would land on other files.
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    MakeFile("Long name " + number + ".txt", "file " + number);
  }
  int error = -1;
  std::vector<std::string> names;
  for (const Found& entry : Search("*.txt", 0, error)) names.push_back(entry.name);
  // The stem gives way so that the name stays within eight characters: LONGNA~9 has six letters
  // before a two-character tail, LONGN~10 five before a tail of three.
  const std::vector<std::string> expected = {"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT", "LONGNA~4.TXT",
                                             "LONGNA~5.TXT", "LONGNA~6.TXT", "LONGNA~7.TXT", "LONGNA~8.TXT",
                                             "LONGNA~9.TXT", "LONGN~10.TXT", "LONGN~11.TXT"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(FirstLine("longn~10.txt"), "file 10");
  EXPECT_EQ(FirstLine("LONGNA~9.TXT"), "file 09");

  // "zz" sorts after the digits, so this entry comes last and takes the next number, 12.
  MakeFile("Long name zz.txt", "");
  std::vector<std::string> grown = expected;
  grown.push_back("LONGN~12.TXT");
  names.clear();
  for (const Found& entry : Search("LONG*.TXT", 0, error)) names.push_back(entry.name);
  EXPECT_EQ(names, grown) << "an entry added later in order leaves the earlier aliases alone";
}

TEST_F(DosFilesTest, SearchFiltersByMaskAndAttributes) {
  MakeFile("b.txt", "abc");
  MakeFile("A.DAT", "0123456789");
  MakeFile("c", "");
  MakeFile("locked.txt", "12345");
  MakeFile(".hidden", "h");
  fs::create_directory("sub");
  MakeFile("sub/inner.txt", "inner");
  ASSERT_EQ(chmod("locked.txt", 0444), 0);

  // Expected entries, written once and picked by the cases below. Ordinary files carry the archive
  // bit, a host name that begins with a point counts as hidden, a read-only file is one the owner
  // cannot write, and a folder has size 0.
  const Found hidden{"HIDDEN~1", HiddenAttribute | ArchiveAttribute, 1};
  const Found a{"A.DAT", ArchiveAttribute, 10};
  const Found b{"B.TXT", ArchiveAttribute, 3};
  const Found c{"C", ArchiveAttribute, 0};
  const Found locked{"LOCKED.TXT", ReadOnlyAttribute | ArchiveAttribute, 5};
  const Found sub{"SUB", DirectoryAttribute, 0};
  const Found inner{"INNER.TXT", ArchiveAttribute, 5};
  struct Case {
    const char* name;
    const char* mask;
    // Adds kinds of entry instead of restricting to them: hidden files and folders appear only
    // when their bit is set, while read-only and archive files appear whatever the mask says. The
    // current folder and its parent are not delivered even when all kinds are asked for.
    uint8_t attrMask;
    std::vector<Found> expected;
    // 18 ends a search whose folder was readable, even when nothing matched; 3 says that the
    // folder part itself was not found or is a file.
    int finalError;
  } cases[] = {
      {"ordinary files only", "*.*", 0, {a, b, c, locked}, 18},
      {"everything", "*.*", AnyFileAttribute, {hidden, a, b, c, locked, sub}, 18},
      {"directories too", "*.*", DirectoryAttribute, {a, b, c, locked, sub}, 18},
      {"hidden too", "*.*", HiddenAttribute, {hidden, a, b, c, locked}, 18},
      {"read-only and archive do not filter",
       "*.*",
       ReadOnlyAttribute | ArchiveAttribute,
       {a, b, c, locked},
       18},
      {"names without extension", "*", AnyFileAttribute, {hidden, c, sub}, 18},
      {"by extension, any case", "*.txt", 0, {b, locked}, 18},
      {"single name", "A.DAT", 0, {a}, 18},
      {"directory by name", "SUB", DirectoryAttribute, {sub}, 18},
      {"directory not asked for", "SUB", 0, {}, 18},
      {"in a subdirectory", "sub\\*.*", 0, {inner}, 18},
      {"in a subdirectory, other spelling", "C:SUB/*.TXT", 0, {inner}, 18},
      {"drive only", "C:B.*", 0, {b}, 18},
      {"nothing matches", "NOTHING.*", AnyFileAttribute, {}, 18},
      {"missing directory", "nodir\\*.*", AnyFileAttribute, {}, 3},
      {"file taken as directory", "b.txt\\*.*", AnyFileAttribute, {}, 3},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    int error = -1;
    EXPECT_EQ(Search(test.mask, test.attrMask, error), test.expected);
    EXPECT_EQ(error, test.finalError);
  }
}

TEST_F(DosFilesTest, FindNextAfterTheLastEntryKeepsReportingNoMoreFiles) {
  MakeFile("only.txt", "");
  SearchRec rec;
  FindFirst("*.*", 0, rec);
  EXPECT_EQ(DosError, 0);
  EXPECT_EQ(rec.name, "ONLY.TXT");
  FindNext(rec);
  EXPECT_EQ(DosError, 18);
  FindNext(rec);
  EXPECT_EQ(DosError, 18);
  // The record still belongs to a finished search. A FindFirst that fails must leave it with
  // nothing to deliver, so that FindNext reports 18 and no stale entry.
  FindFirst("nodir\\*.*", 0, rec);
  EXPECT_EQ(DosError, 3);
  FindNext(rec);
  EXPECT_EQ(DosError, 18);
}

TEST_F(DosFilesTest, SearchClampsSizesTo32Bits) {
  MakeFile("huge.bin", "");
  std::error_code failed;
  // The size is 4294967301, five more than 32 bits can count up to plus one. Keeping the low 32
  // bits would report 5 bytes; the search must give 4294967295. Growing the file this way stores
  // no data where the host supports sparse files, and the test is skipped where the resize fails.
  fs::resize_file("huge.bin", (std::uintmax_t{1} << 32) + 5, failed);
  if (failed) GTEST_SKIP() << "no sparse files here: " << failed.message();
  SearchRec rec;
  FindFirst("HUGE.BIN", 0, rec);
  ASSERT_EQ(DosError, 0);
  EXPECT_EQ(rec.size, 0xFFFFFFFFu);
}

}  // namespace

namespace {

TEST_F(DosFilesTest, ArmedFaultsFailAsAFullDiskAFailingDiskAndAnUnreadableFolderWould) {
  IoCheckingOff unchecked;
  {
    // The disk fills up after 5 bytes of OUT.TXT: 5 bytes land, the write reports error 101.
    const ScopedFileFault full({FileFaultKind::Write, "out.txt", 5});
    TextFile f;
    Assign(f, "OUT.TXT");
    Rewrite(f);
    WriteString(f, "abc");
    EXPECT_EQ(IOResult(), 0);
    // Three bytes have gone through, so two of these four still fit: the file ends up with
    // "abcde". The error belongs to this write, and once it is taken, Close has nothing more to
    // report.
    WriteString(f, "defg");
    EXPECT_EQ(IOResult(), DiskWriteError);
    Close(f);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(HostContents("OUT.TXT"), "abcde");
    // A second file written while the fault is armed shows that it strikes by name only.
    TextFile other;
    Assign(other, "OTHER.TXT");
    Rewrite(other);
    WriteString(other, "not this one");
    Close(other);
    EXPECT_EQ(IOResult(), 0);
  }
  {
    // Reading fails once 3 bytes have been read.
    const ScopedFileFault failing({FileFaultKind::Read, "", 3});
    TextFile f;
    Assign(f, "out.txt");
    Reset(f);
    std::string read;
    for (int i = 0; i < 3; ++i) read += static_cast<char>(ReadChar(f));
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(read, "abc");
    // A failed read gives 26 just as the end of the file does; only IOResult tells the two apart.
    EXPECT_EQ(ReadChar(f), 26);
    EXPECT_EQ(IOResult(), DiskReadError);
    // A block across the limit brings the bytes before it, then fails.
    TextFile g;
    Assign(g, "out.txt");
    Reset(g);
    uint8_t block[5] = {};
    // The limit counts anew for this opening: f has used up its 3 bytes, yet g gets 2 and then 1
    // of the 5 asked for. That one byte, 'c', is delivered together with the error.
    EXPECT_EQ(ReadBytes(g, block, 2), 2u);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(ReadBytes(g, block, 5), 1u);
    EXPECT_EQ(block[0], 'c');
    EXPECT_EQ(IOResult(), DiskReadError);
  }
  {
    // A folder that is there but cannot be listed: the search is denied, not "path not found".
    const ScopedFileFault unreadable({FileFaultKind::ListDirectory, "", 0});
    SearchRec rec;
    FindFirst("*.*", AnyFileAttribute, rec);
    EXPECT_EQ(DosError, AccessDeniedError);
    // The armed fault must not hide that a folder does not exist, so this search still ends with
    // 3.
    FindFirst("nodir\\*.*", AnyFileAttribute, rec);
    EXPECT_EQ(DosError, PathNotFoundError);
  }
  // The hook sees each open for reading before it happens and may take the file away.
  std::vector<std::string> opened;
  SetBeforeOpenHook([&](const std::string& name) {
    opened.push_back(name);
    fs::remove("OUT.TXT");
  });
  TextFile f;
  Assign(f, "Out.Txt");
  Reset(f);
  // The hook refers to the local list, so it is taken out as soon as the one open it was meant for
  // is over.
  SetBeforeOpenHook(nullptr);
  EXPECT_EQ(IOResult(), FileNotFoundError);
  // The hook is given the name as assigned, not the host name OUT.TXT it resolves to.
  EXPECT_EQ(opened, std::vector<std::string>{"Out.Txt"});
  SearchRec rec;
  FindFirst("*.*", AnyFileAttribute, rec);
  EXPECT_EQ(rec.name, "OTHER.TXT") << "nothing stays armed";
}

}  // namespace

namespace {

// The kinds of entry that must never be opened as a file, under the name FILE.DAT.
struct HostileEntry {
  const char* name;
  std::function<void()> make;
};
// Returns the entries with the functions that make them, to be run later in the current directory.
// The path is captured by value, so a function does not depend on the caller's variable.
std::vector<HostileEntry> HostileEntries(const fs::path& outside) {
  return {
      {"a FIFO", [] { ASSERT_EQ(mkfifo("FILE.DAT", 0644), 0); }},
      {"a symlink to a device", [] { fs::create_symlink("/dev/zero", "FILE.DAT"); }},
      {"a folder", [] { fs::create_directory("FILE.DAT"); }},
      {"a symlink out of the folder", [outside] { fs::create_symlink(outside, "FILE.DAT"); }},
      {"a socket",
       [] {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // A relative path keeps well within the short, fixed size of sun_path, however long the
         // name of the test folder is.
         std::strcpy(address.sun_path, "FILE.DAT");
         ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         // Closing the descriptor leaves the socket's entry in the folder, which is all the test
         // needs.
         close(fd);
       }},
  };
}

}  // namespace

TEST_F(DosFilesTest, OnlyARegularFileIsOpenedAndNothingWaitsOnAFifoOrADevice) {
  // Lies beside the fixture's folder, not in it, so TearDown does not reach it and each round
  // removes it itself. The process number keeps parallel runs apart, and the absolute path makes
  // the link independent of the folder it stands in.
  const fs::path outside = fs::absolute("../outside-" + std::to_string(getpid()));
  for (const HostileEntry& entry : HostileEntries(outside)) {
    SCOPED_TRACE(entry.name);
    fs::remove_all("FILE.DAT");
    WriteHostFile(outside, "the player's");
    entry.make();
    // The one entry that leads to a regular file. It may be read and passes the read-write test,
    // but it may not be rewritten.
    const bool toRegular = std::string(entry.name) == "a symlink out of the folder";
    IoCheckingOff off;
    TextFile f;
    Assign(f, "FILE.DAT");
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so a layer
    // that opened first and looked afterwards could hang here instead of failing.
    Reset(f);
    EXPECT_EQ(IOResult(), toRegular ? 0 : AccessDeniedError) << "reading";
    Close(f);
    // Where Reset failed, the file is not open and Close leaves an error. It is taken here, or it
    // would block the Rewrite below.
    IOResult();
    EXPECT_EQ(FileOpensForReadWrite("FILE.DAT"), toRegular);
    EXPECT_TRUE(FilePresent("FILE.DAT"));
    Rewrite(f);
    EXPECT_EQ(IOResult(), AccessDeniedError) << "writing: never through a symlink, never but a file";
    EXPECT_FALSE(TextFileOpen(f));
    RewriteNew(f);
    EXPECT_EQ(IOResult(), FileExistsError) << "a new file: what is there stays";
    // Reading through the link was permitted, but neither Rewrite nor RewriteNew may have changed
    // or emptied the file behind it.
    EXPECT_EQ(ReadHostFile(outside), "the player's");
    fs::remove(outside);
  }
}

TEST_F(DosFilesTest, TemporariesGetNamesOfTheirOwnAndEraseOnlyThemselves) {
  WriteHostFile("GAME.NEW", "someone else's");
  // Each write has a temporary of its own, GAME.NEW.<pid>.<n>, beside the file of that very name.
  const std::string prefix = "GAME.NEW." + std::to_string(getpid()) + ".";
  std::vector<std::string> outer, inner;
  // Lists the temporaries of this process that exist at the moment of the call. The plain GAME.NEW
  // lacks the prefix with its final point and is never counted.
  const auto temporaries = [&] {
    std::vector<std::string> names;
    for (const std::string& name : HostNames())
      if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() &&
          name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
        names.push_back(name);
    return names;
  };
  EXPECT_TRUE(WriteFileInPlace("GAME.SAV", "GAME.NEW", [&](TextFile& f) {
    outer = temporaries();
    // Starts a second write with the same base name while the first temporary is still open. The
    // two must differ, or the inner write would overwrite or remove the outer one's text.
    EXPECT_TRUE(WriteFileInPlace("OTHER.SAV", "game.new", [&](TextFile& g) {
      inner = temporaries();
      WriteString(g, "other");
    }));
    // One that fails erases its own temporary and nothing else.
    EXPECT_FALSE(WriteFileInPlace("nodir\\x.sav", "game.new", [&](TextFile& g) { WriteString(g, "lost"); }));
    // After one inner write that succeeded and one that failed, only the outer temporary is left,
    // under the name it had at the start.
    EXPECT_EQ(temporaries(), outer);
    WriteString(f, "mine");
  }));
  ASSERT_EQ(outer.size(), 1u);
  ASSERT_EQ(inner.size(), 2u) << "both temporaries at once";
  EXPECT_NE(inner[0], inner[1]);
  EXPECT_EQ(ReadHostFile("GAME.SAV"), "mine");
  EXPECT_EQ(ReadHostFile("OTHER.SAV"), "other");
  EXPECT_EQ(ReadHostFile("GAME.NEW"), "someone else's");
  EXPECT_EQ(HostNames(), (std::vector<std::string>{"GAME.NEW", "GAME.SAV", "OTHER.SAV"}));
}

// Runs the body with the folder's change reports followed and, again, with them ignored, so
// that the listing kept by the folder's times alone gives the same answers.
void WithAndWithoutChangeReports(const std::function<void()>& body) {
  for (const bool reports : {true, false}) {
    SCOPED_TRACE(reports ? "change reports followed" : "folder times only");
    SetFolderChangeReports(reports);
    body();
    // Put back after each round, so later tests run with reports on. An ASSERT that fails in the
    // body returns only from the body and does not skip this line.
    SetFolderChangeReports(true);
  }
}

TEST_F(DosFilesTest, ANameIsFoundAsTheListingShowsItThoughTheFolderChangesBetweenLookups) {
  WithAndWithoutChangeReports([] {
    // Each step changes the folder from outside the program, then looks again.
    const struct {
      // The steps build on one another and cannot be reordered. An alias is checked against what
      // was shown earlier: once HOLIDA~1.JPE has been listed for the photo, the album that arrives
      // later gets ~2, although it sorts first.
      const char* name;
      std::function<void()> change;
      const char* lookFor;
      const char* opens;  // the host file it opens, or nullptr for none
    } steps[] = {
        {"a long name listed under its alias", [] { WriteHostFile("holiday photo.jpeg", "a"); },
         "HOLIDA~1.JPE", "holiday photo.jpeg"},
        // It sorts first, yet the name shown stays with the entry it was shown for.
        {"a second long name of the same start", [] { WriteHostFile("holiday album.jpeg", "b"); },
         "HOLIDA~1.JPE", "holiday photo.jpeg"},
        {"the newcomer takes the next number", [] {}, "HOLIDA~2.JPE", "holiday album.jpeg"},
        {"a lower-case 8.3 name", [] { WriteHostFile("cat.pcx", "c"); }, "CAT.PCX", "cat.pcx"},
        {"its upper-case twin comes in", [] { WriteHostFile("CAT.PCX", "d"); }, "cat.pcx", "cat.pcx"},
        {"the twin is listed under an alias", [] {}, "CAT~1.PCX", "CAT.PCX"},
        {"the twin goes again", [] { fs::remove("CAT.PCX"); }, "Cat.Pcx", "cat.pcx"},
        {"the long name goes", [] { fs::remove("holiday album.jpeg"); }, "HOLIDA~1.JPE",
         "holiday photo.jpeg"},
        {"nothing of that name", [] { fs::remove("cat.pcx"); }, "CAT.PCX", nullptr},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.name);
      // The folder last changed an hour ago, so the listing before the change is one to keep.
      timespec hourAgo{};
      clock_gettime(CLOCK_REALTIME, &hourAgo);
      hourAgo.tv_sec -= 3600;
      const timespec times[2] = {hourAgo, hourAgo};
      ASSERT_EQ(utimensat(AT_FDCWD, ".", times, 0), 0);
      SearchRec rec;
      // Lists the folder before the change, which both fills the kept listing and gives out the
      // names the step expects to stay as they are.
      FindFirst("*.*", AnyFileAttribute, rec);
      step.change();
      IoCheckingOff off;
      TextFile f;
      Assign(f, step.lookFor);
      Reset(f);
      const int error = IOResult();
      if (step.opens == nullptr) {
        EXPECT_EQ(error, FileNotFoundError);
        continue;
      }
      ASSERT_EQ(error, 0);
      // Each file holds a different single letter, so one byte is enough to tell which host file
      // the name opened.
      std::string bytes(1, static_cast<char>(ReadChar(f)));
      Close(f);
      EXPECT_EQ(bytes, ReadHostFile(step.opens));
    }
    // The body runs twice in the same folder. This is the one file the steps leave, and the second
    // run has to start without it.
    for (const char* left : {"holiday photo.jpeg"}) fs::remove(left);
  });
}

TEST_F(DosFilesTest, AKeptListingFollowsTheProgramsOwnChangesAndEveryOtherWithoutReadingTheFolderAgain) {
  for (int i = 0; i < 50; ++i) MakeFile("holiday photo " + std::to_string(i) + ".jpeg", "x");
  int error = 0;
  Search("*.PCX", AnyFileAttribute, error);
  // Taken after the first search has read the folder. From here on the count must stand still,
  // whatever the steps change.
  const uint64_t reads = FolderReadCount();
  IoCheckingOff off;
  const struct {
    const char* name;
    // The first three changes go through the layer itself, the later ones straight to the host, as
    // another program's would. Both kinds have to reach the kept listing.
    std::function<void()> change;
    const char* lookFor;
    bool present;
  } steps[] = {
      {"the program makes a file",
       [] {
         TextFile f;
         Assign(f, "new.txt");
         RewriteNew(f);
         Close(f);
       },
       "NEW.TXT", true},
      {"the program puts a temporary in its place",
       [] { EXPECT_TRUE(WriteFileInPlace("NEW.TXT", "new.txt", [](TextFile&) {})); }, "new.txt", true},
      {"the program erases it", [] { EraseFile("NEW.TXT"); }, "NEW.TXT", false},
      {"another program makes a lower-case name", [] { WriteHostFile("cat.pcx", "c"); }, "CAT.PCX", true},
      {"another program renames it", [] { fs::rename("cat.pcx", "dog.pcx"); }, "CAT.PCX", false},
      {"... under the new name", [] {}, "Dog.Pcx", true},
      {"another program removes it", [] { fs::remove("dog.pcx"); }, "DOG.PCX", false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    // Confirms that the change itself succeeded, so a wrong answer below can only come from the
    // lookup.
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(FilePresent(step.lookFor), step.present);
  }
  EXPECT_EQ(FolderReadCount(), reads) << "every answer came from the kept listing";
  // A full search also has to be served from the kept listing. It finds nothing, because the
  // remaining pictures end in JPE and the .pcx files have been renamed or removed.
  const std::vector<Found> pictures = Search("*.PCX", AnyFileAttribute, error);
  EXPECT_TRUE(pictures.empty());
  EXPECT_EQ(FolderReadCount(), reads);
}

TEST_F(DosFilesTest, AChildProcessLeavesTheParentsChangeReportsToIt) {
  int error = 0;
  // Makes the parent keep a listing before the fork, so that the child starts with a copy of it
  // and of whatever the parent uses to follow changes.
  Search("*.*", AnyFileAttribute, error);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WriteHostFile("cat.pcx", "c");
    // The child reports through its exit code. _exit ends it without running the fixture's
    // TearDown, which would delete the folder the parent is still using.
    _exit(FilePresent("CAT.PCX") ? 0 : 1);
  }
  int status = 0;
  // The parent looks only after the child has ended, so the file is surely there. If the child had
  // used up a report meant for the parent, the parent's kept listing would still lack the file.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(FilePresent("CAT.PCX")) << "the parent still learns of the child's file";
}

TEST_F(DosFilesTest, ASearchOfOneExtensionNamesItsEntriesAsASearchOfAllDoes) {
  for (const char* name :
       {"My Holiday Photo.pcx", "My Holiday Video.mpeg", "My Holiday Video.pcx", "MYHOLI~1.PCX", "notes.txt",
        "Notes.Txt", "Budget.2024.xlsx", "Budget.xls", "a.b.pcx", "readme", "read me", "foo.", "x.pcxx"})
    MakeFile(name, name);
  int error = 0;
  // The full listing serves as the reference: each narrower search must equal this list filtered
  // by its mask, names and order included. The set is chosen to make numbering hard: MYHOLI~1.PCX
  // is a real file that takes an alias's number, two files differ only in letter case, and
  // "x.pcxx" falls under PCX once its extension is cut to three.
  const std::vector<Found> all = Search("*.*", AnyFileAttribute, error);
  for (const char* mask : {"*.PCX", "*.pcx", "MY*.PCX", "*.XLS", "*.MPE", "*.TXT", "*", "*.", "*.JPG"}) {
    SCOPED_TRACE(mask);
    std::vector<Found> expected;
    for (const Found& entry : all)
      if (MaskMatches(mask, entry.name)) expected.push_back(entry);
    // A search that looked at its own extension only could number aliases differently from the
    // full one. "*.JPG" matches nothing, so there both sides must be empty.
    EXPECT_EQ(Search(mask, AnyFileAttribute, error), expected);
  }
}
