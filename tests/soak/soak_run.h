#pragma once
// The random soak: a replay written from a fixed seed that drives every menu command, run headless
// in this process, with the game's invariants checked after every command.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SoakOptions {
  uint64_t seed = 1;
  int64_t events = 20000;  // input events to generate (moves, button changes, keys)
  std::string dataDir;     // the project's tests/data
  std::string workDir;     // an empty folder to play in; a fresh temporary one when empty
  bool keepWorkDir = false;
};

struct SoakReport {
  int exitCode = -1;
  int closeGraphCalls = 0;
  int64_t events = 0;       // input events in the replay
  int64_t replayBytes = 0;  // size of the replay text
  int64_t commands = 0;     // menu commands in the replay, EXIT included
  int64_t checks = 0;       // checkpoints reached
  int64_t moves = 0;        // pieces slid during PLAY
  int64_t fileSamples = 0;  // distinct states of the saved game seen by the watcher
  int64_t virtualTime_ms = 0;
  double seconds = 0.0;
  std::map<std::string, int64_t> outcomes;  // how often each kind of command ran, by outcome
  std::vector<std::string> failures;        // the first failures, each naming its command
};

SoakReport RunSoak(const SoakOptions& options);
// One line with the figures of a run.
std::string SoakSummary(const SoakReport& report);
