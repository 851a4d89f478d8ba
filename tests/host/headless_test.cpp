/*
 * Tests the headless program from outside and from inside. The ProgramTest cases start the built
 * binary through a shell and judge its exit code, its printed text and the PNG it writes. The
 * other tests stay in this process: most put a replay into a HeadlessHost, let a small function or
 * direct delays use up virtual time, and then ask the host for its shots, time or date. The last
 * two play whole scripts and compare pixels. Virtual time is counted, not measured, so the
 * expected times are exact.
 */
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/test_host.h"

namespace fs = std::filesystem;

namespace {

// Runs the real program in a fresh folder; returns its exit code and what it printed.
struct Process {
  // Lies outside the 0 to 255 a process can exit with, so an abnormal end cannot pass for a real
  // exit code.
  int exitCode = -1;
  std::string output;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep test processes running side by side out of
    // each other's folders.
    dir = fs::temp_directory_path() / ("tesselimbra-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by an interrupted run is emptied first.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  Process Run(const std::string& args, const std::string& replay = "") {
    // The stream is a temporary that closes at the end of this statement, so the replay is
    // complete on disk before the shell starts. Without a replay no run.rep exists.
    if (!replay.empty()) std::ofstream(dir / "run.rep") << replay;
    const std::string command =
        "cd '" + dir.string() + "' && '" + std::string(TESSELIMBRA_BINARY) + "' " + args + " 2>&1";
    Process p;
    FILE* pipe = popen(command.c_str(), "r");
    // The pipe is read to its end before pclose; closing it earlier would lose output and could
    // stop the program with SIGPIPE.
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) p.output.append(buffer, n);
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code itself, so the code has to be unpacked from
    // it.
    p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return p;
  }
  fs::path dir;
};

TEST_F(ProgramTest, CommandLineMistakesPrintTheUsageWithCodeTwo) {
  for (const char* args : {"--bogus", "--scale 0", "--scale x", "--aspect 16:9", "--replay run.rep"}) {
    const Process p = Run(args);
    EXPECT_EQ(p.exitCode, 2) << args;
    EXPECT_NE(p.output.find("usage:"), std::string::npos) << args;
  }
  EXPECT_EQ(Run("--help").exitCode, 0);
  EXPECT_NE(Run("--version").output.find("tesselimbra "), std::string::npos);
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
  FILE* f = std::fopen((dir / "face.png").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, where setjmp then returns nonzero and the test
  // fails. It must be set before the first call that reads.
  ASSERT_FALSE(setjmp(png_jmpbuf(png)));
  png_init_io(png, f);
  png_read_info(png, info);
  EXPECT_EQ(png_get_image_width(png, info), 640u);
  EXPECT_EQ(png_get_image_height(png, info), 350u);
  EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
  png_colorp colors = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colors, &count);
  ASSERT_EQ(count, 16);
  // Colour 13 is dark grey (code 56), colour 6 dark yellow (code 6).
  EXPECT_EQ(colors[13].red, 0x55);
  // 56 is 111000 in binary: only the three weak bits are set, each worth 0x55, which makes all
  // channels equal.
  EXPECT_EQ(colors[13].blue, 0x55);
  // 6 is 000110: the strong bits of red and green, worth 0xAA each, and nothing for blue.
  EXPECT_EQ(colors[6].red, 0xAA);
  EXPECT_EQ(colors[6].green, 0xAA);
  EXPECT_EQ(colors[6].blue, 0x00);
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  // Rows arrive from the top and overwrite each other, so after three reads the buffer holds y =
  // 2. Index 2 is x = 2 only while each pixel has a byte of its own.
  png_read_row(png, row.data(), nullptr);
  png_read_row(png, row.data(), nullptr);
  png_read_row(png, row.data(), nullptr);
  EXPECT_EQ(row[2], 13) << "pixel (2,2) holds its colour number";
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
}

TEST_F(ProgramTest, NoMouseEndsInTextModeWithCodeZero) {
  const Process p = Run("--headless --replay run.rep", "nomouse\n");
  EXPECT_EQ(p.exitCode, 0);
  // Run merges both output streams, so the exact match also rules out any further message.
  EXPECT_EQ(p.output, "Sorry - Requires mouse.\n");
}

// A tiny program on the headless host: graphics open, then it reads the press count forever and
// lights pixel (0,0) once it has seen a press.
void LightOnPress() {
  ASSERT_GE(RegisterBGIdriver(EgaVgaDriverImage), 0);
  int driver = EgaDriver, mode = EgaHighMode;
  InitGraph(driver, mode, "");
  // The loop has no way out of its own: the run must be ended from inside a host call, and the
  // test expects exit code 0 from that.
  for (;;) {
    Registers r;
    r.ax = 5;  // presses of the left button since the last query
    Intr(0x33, r);
    if (r.bx != 0) PutPixel(0, 0, 15);
  }
}

