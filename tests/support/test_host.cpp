#include "support/test_host.h"

const Shot& GameRun::ShotNamed(const std::string& file) const {
  for (const Shot& s : shots)
    if (s.file == file) return s;
  ADD_FAILURE() << "no shot named " << file;
  static const Shot none{};
  return none;
}

ShotSink KeepShotsIn(std::vector<Shot>& shots) {
  return [&shots](const ShotPicture& shot, std::string&) {
    shots.push_back({std::string(shot.file), shot.time_ms, shot.pixels, shot.palette});
    return true;
  };
}

bool DropShot(const ShotPicture&, std::string&) { return true; }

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
  SetStandardStreams(nullptr, nullptr);
  run.out = out.str();
  run.err = err.str();
  run.closeGraphCalls = CloseGraphCalls();
  run.endTime_ms = host.VirtualTime();
  return run;
}
