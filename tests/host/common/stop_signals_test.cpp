// Stop signals in the middle of the game: in the file selector, in PLAY, during a SAVE and in
// BUILD, each run in a child process of its own, as the signal handlers and their flag are the
// process's.
#include "host/common/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/hosting/display.h"
#include "platform/hosting/standard_streams.h"
#include "platform/testing/platform_state.h"
#include "puzzle/saved_game.h"
#include "support/host_files.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace fs = std::filesystem;

namespace {

// Whether a temporary of SAVE (LASTGAME.NEW and a suffix of its own) is in the current folder.
bool TemporaryOfSaveThere() {
  for (const auto& entry : fs::directory_iterator("."))
    if (entry.path().filename().string().rfind(SavedGameNewFile, 0) == 0) return true;
  return false;
}

// What a child found, in its exit status.
enum ChildResult {
  Ended = 0,          // exit code 0, CloseGraph once, soon after the signal, where it was meant to be
  NotWhereMeant = 1,  // the signal came, but not while the selector, PLAY or SAVE ran
  WrongExit = 2,
  CloseGraphNotOnce = 3,
  NotPrompt = 4,
  NoSignal = 5,
  FileBroken = 6,
  OptionFilesLeft = 7,
};

const char* Describe(int result) {
  switch (result) {
    case Ended: return "ended";
    case NotWhereMeant: return "the signal did not come where it was meant to";
    case WrongExit: return "exit code not 0";
    case CloseGraphNotOnce: return "CloseGraph did not run exactly once";
    case NotPrompt: return "the game went on after the signal";
    case NoSignal: return "no signal was sent";
    case FileBroken: return "LASTGAME.MOS is no complete game, or LASTGAME.NEW was left";
    case OptionFilesLeft: return "an option file BUILD made was left, or another file was erased";
    default: return "the child crashed";
  }
}

// Runs the body in a child process in a fresh folder and gives back its result.
template <class Body>
int InChild(const fs::path& dir, Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    fs::current_path(dir);
    std::ostringstream out, err;
    SetStandardStreams(&out, &err);
    _exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

Replay Parsed(const std::string& text) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ParseReplay(text, replay, error)) << error;
  return replay;
}

class StopSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures/COFFEE.PCX", dir / "COFFEE.PCX");
  }
  ScratchDirectory scratch{ScratchDirectory::Aside};
  const fs::path dir = scratch.Path();
};

// Replay lines: a 25-piece board built from the picture, as a player clicks it.
const std::string Build25 =
    "wait 300\nclick 50 45\nwait 150\nmove 280 131\ndown\nwait 1\nup\nwait 50\nmove 385 110\ndown\nwait "
    "1\nup\n"
    "wait 300\nclick 50 65\nwait 150\nmove 280 145\ndown\nwait 1\nup\nwait 50\nmove 385 110\ndown\nwait 1\n"
    "up\nwait 300\n";

TEST_F(StopSignalTest, ASignalEndsTheGameAsExitDoesInTheSelectorAndInPlay) {
  const struct Place {
    const char* name;
    std::string replay;  // up to the moment the signal is sent, at the shot
    bool (*there)(const Page& page);
  } places[] = {
      {"the menu", "wait 300\n", [](const Page&) { return HeapInUse() == 0; }},
      // The open dialog holds the screen under it.
      {"the file selector", "wait 300\nclick 50 45\nwait 300\n", [](const Page&) { return HeapInUse() > 0; }},
      // PLAY writes STOP-PLAY in black while it runs.
      {"PLAY", Build25 + "click 50 85\nwait 300\nclick 300 200\nwait 100\n",
       [](const Page& page) {
         int black = 0;
         for (int y = 316; y < 324; ++y)
           for (int x = 19; x < 99; ++x) black += page[y * ScreenWidth + x] == 0;
         return black > 20;
       }},
  };
  for (const Place& place : places)
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(place.name) + ", signal " + std::to_string(signal));
      const int result = InChild(dir, [&] {
        CatchStopSignals();
        int64_t sentAt = -1;
        bool there = false;
        HeadlessHost* hostSeen = nullptr;
        // A day of virtual time after the signal: the game must not wait for it to pass.
        HeadlessHost host(Parsed(place.replay + "shot signal.png\nwait 86400000\nmove 1 1\n"),
                          [&](const ShotPicture& shot, std::string&) {
                            there = place.there(shot.pixels);
                            sentAt = hostSeen->VirtualTime();
                            ::kill(::getpid(), signal);
                            return true;
                          });
        hostSeen = &host;
        const int code = RunGame(host);
        if (sentAt < 0) return NoSignal;
        if (code != 0) return WrongExit;
        if (CloseGraphCalls() != 1) return CloseGraphNotOnce;
        if (host.VirtualTime() - sentAt > 10) return NotPrompt;
        return there ? Ended : NotWhereMeant;
      });
      EXPECT_EQ(result, Ended) << Describe(result);
    }
}

