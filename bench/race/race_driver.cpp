// Two processes at the same moment in one folder, through the game's own SAVE and best-win
// code on the headless platform, many rounds; prints what went wrong in each kind of round.
//   tesselimbra_race save|win FOLDER ROUNDS
// save: both save a game of their own, ten times; the saved game must be one of the two, whole,
// each time either looks.
// win: both win with a picture of their own; both records must be in BESTWINS.TXT.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/headless/headless_host.h"
#include "keeper/score_keeper.h"
#include "main/main_program.h"
#include "platform/graph.h"
#include "platform/hosting/host.h"
#include "platform/program.h"
#include "platform/testing/platform_state.h"
#include "puzzle/play_events.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/saved_game.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The board of racer id, in reading order, as SAVE writes it.
std::string BoardText(int id) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += std::to_string(id == 0 ? i + 1 : 25 - i) + " ";
  return text;
}

// Whether the bytes are the whole saved game of one racer: its header, board and picture.
bool OneRacersGame(const std::string& bytes) {
  for (int id = 0; id < 2; ++id) {
    const std::string head = "Puzzle25\r\n" + BoardText(id);
    if (bytes.size() != 155776 || bytes.compare(0, head.size(), head) != 0) continue;
    if (bytes.find_first_not_of(static_cast<char>(id + 1), head.size()) == head.size() + 150801) return true;
  }
  return false;
}

// One racer: the platform headless with graphics open, then the step once the start is given.
int Racer(const std::string& mode, int id, int start) {
  ResetPlatform();
  ResetGameState();
  HeadlessHost host(Replay{}, [](const ShotPicture&, std::string&) { return true; });
  InstallHost(&host);
  RegisterBGIdriver(EgaVgaDriverImage);
  int driver = EgaDriver, graphMode = EgaHighMode;
  InitGraph(driver, graphMode, "");
  char go = 0;
  if (read(start, &go, 1) != 1) return 3;
  if (mode == "save") {
    // A board and a picture that tell the two games apart in every byte.
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c)
        Kind25().Board(c, r) = static_cast<int16_t>(id == 0 ? 5 * r + c + 1 : 25 - 5 * r - c);
    Kind25().Built() = true;
    for (int y = 35; y <= 335; ++y)
      for (int x = 125; x <= 625; ++x) PutPixel(x, y, id + 1);
    // Saved again and again, each time looked at: the other may have saved since, but never half.
    for (int i = 0; i < 10; ++i) {
      SaveGame();
      if (!OneRacersGame(Read(SavedGameFile))) return 4;
    }
  } else {
    AttachScoreKeeper();
    PlayListener().PictureLoaded(id == 0 ? "FIRST" : "SECOND");
    PlayListener().Built();
    Score.moves = 10 + id;
    PlayListener().Solved(Kind25());
  }
  CloseGraph();
  InstallHost(nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tesselimbra_race save|win FOLDER ROUNDS\n");
    return 2;
  }
  const std::string mode = argv[1];
  fs::create_directories(argv[2]);
  fs::current_path(argv[2]);
  const int rounds = std::atoi(argv[3]);
  int crashed = 0, wrong = 0;
  for (int round = 0; round < rounds; ++round) {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    int start[2];
    if (pipe(start) != 0) return 2;
    pid_t racers[2];
    for (int id = 0; id < 2; ++id) {
      std::fflush(nullptr);
      racers[id] = fork();
      if (racers[id] == 0) _exit(Racer(mode, id, start[0]));
    }
    // Both are ready and waiting on the pipe: one write each sets them off together.
    if (write(start[1], "gg", 2) != 2) return 2;
    close(start[0]);
    close(start[1]);
    for (pid_t racer : racers) {
      int status = 0;
      if (waitpid(racer, &status, 0) != racer || !WIFEXITED(status)) {
        ++crashed;
      } else if (WEXITSTATUS(status) == 4) {
        ++wrong;  // it saw a saved game of neither racer
      } else if (WEXITSTATUS(status) != 0) {
        ++crashed;
      }
    }
    if (mode == "save") {
      // Whole and one of the two; no temporary left behind.
      const bool whole = OneRacersGame(Read(SavedGameFile));
      bool leftover = false;
      for (const auto& entry : fs::directory_iterator("."))
        leftover = leftover || entry.path().filename().string().find(".NEW") != std::string::npos;
      if (!whole || leftover) ++wrong;
    } else {
      const std::string best = Read(BestWinsFile);
      if (best.find("FIRST 25 10 0\r\n") == std::string::npos ||
          best.find("SECOND 25 11 0\r\n") == std::string::npos)
        ++wrong;
    }
  }
  std::printf("%s: %d rounds, %d crashed racers, %d %s\n", mode.c_str(), rounds, crashed, wrong,
              mode == "save" ? "mixed, broken or left-over saved games" : "rounds that lost a record");
  return crashed == 0 && wrong == 0 ? 0 : 1;
}
