#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hosting/host.h"
#include "support/host_files.h"
#include "support/png_files.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace fs = std::filesystem;

namespace {

// Runs the real program in a fresh folder; returns its exit code and what it printed.
struct Process {
  int exitCode = -1;
  std::string output;
};

class ProgramTest : public ::testing::Test {
 protected:
  Process Run(const std::string& args, const std::string& replay = "") {
    if (!replay.empty()) std::ofstream(dir / "run.rep") << replay;
    const std::string command =
        "cd '" + dir.string() + "' && '" + std::string(TESSELIMBRA_BINARY) + "' " + args + " 2>&1";
    Process p;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) p.output.append(buffer, n);
    const int status = pclose(pipe);
    p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return p;
  }
  // The exit code, a text the output holds (nothing else when it is empty), and no raw escape.
  static void ExpectOutcome(const Process& p, int exitCode, const std::string& says) {
    EXPECT_EQ(p.exitCode, exitCode);
    EXPECT_NE(p.output.find(says), std::string::npos) << p.output;
    EXPECT_EQ(p.output.find('\033'), std::string::npos) << "no raw escape reaches the terminal";
    if (says.empty()) {
      EXPECT_EQ(p.output, "");
    }
  }
  ScratchDirectory scratch{ScratchDirectory::Aside};
  const fs::path dir = scratch.Path();
};

// Each case: the arguments (as the shell reads them), the exit code, and a text the output holds.
struct CommandCase {
  const char* name;
  std::string args;
  int exitCode;
  std::string says;
};

TEST_F(ProgramTest, StrictCommandLine) {
  std::ofstream(dir / "run.rep") << "wait 10\n";
  std::ofstream(dir / "old.rep") << "# kept\n";
  const CommandCase cases[] = {
      {"unknown option", "--bogus", 2, "unknown option --bogus\nusage:"},
      {"unknown option shown escaped", "\"$(printf -- '--\\033[2J')\"", 2, "unknown option --\\x1B[2J\n"},
      {"an option missing its value is named", "--scale", 2, "--scale needs a value\nusage:"},
      {"--replay missing its value", "--headless --replay", 2, "--replay needs a value\n"},
      {"--record missing its value", "--record", 2, "--record needs a value\n"},
      {"--aspect missing its value", "--aspect", 2, "--aspect needs a value\n"},
      {"--headless needs --replay", "--headless", 2, "--headless needs --replay FILE\n"},
      {"an empty replay name", "--headless --replay ''", 2, "--replay needs a file name, not an empty one\n"},
      {"an empty record name", "--record ''", 2, "--record needs a file name, not an empty one\n"},
      {"--replay needs --headless", "--replay run.rep", 2, "--replay needs --headless\n"},
      {"no recording of a headless run", "--headless --replay run.rep --record x.rep", 2,
       "--record records the window"},
      {"no window options headless", "--headless --replay run.rep --scale 2", 2, "are for the window\n"},
      {"bad scale", "--scale 0", 2, "--scale takes a whole number from 1 to 16\n"},
      {"bad aspect", "--aspect 16:9", 2, "--aspect takes 4:3 or 1:1\n"},
      {"help", "--help", 0, "usage:"},
      {"version", "--version", 0,
       "tesselimbra " TESSELIMBRA_VERSION " (plays TESSELIMBRA V4.0)\n" TESSELIMBRA_VERSION
       " is this program's version; V4.0 is the game's own, as its start-up screen shows.\n"},
      {"a good headless run", "--headless --replay run.rep", 0, ""},
      {"a word after --version", "--version foo", 2, "tesselimbra: --version takes nothing else\nusage:"},
      {"an option after --help", "--help --scale 2", 2, "tesselimbra: --help takes nothing else\nusage:"},
      {"--version twice", "--version --version", 2, "tesselimbra: --version is given twice\nusage:"},
      {"a value option twice", "--scale 2 --scale 3", 2, "tesselimbra: --scale is given twice\nusage:"},
      {"--dir twice", "--dir a --dir a", 2, "tesselimbra: --dir is given twice\nusage:"},
      {"a plain option twice", "--headless --headless --replay run.rep", 2,
       "tesselimbra: --headless is given twice\nusage:"},
      {"a photo of a headless run", "--headless --replay run.rep photo.jpg", 2,
       "tesselimbra: photos are shown in the window, not a headless run\nusage:"},
      {"a photo after --, as named", "--headless --replay run.rep -- --scale", 2,
       "photos are shown in the window"},
      {"an empty photo name", "''", 2, "tesselimbra: a photo's name is empty\nusage:"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOutcome(Run(c.args), c.exitCode, c.says);
  }
}

// The help lists each option with the name of its value in one column and its text from the
// 22nd, further lines of a text below it; the options without a text share the last line. Every
// option it names is one the program takes: one with a value asks for it, one without passes on
// to the next argument.
TEST_F(ProgramTest, TheHelpNamesEveryOptionTheProgramTakes) {
  const Process help = Run("--help");
  ASSERT_EQ(help.exitCode, 0);
  std::vector<std::string> lines;
  std::istringstream text(help.output);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "usage: tesselimbra [options] [PHOTO...]");
  EXPECT_EQ(lines.back(), "PHOTO...: added to the folder as if dropped on the window; the first is shown");
  lines.pop_back();
  EXPECT_EQ(lines.back(), "  --help, --version");
  std::vector<std::string> taking, plain;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE(line);
    ASSERT_GT(line.size(), 21u);
    EXPECT_EQ(line.substr(0, 2), "  ");
    EXPECT_EQ(line[20], ' ') << "the option fits its column";
    EXPECT_NE(line[21], ' ') << "the text starts in the 22nd column";
    if (line.substr(2, 19) == std::string(19, ' ')) continue;  // a text's further line
    ASSERT_EQ(line.substr(2, 2), "--");
    std::istringstream words(line.substr(2, 19));
    std::string name, value;
    words >> name >> value;
    (value.empty() ? plain : taking).push_back(name);
  }
  EXPECT_EQ(lines.size(), 12u);
  EXPECT_EQ(taking, (std::vector<std::string>{"--scale", "--aspect", "--record", "--replay", "--dir"}));
  EXPECT_EQ(plain, (std::vector<std::string>{"--fullscreen", "--fresh", "--headless"}));
  for (const std::string& option : taking) {
    SCOPED_TRACE(option);
    ExpectOutcome(Run(option), 2, "tesselimbra: " + option + " needs a value\nusage:");
  }
  for (const std::string& option : plain) {
    SCOPED_TRACE(option);
    ExpectOutcome(Run(option + " --none"), 2, "tesselimbra: unknown option --none\nusage:");
  }
  for (const std::string option : {"--help", "--version"})
    ExpectOutcome(Run(option + " --none"), 2, "tesselimbra: unknown option --none\nusage:");
}

