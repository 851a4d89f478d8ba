// The program with its window: a recording refused before the window opens, and the window on a
// virtual X server, when one can be started here. Built only with the window host.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "host/window/window_host.h"
#include "support/game_output.h"
#include "support/host_files.h"
#include "support/scratch_directory.h"
#include "support/virtual_display.h"

namespace fs = std::filesystem;

namespace {

class WindowProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xwininfo")) GTEST_SKIP() << "needs Xvfb and xwininfo";
    std::string why;
    ASSERT_TRUE(server.Start(why)) << why;
  }
  // Starts the game in the test's folder with its error output in err.txt; it plays in the
  // player's folder unless it is given one.
  pid_t StartGame(const std::string& record, const char* folder = nullptr) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (::chdir(dir.c_str()) != 0) _exit(127);
      std::freopen("err.txt", "w", stderr);
      std::freopen("/dev/null", "w", stdout);
      ::setenv("DISPLAY", server.Name().c_str(), 1);
      // The player's folder is made in the test's folder, never in the home of whoever runs the tests.
      ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
      if (folder != nullptr)
        execl(TESSELIMBRA_BINARY, TESSELIMBRA_BINARY, "--record", record.c_str(), "--dir", folder, nullptr);
      else
        execl(TESSELIMBRA_BINARY, TESSELIMBRA_BINARY, "--record", record.c_str(), nullptr);
      _exit(127);
    }
    return pid;
  }
  // Whether the game's window is on the screen within 20 s.
  bool WindowShown() {
    const std::string command =
        "xwininfo -root -children -display " + server.Name() + " 2>/dev/null | grep -q TESSELIMBRA";
    for (int i = 0; i < 400; ++i) {
      if (std::system(command.c_str()) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Exit code of a process that should end within 20 s; -1 when it was killed or hung.
  static int WaitForExit(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 400; ++i) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }

  ScratchDirectory scratch{ScratchDirectory::Aside};
  const fs::path dir = scratch.Path();
  VirtualDisplay server;
};

// The recording is opened before any window, so these need no display.
TEST(WindowCommandLine, ARecordingThatCannotBeWrittenRefusesToStart) {
  struct Case {
    const char* name;
    std::string file;
    std::string says;
    std::string before = "";  // shell commands before the game starts
  };
  // The player's folder is made in a folder of the test's own.
  const fs::path data = fs::temp_directory_path() / ("tesselimbra-record-" + std::to_string(::getpid()));
  fs::create_directories(data);
  const fs::path fifo = data / "fifo.rep";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const Case cases[] = {
      {"cannot be created", "/no/such/folder.rep",
       "cannot record into /no/such/folder.rep: No such file or directory\n"},
      {"a device", "/dev/full", "cannot record into /dev/full: not a regular file\n"},
      {"a FIFO without a reader", fifo.string(),
       "cannot record into " + fifo.string() + ": not a regular file\n"},
      {"the first write fails", (data / "big.rep").string(),
       "cannot record into " + (data / "big.rep").string() + ": File too large\n",
       "ulimit -f 0; trap '' XFSZ; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string command = c.before + "DISPLAY= XDG_DATA_HOME='" + data.string() + "' '" +
                                TESSELIMBRA_BINARY + "' --record " + c.file + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(output, "tesselimbra: " + c.says);
  }
  fs::remove_all(data);
}

// SIGHUP and SIGQUIT end the game as SIGTERM and a closed window do: exit code 0, nothing on
// standard error (a sanitizer build would print its leak report there), the recording whole.
TEST_F(WindowProgramTest, StopSignalsEndTheGameAsClosingTheWindowDoes) {
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    const pid_t game = StartGame("rec.rep");
    ASSERT_TRUE(WindowShown());
    ::kill(game, signal);
    EXPECT_EQ(WaitForExit(game), 0);
    EXPECT_EQ(GameMessages(ReadHostFile(dir / "err.txt")), "");
    EXPECT_EQ(ReadHostFile(dir / "rec.rep").rfind("# recorded in the window\nclock ", 0), 0u);
  }
}

TEST_F(WindowProgramTest, ASecondGameCannotRecordIntoTheSameFile) {
  const pid_t first = StartGame("rec.rep");
  ASSERT_TRUE(WindowShown());
  const std::string recorded = ReadHostFile(dir / "rec.rep");
  // In a folder of its own, as a second game in the same folder is refused before it records.
  const pid_t second = StartGame("rec.rep", "other");
  EXPECT_EQ(WaitForExit(second), 2);
  EXPECT_NE(
      ReadHostFile(dir / "err.txt").find("cannot record into rec.rep: another game is recording into it"),
      std::string::npos);
  // The first game's recording stays whole, though it may have grown since.
  EXPECT_EQ(ReadHostFile(dir / "rec.rep").rfind(recorded, 0), 0u);
  ::kill(first, SIGTERM);
  EXPECT_EQ(WaitForExit(first), 0);
}

}  // namespace
