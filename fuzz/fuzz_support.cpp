/*
 * Puts a fuzz run into a known state and moves its files in and out of a scratch folder. Set-up
 * and write failures go to Require, which aborts, so callers have no error to handle. The file
 * helpers use names relative to the current directory, so they reach the scratch folder only while
 * an InScratchFolder is alive. StartGame does not depend on the folder.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "main/main_program.h"
#include "mouse/mouse.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/hosting/host.h"
#include "platform/program.h"
#include "platform/testing/platform_state.h"

namespace {

// The scratch folder, made at the first use and removed when the process ends.
struct ScratchFolderPath {
  std::string path;
  ScratchFolderPath() {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = tmp != nullptr ? fs::path(tmp) : fs::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    // mkdtemp replaces the six X's in place, so path then holds the real name.
    path = (base / "tesselimbra_fuzz_XXXXXX").string();
    Require(mkdtemp(path.data()) != nullptr, "a scratch folder can be made");
  }
  ~ScratchFolderPath() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::string& ScratchFolder() {
  static const ScratchFolderPath folder;
  return folder.path;
}

}  // namespace

InScratchFolder::InScratchFolder() {
  const std::string& folder = ScratchFolder();
  // The old directory is kept as an open descriptor, so the return needs no path.
  previous_ = open(".", O_RDONLY | O_DIRECTORY);
  Require(previous_ >= 0 && chdir(folder.c_str()) == 0, "the scratch folder can be entered");
}

InScratchFolder::~InScratchFolder() {
  Require(fchdir(previous_) == 0, "the fuzzer's folder can be entered again");
  close(previous_);
}

void StartGame(QuietHost& host) {
  ResetGameState();
  ResetPlatform();
  // Only the address is handed over, so the caller's host must outlive its installation.
  InstallHost(&host);
  Require(RegisterBGIdriver(EgaVgaDriverImage) >= 0, "the graphics driver registers");
  int driver = EgaDriver, mode = EgaHighMode;
  InitGraph(driver, mode, "");
  Require(GraphicsOpen(), "graphics open");
  ResetMouse(MousePresence);
}

void WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  Require(f != nullptr, "the scratch file can be created");
  // An empty input skips fwrite and leaves an empty file.
  Require(size == 0 || std::fwrite(data, 1, size, f) == size, "the scratch file can be written");
  // Buffered bytes may reach the disk only here, so a late write error shows in fclose.
  Require(std::fclose(f) == 0, "the scratch file can be closed");
}

std::string ReadScratchFile(const std::string& name) {
  // A file that cannot be opened reads as an empty string, without a failure.
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: broken: %s\n", rule);
  std::abort();
}
