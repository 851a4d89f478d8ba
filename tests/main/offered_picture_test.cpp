// A picture the host offers while the menu waits (a photo dropped on the window, one named at
// start) loads as choosing it in PATTERNS loads it: the same screen, title and board, and the
// same error for one that cannot be read; the game asks for an offer only at the menu's wait.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "puzzle/puzzle_state.h"
#include "support/host_files.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace fs = std::filesystem;

namespace {

const fs::path Pictures = fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures";

// The headless host that offers one picture from a moment of its virtual clock on, and notes
// when the game asked for one.
class OfferingHost : public HeadlessHost {
 public:
  OfferingHost(Replay replay, ShotSink shots, std::string picture, int64_t from_ms)
      : HeadlessHost(std::move(replay), std::move(shots)), picture_(std::move(picture)), from_ms_(from_ms) {}
  std::string TakeOfferedPicture() override {
    asks.push_back(VirtualTime());
    if (VirtualTime() < from_ms_) return {};
    return std::exchange(picture_, {});
  }
  std::vector<int64_t> asks;

 private:
  std::string picture_;
  int64_t from_ms_;
};

struct Click {
  int x, y;
};

// Each click pressed, held and released, then a pause; the replay's time after them.
std::string Clicks(const std::vector<Click>& clicks, int64_t& time_ms) {
  std::string replay;
  for (const Click& c : clicks) {
    replay += "move " + std::to_string(c.x) + " " + std::to_string(c.y) +
              "\nwait 30\ndown\nwait 60\nup\nwait 600\n";
    time_ms += 690;
  }
  return replay;
}

// The game on the replay with the host offering the picture from from_ms on.
GameRun RunOffering(const std::string& replayText, const std::string& picture, int64_t from_ms,
                    std::vector<int64_t>* asks = nullptr) {
  GameRun run;
  Replay replay;
  std::string error;
  EXPECT_TRUE(ParseReplay(replayText, replay, error)) << error;
  OfferingHost host(std::move(replay), KeepShotsIn(run.shots), picture, from_ms);
  std::ostringstream out, err;
  SetStandardStreams(&out, &err);
  run.exitCode = RunGame(host);
  SetStandardStreams(nullptr, nullptr);
  if (asks != nullptr) *asks = host.asks;
  return run;
}

// Every pixel alike but the date's and the clock's, and the same title.
void ExpectSameScreen(const Shot& a, const Shot& b) {
  int differing = 0;
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      if (y < 30 && (x < 110 || x >= 530)) continue;
      differing += a.palette[At(a, x, y)] != b.palette[At(b, x, y)];
    }
  EXPECT_EQ(differing, 0) << a.file << " beside " << b.file;
  EXPECT_EQ(a.title, b.title);
}

// PATTERNS with the list's second name (COFFEE), then BUILD of 25 pieces.
const std::vector<Click> BuildCoffee = {{50, 45}, {280, 145}, {385, 110}, {50, 65}, {280, 145}, {385, 110}};

}  // namespace

TEST(OfferedPicture, AtTheMenuItLoadsAsPatternsLoadsItAndTheBoardIsGone) {
  ScratchDirectory dir;
  WriteHostFile("CHELSEA.PCX", ReadHostFile(Pictures / "CHELSEA.PCX"));
  WriteHostFile("COFFEE.PCX", ReadHostFile(Pictures / "COFFEE.PCX"));
  int64_t built = 800;
  const std::string build = "wait 800\n" + Clicks(BuildCoffee, built);
  const std::string rest = "move 600 10\nwait 1500\nshot end.png\n";

  // Offered once the board is built, while the menu waits.
  std::vector<int64_t> asks;
  const GameRun offered = RunOffering(build + rest, "CHELSEA", built + 200, &asks);
  ASSERT_EQ(offered.shots.size(), 1u);
  EXPECT_FALSE(Built25) << "the picture takes the built board away";
  // Chosen in PATTERNS instead: the list's first name.
  int64_t chosen_ms = built;
  const GameRun chosen = RunReplay(build + Clicks({{50, 45}, {280, 131}, {385, 110}}, chosen_ms) + rest);
  ASSERT_EQ(chosen.shots.size(), 1u);
  ExpectSameScreen(offered.shots[0], chosen.shots[0]);
  // With no offer the board stays.
  RunOffering(build + rest, "", 0);
  EXPECT_TRUE(Built25);

  // Asked only while the menu waits: never while PATTERNS' selector was open, from just after the
  // release on PATTERNS (800 + 90 ms) to the press on its ENTER (800 + 2 * 690 + 30 ms), nor in BUILD's.
  ASSERT_FALSE(asks.empty());
  for (const int64_t at : asks) {
    for (const int64_t command : {800, 800 + 3 * 690})
      EXPECT_FALSE(at > command + 100 && at < command + 2 * 690 + 30) << "asked at " << at;
  }
}

TEST(OfferedPicture, OneThatCannotBeReadShowsPatternsError) {
  ScratchDirectory dir;
  WriteHostFile("BROKEN.PCX", "not a picture at all");
  WriteHostFile("COFFEE.PCX", ReadHostFile(Pictures / "COFFEE.PCX"));
  // The message while it shows, and the screen after it.
  const std::string shots = "move 600 10\nwait 300\nshot message.png\nwait 6000\nshot after.png\n";
  const GameRun offered = RunOffering("wait 800\n" + shots, "BROKEN", 790);
  int64_t chosen_ms = 800;
  const GameRun chosen = RunReplay("wait 800\n" + Clicks({{50, 45}, {280, 131}}, chosen_ms) +
                                   "move 385 110\nwait 30\ndown\nwait 60\nup\n" + shots);
  ASSERT_EQ(offered.shots.size(), 2u);
  ASSERT_EQ(chosen.shots.size(), 2u);
  ExpectSameScreen(offered.ShotNamed("message.png"), chosen.ShotNamed("message.png"));
  ExpectSameScreen(offered.ShotNamed("after.png"), chosen.ShotNamed("after.png"));
  // The message is on the screen: the first shot differs from the second.
  const Shot& message = offered.ShotNamed("message.png");
  const Shot& after = offered.ShotNamed("after.png");
  int differing = 0;
  for (int y = 30; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) differing += At(message, x, y) != At(after, x, y);
  EXPECT_GT(differing, 100) << "PATTERNS' error message shows";
}