TEST_F(ProgramTest, StrictReplayReader) {
  fs::create_directory(dir / "folder");
  // One byte over the limit, as a sparse file.
  std::ofstream(dir / "big.rep").close();
  fs::resize_file(dir / "big.rep", (16u << 20) + 1);
  struct Case {
    const char* name;
    std::string file;
    std::string text;  // written to the file first, unless empty
    int exitCode;
    std::string says;
  };
  const Case cases[] = {
      {"a device that never ends", "/dev/zero", "", 2,
       "cannot read the replay /dev/zero: not a regular file\n"},
      {"a directory", "folder", "", 2, "cannot read the replay folder: not a regular file\n"},
      {"a missing file", "missing.rep", "", 2,
       "cannot read the replay missing.rep: No such file or directory\n"},
      {"over 16 MiB", "big.rep", "", 2, "cannot read the replay big.rep: larger than 16 MiB\n"},
      {"a byte-order mark", "bom.rep", "\xEF\xBB\xBFwait 10\n", 0, ""},
      {"a bad line, its number and bytes escaped", "bad.rep", "wait 1\n\033[31mjump\n", 2,
       "bad.rep: line 2: unknown command '\\x1B[31mjump'\n"},
      {"type followed by spaces", "type.rep", "wait 200\ntype   \n", 0, ""},
      {"a shot that cannot be written ends the run", "shot.rep",
       "wait 200\nshot no/such/folder/a.png\nwait 5000\n", 2,
       "shot no/such/folder/a.png: cannot create the file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.text.empty()) std::ofstream(dir / c.file, std::ios::binary) << c.text;
    ExpectOutcome(Run("--headless --replay '" + c.file + "'"), c.exitCode, c.says);
  }
}

// A shot replaces only a regular file of its name; any other entry stays as it was, and a shot
// that fails leaves nothing behind and removes nothing it did not make.
TEST_F(ProgramTest, AShotReplacesOnlyARegularFileAndAFailedOneRemovesNothingOfTheFolder) {
  WriteHostFile(dir / "outside.txt", "the player's");
  fs::create_symlink(dir / "outside.txt", dir / "link.png");
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0644), 0);
  fs::create_directory(dir / "folder.png");
  WriteHostFile(dir / "old.png", "an older shot");
  // A device node of the test's own (a copy of /dev/null), so that no failure can touch /dev.
  const bool device = ::mknod((dir / "device.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  struct Case {
    const char* name;
    std::string file;
    int exitCode;
    std::string says;
  } cases[] = {
      {"a symlink", "link.png", 2, "shot link.png: not a regular file\n"},
      {"a FIFO", "fifo.png", 2, "shot fifo.png: not a regular file\n"},
      {"a folder", "folder.png", 2, "shot folder.png: not a regular file\n"},
      {"a device", "device.png", 2, "shot device.png: not a regular file\n"},
      {"an older shot", "old.png", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file == "device.png" && !device) continue;
    std::ofstream(dir / "shot.rep") << "wait 200\nshot " << c.file << "\nwait 100\n";
    ExpectOutcome(Run("--headless --replay shot.rep"), c.exitCode, c.says);
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  EXPECT_EQ(ReadHostFile(dir / "outside.txt"), "the player's");
  EXPECT_EQ(fs::status(dir / "fifo.png").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_directory(dir / "folder.png"));
  if (device) {
    EXPECT_EQ(fs::status(dir / "device.png").type(), fs::file_type::character);
  }
  EXPECT_EQ(ReadHostFile(dir / "old.png").substr(1, 3), "PNG");
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path() << " left behind";
}

// A stop signal ends a headless run as the end of its replay does: exit code 0, nothing said.
TEST_F(ProgramTest, StopSignalsEndAHeadlessRunWithCodeZero) {
  // Long waits pass in jumps of virtual time, but a thousand of them still take far longer
  // than the test waits.
  std::ofstream replay(dir / "long.rep");
  for (int i = 0; i < 1000; ++i) replay << "wait 99999999\nmove 1 1\n";
  replay.close();
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
    SCOPED_TRACE(signal);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir.c_str()) != 0) _exit(127);
      execl(TESSELIMBRA_BINARY, TESSELIMBRA_BINARY, "--headless", "--replay", "long.rep", nullptr);
      _exit(127);
    }
    ::usleep(300'000);
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST_F(ProgramTest, ABadReplayLineStopsBeforeTheRun) {
  const Process p = Run("--headless --replay run.rep", "wait 100\nclick 10 10\nmove 10\n");
  EXPECT_EQ(p.exitCode, 2);
  EXPECT_NE(p.output.find("line 3"), std::string::npos) << p.output;
}

TEST_F(ProgramTest, HeadlessRunWritesIndexedShots) {
  const Process p =
      Run("--headless --replay run.rep", "clock 2026-07-04 10:00:00\nwait 300\nshot face.png\n");
  ASSERT_EQ(p.exitCode, 0) << p.output;
  const IndexedPng shot = ReadIndexedPng(dir / "face.png");
  ASSERT_NE(shot.width, 0) << "a palette PNG";
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 350);
  ASSERT_EQ(shot.palette.size(), 16u);
  // Colour 13 is dark grey (code 56), colour 6 dark yellow (code 6).
  EXPECT_EQ(shot.palette[13], 0x555555u);
  EXPECT_EQ(shot.palette[6], 0xAAAA00u);
  EXPECT_EQ(shot.pixels[2 * 640 + 2], 13) << "pixel (2,2) holds its colour number";
}