// The signal arrives while SAVE writes the new file: the save completes first, so the game on
// the disk is whole and no half-written file is left behind.
TEST_F(StopSignalTest, ASaveUnderWayCompletesBeforeTheGameEnds) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    fs::remove(dir / SavedGameFile);
    const int result = InChild(dir, [&] {
      CatchStopSignals();
      // Sent the moment the new file appears; SAVE is asked for again and again until then.
      std::atomic<bool> stop{false}, sent{false};
      std::thread watcher([&] {
        while (!stop && !sent)
          if (TemporaryOfSaveThere()) {
            ::kill(::getpid(), signal);
            sent = true;
          }
      });
      std::string replay = Build25;
      for (int i = 0; i < 200; ++i) replay += "click 50 125\nwait 20\n";
      HeadlessHost host(Parsed(replay + "wait 86400000\nmove 1 1\n"), DropShot);
      const int code = RunGame(host);
      stop = true;
      watcher.join();
      if (!sent) return NoSignal;
      if (code != 0) return WrongExit;
      if (CloseGraphCalls() != 1) return CloseGraphNotOnce;
      if (host.VirtualTime() > 86400000) return NotPrompt;
      // A 25-piece game is 155,776 bytes from its header to the thumbnail's last byte.
      const std::string saved = ReadHostFile(SavedGameFile);
      if (TemporaryOfSaveThere() || saved.size() != 155776 || saved.rfind("Puzzle25\r\n", 0) != 0)
        return FileBroken;
      return Ended;
    });
    EXPECT_EQ(result, Ended) << Describe(result);
  }
}

// However the game ends while BUILD runs, the option files this BUILD made are gone and every
// other file is as it was: a stop signal or the end of the replay while its selector is open,
// the heap running out while it builds, and a run-time error while it makes an option file.
TEST_F(StopSignalTest, EveryWayOutOfBuildErasesTheOptionFilesItMade) {
  const std::string toSelector = "wait 300\nclick 50 65\nwait 300\nshot selector.png\n";
  const std::string choose25 =
      "move 280 145\ndown\nwait 1\nup\nwait 50\nmove 385 110\ndown\nwait 1\nup\nwait 300\nmove 1 1\n";
  const std::string afterSignal = "wait 86400000\nmove 1 1\n";
  const std::string toBuild = "wait 300\nclick 50 65\nwait 300\nmove 1 1\n";
  const struct Way {
    const char* name;
    int signal;  // sent when the selector is open; 0 for none
    std::string replay;
    bool heapRunsOut;       // the heap is made too small for the build once the selector is open
    const char* readOnly;   // an option file there before BUILD, read-only: the player's, kept
    const char* alsoThere;  // an option file there before BUILD: the player's, kept as it is
    int exitCode;
  } ways[] = {
      {"the replay ends in the selector", 0, toSelector, false, nullptr, nullptr, 0},
      {"SIGTERM in the selector", SIGTERM, toSelector + afterSignal, false, nullptr, nullptr, 0},
      {"SIGINT in the selector", SIGINT, toSelector + afterSignal, false, nullptr, nullptr, 0},
      {"SIGHUP in the selector", SIGHUP, toSelector + afterSignal, false, nullptr, nullptr, 0},
      {"SIGQUIT in the selector", SIGQUIT, toSelector + afterSignal, false, nullptr, nullptr, 0},
      {"the heap runs out during the build", 0, toSelector + choose25, true, nullptr, nullptr,
       HeapOverflowError},
      {"a read-only 100PIECE.TIL of the player's", 0, toSelector, false, "100PIECE.TIL", nullptr, 0},
      {"a read-only 25PIECE.TIL and a 100PIECE.TIL of the player's", 0, toSelector, false, "25PIECE.TIL",
       "100PIECE.TIL", 0},
  };
  const std::string optionFiles[] = {"25PIECE.TIL", "100PIECE.TIL"};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    for (const std::string& name : optionFiles) {
      if (fs::exists(dir / name)) fs::permissions(dir / name, fs::perms::owner_all);
      fs::remove(dir / name);
    }
    WriteHostFile(dir / "OTHER.TIL", "kept");
    if (way.readOnly != nullptr) {
      WriteHostFile(dir / way.readOnly, "read-only");
      ::chmod((dir / way.readOnly).c_str(), 0444);
    }
    if (way.alsoThere != nullptr) WriteHostFile(dir / way.alsoThere, "there before");
    const int result = InChild(dir, [&] {
      CatchStopSignals();
      bool selectorWithBoth = false;
      HeadlessHost host(Parsed(way.replay), [&](const ShotPicture&, std::string&) {
        selectorWithBoth = HeapInUse() > 0 && fs::exists("25PIECE.TIL") && fs::exists("100PIECE.TIL");
        if (way.heapRunsOut) SetHeapLimit(4000);
        if (way.signal != 0) ::kill(::getpid(), way.signal);
        return true;
      });
      const int code = RunGame(host);
      if (!selectorWithBoth) return NotWhereMeant;
      if (code != way.exitCode) return WrongExit;
      if (CloseGraphCalls() != 1) return CloseGraphNotOnce;
      for (const std::string& name : optionFiles) {
        const bool kept = (way.readOnly != nullptr && name == way.readOnly) ||
                          (way.alsoThere != nullptr && name == way.alsoThere);
        if (fs::exists(name) != kept) return OptionFilesLeft;
      }
      if (way.alsoThere != nullptr && ReadHostFile(way.alsoThere) != "there before") return OptionFilesLeft;
      if (ReadHostFile("OTHER.TIL") != "kept") return OptionFilesLeft;
      return Ended;
    });
    EXPECT_EQ(result, Ended) << Describe(result);
  }
}

}  // namespace
