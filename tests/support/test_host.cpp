#include "support/test_host.h"

const Shot& GameRun::ShotNamed(const std::string& file) const {
  for (const Shot& s : shots)
    if (s.file == file) return s;
  ADD_FAILURE() << "no shot named " << file;
  static const Shot none{};
  return none;
}

GameRun RunReplay(const std::string& replayText, const std::string& refuseDisplay) {
  GameRun run;
  Replay replay;
  std::string error;
  if (!ParseReplay(replayText, replay, error)) {
    ADD_FAILURE() << "replay does not parse: " << error;
    return run;
  }
  HeadlessHost host(std::move(replay), false);
  if (!refuseDisplay.empty()) host.RefuseDisplay(refuseDisplay);
  std::ostringstream out, err;
  SetStandardStreams(&out, &err);
  run.exitCode = RunGame(host);
  SetStandardStreams(nullptr, nullptr);
  run.shots = host.Shots();
  run.out = out.str();
  run.err = err.str();
  run.closeGraphCalls = CloseGraphCalls();
  run.endTime_ms = host.VirtualTime();
  return run;
}