TEST_F(ProgramTest, NoMouseEndsInTextModeWithCodeZero) {
  const Process p = Run("--headless --replay run.rep", "nomouse\n");
  EXPECT_EQ(p.exitCode, 0);
  EXPECT_EQ(p.output, "Sorry - Requires mouse.\n");
}

// A tiny program on the headless host: graphics open, then it reads the press count forever and
// lights pixel (0,0) once it has seen a press.
void LightOnPress() {
  ASSERT_GE(RegisterBGIdriver(EgaVgaDriverImage), 0);
  int driver = EgaDriver, mode = EgaHighMode;
  InitGraph(driver, mode, "");
  for (;;) {
    Registers r;
    r.ax = 5;  // presses of the left button since the last query
    Intr(0x33, r);
    if (r.bx != 0) PutPixel(0, 0, 15);
  }
}

Replay Parsed(const std::string& text) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ParseReplay(text, replay, error)) << error;
  return replay;
}

TEST(HeadlessTiming, AShotRightAfterACommandShowsWhatTheProgramDidWithIt) {
  // The press and the shot fall due at the same query: the shot must wait for the next one.
  std::vector<Shot> shots;
  HeadlessHost host(Parsed("down\nshot s.png\n"), KeepShotsIn(shots));
  EXPECT_EQ(RunDosProgram(host, LightOnPress), 0);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].pixels[0], 15) << "the program saw the press before the shot";
  EXPECT_EQ(shots[0].time_ms, 2) << "taken at the second query, 1 ms each";
}