// A bad script marks the calling test as failed but does not stop it, as EXPECT_TRUE only records.
Replay Parsed(const std::string& text) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ParseReplay(text, replay, error)) << error;
  return replay;
}

TEST(HeadlessTiming, AShotRightAfterACommandShowsWhatTheProgramDidWithIt) {
  // The press and the shot fall due at the same query: the shot must wait for the next one.
  HeadlessHost host(Parsed("down\nshot s.png\n"), false);
  // The first query brings the time to 1 ms and delivers the press, the program lights the pixel,
  // and the second query, at 2 ms, takes the shot.
  EXPECT_EQ(RunDosProgram(host, LightOnPress), 0);
  ASSERT_EQ(host.Shots().size(), 1u);
  EXPECT_EQ(host.Shots()[0].pixels[0], 15) << "the program saw the press before the shot";
  EXPECT_EQ(host.Shots()[0].time_ms, 2) << "taken at the second query, 1 ms each";
}

// Counts the position reads until the pointer arrives at (7,7), then stops.
int QueriesUntilMoved = 0;
// The count is global because the function leaves through Halt and returns nothing. It restarts at
// 1 on each run and includes the query that sees the move.
void ReadUntilMoved() {
  Registers r;
  for (QueriesUntilMoved = 1;; ++QueriesUntilMoved) {
    r.ax = 3;  // buttons and position
    Intr(0x33, r);
    if (r.cx == 7) Halt(0);
  }
}

TEST(HeadlessTiming, EachQueryCostsOneMillisecondAndADelayItsLength) {
  HeadlessHost host(Parsed("wait 100\nmove 7 7\n"), false);
  EXPECT_EQ(RunDosProgram(host, ReadUntilMoved), 0);
  EXPECT_EQ(QueriesUntilMoved, 100) << "the move at 100 ms is seen by the hundredth query";
  EXPECT_EQ(host.VirtualTime(), 100);

  HeadlessHost delays(Parsed("wait 1000\nmove 7 7\n"), false);
  EXPECT_EQ(RunDosProgram(delays,
                          [] {
                            Delay(250);
                            Delay(640);
                            ReadUntilMoved();
                          }),
            0);
  // The delays use up 890 ms, which leaves 110 queries of 1 ms before the move.
  EXPECT_EQ(QueriesUntilMoved, 1000 - 250 - 640);
  EXPECT_EQ(delays.VirtualTime(), 1000);
}

TEST(HeadlessClock, TheDateRollsOverAtMidnightMonthEndsAndLeapDays) {
  const struct Case {
    const char* name;
    HostDateTime start;
    // Needs 64 bits: 366 days are 31,622,400,000 ms.
    int64_t after_ms;
    HostDateTime expected;
  } cases[] = {
      {"same day", {2024, 6, 15, 10, 20, 30, 0}, 1234, {2024, 6, 15, 10, 20, 31, 23}},
      {"midnight", {2024, 6, 15, 23, 59, 59, 0}, 1000, {2024, 6, 16, 0, 0, 0, 0}},
      {"new year", {2023, 12, 31, 23, 59, 59, 0}, 1500, {2024, 1, 1, 0, 0, 0, 50}},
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
    HeadlessHost host(std::move(replay), false);
    for (int64_t left = c.after_ms; left > 0;) {
      // Delay gets an int, so long waits are split. The leap year takes 30 calls: 29 of
      // 1,073,741,824 ms and a last one of 483,887,104.
      const int step = static_cast<int>(std::min<int64_t>(left, 1 << 30));
      host.Delay(step);
      left -= step;
    }
    const HostDateTime now = host.Now();
    const HostDateTime& e = c.expected;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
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
  // Row 96 is still white, so only the top edge has turned black, not the whole button.
  EXPECT_EQ(At(pressed, 50, 96), 15);
}

TEST(HeadlessTiming, AClickThatSelectsNothingFlashesNothing) {
  // The second shot comes 20 ms after the click, early enough to catch a 50 ms flash.
  for (const char* where : {"50 185", "50 320", "105 40"}) {
    const GameRun run =
        RunReplay(std::string("wait 200\nshot before.png\nclick ") + where + "\nwait 20\nshot after.png\n");
    EXPECT_TRUE(run.ShotNamed("before.png").pixels == run.ShotNamed("after.png").pixels) << where;
  }
}

}  // namespace
