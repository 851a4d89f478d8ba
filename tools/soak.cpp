// The long soak: tesselimbra_soak EVENTS [SEED [FOLDER]] runs the random replay and prints its
// figures; with a folder, the game plays there and the replay (soak.rep) is kept in it.
#include <cstdlib>
#include <iostream>
#include <string>

#include "soak/soak_run.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::cerr << "usage: tesselimbra_soak EVENTS [SEED [FOLDER]]\n";
    return 2;
  }
  SoakOptions options;
  options.events = std::atoll(argv[1]);
  options.seed = argc >= 3 ? std::strtoull(argv[2], nullptr, 10) : 13;
  if (argc == 4) options.workDir = argv[3];
  options.dataDir = TESSELIMBRA_SOURCE_DIR "/tests/data";
  if (options.events <= 0) {
    std::cerr << "tesselimbra_soak: EVENTS must be a positive number\n";
    return 2;
  }
  const SoakReport report = RunSoak(options);
  std::cout << "soak (seed " << options.seed << "): " << SoakSummary(report) << "\n";
  for (const auto& [outcome, count] : report.outcomes) std::cout << "  " << outcome << ": " << count << "\n";
  for (const std::string& failure : report.failures) std::cout << "FAILED " << failure << "\n";
  return report.failures.empty() ? 0 : 1;
}