// Counts the position reads until the pointer arrives at (7,7), then stops; also after a million
// reads, so that queries costing no time end in a failure, not a hang.
int QueriesUntilMoved = 0;
void ReadUntilMoved() {
  Registers r;
  for (QueriesUntilMoved = 1;; ++QueriesUntilMoved) {
    r.ax = 3;  // buttons and position
    Intr(0x33, r);
    if (r.cx == 7 || QueriesUntilMoved == 1'000'000) Halt(0);
  }
}

TEST(HeadlessTiming, EachQueryCostsOneMillisecondAndADelayItsLength) {
  HeadlessHost host(Parsed("wait 100\nmove 7 7\n"), DropShot);
  EXPECT_EQ(RunDosProgram(host, ReadUntilMoved), 0);
  EXPECT_EQ(QueriesUntilMoved, 100) << "the move at 100 ms is seen by the hundredth query";
  EXPECT_EQ(host.VirtualTime(), 100);

  HeadlessHost delays(Parsed("wait 1000\nmove 7 7\n"), DropShot);
  EXPECT_EQ(RunDosProgram(delays,
                          [] {
                            Delay(250);
                            Delay(640);
                            ReadUntilMoved();
                          }),
            0);
  EXPECT_EQ(QueriesUntilMoved, 1000 - 250 - 640);
  EXPECT_EQ(delays.VirtualTime(), 1000);
}

// Reads the position in a loop of three reads until the pointer arrives at (7,7), noting which
// of the three saw it.
int SeenAtLoopRead = -1;
void ReadInThrees() {
  Registers r;
  for (;;)
    for (int k = 0; k < 3; ++k) {
      r.ax = 3;  // buttons and position
      Intr(0x33, r);
      if (r.cx == 7) {
        SeenAtLoopRead = k;
        Halt(0);
      }
    }
}

// Reads input for ever: only the end of the replay stops it.
void PollForEver() {
  Registers r;
  for (;;) {
    r.ax = 3;
    Intr(0x33, r);
  }
}

