/*
 * Puts the test process into a scratch folder and runs whole games from replay text on a headless
 * host. While a game plays, the sink from KeepShotsIn copies its shots into the GameRun; the exit
 * code, stream text and counters are gathered once the game returns. The drawing and waiting
 * helpers call the game's own routines directly.
 */
#include "support/test_host.h"

#include <memory>

#include "mouse/mouse.h"
#include "picture/game_palette.h"
#include "platform/hosting/standard_streams.h"
#include "platform/testing/platform_state.h"
#include "shell/main_screen.h"
#include "support/scratch_directory.h"

namespace {

// Every test process works in a scratch folder of its own, so that what the game writes in its
// current directory (a saved game, the best wins) lands nowhere else and goes with the process.
class ScratchFolder : public ::testing::Environment {
 public:
  void SetUp() override { folder_ = std::make_unique<ScratchDirectory>(); }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<ScratchDirectory> folder_;
};

// GoogleTest owns the environment once it is added, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const Scratch =
    ::testing::AddGlobalTestEnvironment(new ScratchFolder);

}  // namespace

const Shot& GameRun::ShotNamed(const std::string& file) const {
  for (const Shot& s : shots)
    if (s.file == file) return s;
  ADD_FAILURE() << "no shot named " << file;
  // Static because the caller gets a reference, which must stay valid after the return.
  static const Shot none{};
  return none;
}

ShotSink KeepShotsIn(std::vector<Shot>& shots) {
  // The sink holds a reference to the vector, which must outlive it.
  return [&shots](const ShotPicture& shot, std::string&) {
    shots.push_back(
        {std::string(shot.file), shot.time_ms, shot.pixels, shot.palette, std::string(shot.title)});
    return true;
  };
}

bool DropShot(const ShotPicture&, std::string&) { return true; }

void DrawStartUpScreen() {
  CheckMouse();
  RegisterGraphicsDriver();
  OpenGraphics();
  InitGamePalette();
  ApplyGamePalette();
  DrawMainScreen();
  DrawButtons();
  DrawMenuLabels(0);
}

void AwaitLeftRelease() {
  UseHandCursor();
  ShowMouse();
  do {
    GetButtonRelease(0, MouseInfo);
  } while (MouseInfo.Count == 0);
}

GameRun RunReplay(const std::string& replayText, const std::string& refuseDisplay) {
  GameRun run;
  Replay replay;
  std::string error;
  if (!ParseReplay(replayText, replay, error)) {
    ADD_FAILURE() << "replay does not parse: " << error;
    return run;
  }
  HeadlessHost host(std::move(replay), KeepShotsIn(run.shots));
  if (!refuseDisplay.empty()) host.RefuseDisplay(refuseDisplay);
  std::ostringstream out, err;
  SetStandardStreams(&out, &err);
  run.exitCode = RunGame(host);
  // The two streams are locals, so they are detached before they go out of scope.
  SetStandardStreams(nullptr, nullptr);
  run.out = out.str();
  run.err = err.str();
  run.closeGraphCalls = CloseGraphCalls();
  run.endTime_ms = host.VirtualTime();
  return run;
}
