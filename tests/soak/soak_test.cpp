// A short random soak over every menu command; scripts/soak.sh runs a long one.
#include <gtest/gtest.h>

#include "soak/soak_run.h"

namespace {

TEST(Soak, EveryCommandKeepsTheGameWhole) {
  SoakOptions options;
  options.seed = 13;
  options.events = 30000;
  options.dataDir = TESSELIMBRA_SOURCE_DIR "/tests/data";
  const SoakReport report = RunSoak(options);
  std::string failures;
  for (const std::string& f : report.failures) failures += f + "\n";
  EXPECT_TRUE(report.failures.empty()) << SoakSummary(report) << "\n" << failures;
  EXPECT_GE(report.events, options.events);
  // The run reached what it is meant to stir: both boards built, played, numbered, saved and loaded.
  for (const char* outcome :
       {"BUILD 25", "BUILD 100", "BUILD nothing chosen", "BUILD refused", "PLAY", "PLAY helped",
        "PLAY refused", "LOAD 25", "LOAD 100", "LOAD nothing saved", "SAVE", "SAVE refused", "VIEW",
        "NUMBER shown", "NUMBER hidden", "PATTERNS cancelled", "PATTERNS CHELSEA", "PATTERNS HALF",
        "click on no button"}) {
    const auto found = report.outcomes.find(outcome);
    EXPECT_TRUE(found != report.outcomes.end() && found->second > 0) << "never: " << outcome;
  }
  EXPECT_GT(report.moves, 0);
}

}  // namespace