// A long wait is crossed without a query per millisecond, and the event after it still meets
// the program's loop at the read it would have met.
TEST(HeadlessTiming, LongWaitsPassInVirtualTimeAtTheSameReadOfTheLoop) {
  for (const int64_t wait_ms : {100, 101, 102, 720'770, 1'441'541, 5'000'000, 99'999'998, 100'000'000}) {
    SCOPED_TRACE(wait_ms);
    HeadlessHost host(Parsed("wait " + std::to_string(wait_ms) + "\nmove 7 7\n"), DropShot);
    SeenAtLoopRead = -1;
    EXPECT_EQ(RunDosProgram(host, ReadInThrees), 0);
    // The read at virtual time t is the t-th one: numbered from 0 in the loop, (t - 1) mod 3.
    EXPECT_EQ(SeenAtLoopRead, (wait_ms - 1) % 3);
    EXPECT_EQ(host.VirtualTime(), wait_ms);
  }
  // Stepped a millisecond a read, a million reads would not reach the move.
  HeadlessHost host(Parsed("wait 100000000\nmove 7 7\n"), DropShot);
  EXPECT_EQ(RunDosProgram(host, ReadUntilMoved), 0);
  EXPECT_LT(QueriesUntilMoved, 1'000'000);
  EXPECT_EQ(host.VirtualTime(), 100'000'000);
}

// The run ends at the first read after the last event and the last wait, not before.
TEST(HeadlessTiming, TheRunEndsOnlyWhenItsLastWaitHasPassed) {
  const struct Case {
    const char* name;
    const char* replay;
    int64_t end_ms;
  } cases[] = {
      {"nothing but a wait", "wait 5000\n", 5000},
      {"a wait after a move", "wait 100\nmove 7 7\nwait 400\n", 500},
      {"waits one after another", "wait 100\nwait 200\nwait 300\n", 600},
      {"a long last wait", "move 7 7\nwait 100000000\n", 100'000'000},
      {"no wait at the end", "wait 100\nmove 7 7\n", 100},
  };
  for (const Case& c : cases) {
    HeadlessHost host(Parsed(c.replay), DropShot);
    EXPECT_EQ(RunDosProgram(host, PollForEver), 0) << c.name;
    EXPECT_EQ(host.VirtualTime(), c.end_ms) << c.name;
  }
  // A last click is handled: SAVE with nothing built shows its popup for two seconds.
  const GameRun run = RunReplay("wait 200\nclick 50 120\nwait 100\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_GE(run.endTime_ms, 200 + 2000) << "the click was handled";
}

TEST(HeadlessClock, TheDateRollsOverAtMidnightMonthEndsAndLeapDays) {
  const struct Case {
    const char* name;
    HostDateTime start;
    int64_t after_ms;
    HostDateTime expected;
  } cases[] = {
      {"same day", {2024, 6, 15, 10, 20, 30, 0}, 1234, {2024, 6, 15, 10, 20, 31, 23}},
      {"midnight", {2024, 6, 15, 23, 59, 59, 0}, 1000, {2024, 6, 16, 0, 0, 0, 0}},
      {"new year", {2023, 12, 31, 23, 59, 59, 0}, 1500, {2024, 1, 1, 0, 0, 0, 50}},
      {"31-day month has its 31st", {2024, 1, 30, 23, 59, 59, 0}, 1000, {2024, 1, 31, 0, 0, 0, 0}},
      {"31-day month", {2024, 1, 31, 23, 59, 59, 0}, 1000, {2024, 2, 1, 0, 0, 0, 0}},
      {"30-day month", {2024, 4, 30, 23, 59, 59, 0}, 1000, {2024, 5, 1, 0, 0, 0, 0}},
      {"leap year: 28 February to 29", {2024, 2, 28, 23, 59, 59, 0}, 1000, {2024, 2, 29, 0, 0, 0, 0}},
      {"leap day to March", {2024, 2, 29, 23, 59, 59, 0}, 1000, {2024, 3, 1, 0, 0, 0, 0}},
      {"common year: 28 February to March", {2023, 2, 28, 23, 59, 59, 0}, 1000, {2023, 3, 1, 0, 0, 0, 0}},
      {"every 400 years a leap year", {2000, 2, 28, 23, 59, 59, 0}, 1000, {2000, 2, 29, 0, 0, 0, 0}},
      {"a century is not", {2100, 2, 28, 23, 59, 59, 0}, 1000, {2100, 3, 1, 0, 0, 0, 0}},
      {"a whole leap year", {2024, 1, 1, 12, 0, 0, 0}, 366LL * 86400 * 1000, {2025, 1, 1, 12, 0, 0, 0}},
      {"across several days",
       {2024, 2, 27, 8, 0, 0, 0},
       3LL * 86400 * 1000 + 60000,
       {2024, 3, 1, 8, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    Replay replay;
    replay.clockStart = c.start;
    HeadlessHost host(std::move(replay), DropShot);
    for (int64_t left = c.after_ms; left > 0;) {
      const int step = static_cast<int>(std::min<int64_t>(left, 1 << 30));
      host.Delay(step);
      left -= step;
    }
    const HostDateTime now = host.Now();
    const HostDateTime& e = c.expected;
    EXPECT_EQ((std::array{now.year, now.month, now.day, now.hour, now.minute, now.second, now.hundredths}),
              (std::array{e.year, e.month, e.day, e.hour, e.minute, e.second, e.hundredths}))
        << c.name;
  }
}

TEST(HeadlessTiming, AShotInsideTheFlashShowsThePressedButton) {
  // The click is applied at a query; the shot 20 ms later falls inside the 50 ms press
  // animation and must show the pressed button (its top row black).
  const GameRun run = RunReplay("wait 200\nshot before.png\nclick 50 100\nwait 20\nshot pressed.png\n");
  const Shot& before = run.ShotNamed("before.png");
  const Shot& pressed = run.ShotNamed("pressed.png");
  EXPECT_EQ(At(before, 50, 95), 15);
  EXPECT_EQ(At(pressed, 50, 95), 0);
  EXPECT_EQ(At(pressed, 50, 96), 15);
}

TEST(HeadlessTiming, AClickThatSelectsNothingFlashesNothing) {
  for (const char* where : {"50 185", "50 320", "105 40"}) {
    const GameRun run =
        RunReplay(std::string("wait 200\nshot before.png\nclick ") + where + "\nwait 20\nshot after.png\n");
    EXPECT_TRUE(run.ShotNamed("before.png").pixels == run.ShotNamed("after.png").pixels) << where;
  }
}

}  // namespace
