// A replay file given to the replay reader; one that it takes is played by the whole game on the
// headless host for a bounded virtual time, in a folder holding one small picture. The run must end
// as a run of the game ends: exit code 0, graphics closed.
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "host/common/replay.h"
#include "host/headless/headless_host.h"
#include "main/main_program.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/hosting/host.h"
#include "platform/hosting/standard_streams.h"
#include "platform/testing/platform_state.h"

namespace {

// Virtual time a replay may take; its waits beyond this are cut short.
constexpr int64_t LongestRun_ms = 10000;

// The headless host ending the run, as a closed window would, once the virtual time is up.
class BoundedHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void InputQuery(QueryKind kind) override {
    HeadlessHost::InputQuery(kind);
    if (VirtualTime() > LongestRun_ms) Halt(0);
  }
  void Delay(int delay_ms) override {
    HeadlessHost::Delay(delay_ms);
    if (VirtualTime() > LongestRun_ms) Halt(0);
  }
};

// A 100 x 75 picture of 16 colours from the test data, for PATTERNS to load.
std::string SmallPicture() {
  return ReadScratchFile(TESSELIMBRA_SOURCE_DIR "/tests/data/pcx/gen_im_100x75_16colour.pcx");
}

// The folder as each run finds it: the picture alone, whatever the last run wrote removed.
void ResetFolder(const std::string& picture) {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  WriteScratchFile("SMALL.PCX", reinterpret_cast<const uint8_t*>(picture.data()), picture.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Replay replay;
  std::string error;
  if (!ParseReplay(std::string_view(reinterpret_cast<const char*>(data), size), replay, error)) return 0;
  const InScratchFolder scratch;
  static const std::string picture = SmallPicture();
  ResetFolder(picture);
  // Shots are taken and let go: the screen is encoded nowhere.
  BoundedHost host(std::move(replay), [](const ShotPicture&, std::string&) { return true; });
  std::ostringstream out, err;
  SetStandardStreams(&out, &err);
  const int exitCode = RunGame(host);
  SetStandardStreams(nullptr, nullptr);
  Require(exitCode == 0, ("the run ends with exit code 0, not with: " + err.str()).c_str());
  Require(!GraphicsOpen(), "graphics are closed at the end");
  return 0;
}
