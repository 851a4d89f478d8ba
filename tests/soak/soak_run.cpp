#include "soak/soak_run.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "files/file_list.h"
#include "host/common/printable.h"
#include "host/common/replay.h"
#include "host/headless/headless_host.h"
#include "main/main_program.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/hosting/display.h"
#include "platform/hosting/standard_streams.h"
#include "platform/mouse_driver.h"
#include "platform/testing/platform_state.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/saved_game.h"
#include "puzzle/thumbnail.h"
#include "shell/picture_area.h"

namespace fs = std::filesystem;

namespace {

// ---- Geometry, from the rules of the screen ----------------------------------------------

using Area = std::vector<uint8_t>;  // the picture area, row by row

// The selector opened at text cell (30, 5).
constexpr int DialogX = 240, DialogY = 70;

uint8_t PageAt(const Page& page, int x, int y) { return page[static_cast<size_t>(y) * ScreenWidth + x]; }
uint8_t& AreaAt(Area& area, int x, int y) {
  return area[static_cast<size_t>(y - PictureTop) * PictureAreaWidth + static_cast<size_t>(x - PictureLeft)];
}
uint8_t AreaAt(const Area& area, int x, int y) {
  return area[static_cast<size_t>(y - PictureTop) * PictureAreaWidth + static_cast<size_t>(x - PictureLeft)];
}

Area PictureOf(const Page& page) {
  Area area(static_cast<size_t>(PictureAreaWidth) * PictureAreaHeight);
  for (int y = PictureTop; y <= PictureBottom; ++y)
    for (int x = PictureLeft; x <= PictureRight; ++x) AreaAt(area, x, y) = PageAt(page, x, y);
  return area;
}

struct Kind {
  int n = 0, w = 0, h = 0;
};
Kind KindOf(int n) { return n == 5 ? Kind{5, 100, 60} : Kind{10, 50, 30}; }

// The cell whose open ranges hold the point, or -1: borders and the outside hold none.
int StepOf(int v, int origin, int step, int n) {
  for (int i = 0; i < n; ++i)
    if (v > origin + step * i && v < origin + step * (i + 1)) return i;
  return -1;
}

// The picture cut into framed pieces in their home cells, the top-left one blank: what each
// piece must show wherever it stands.
Area FramedPicture(Area picture, const Kind& k) {
  const auto vline = [&](int x, int y0, int y1, uint8_t colour) {
    for (int y = y0; y <= y1; ++y) AreaAt(picture, x, y) = colour;
  };
  const auto hline = [&](int x0, int x1, int y, uint8_t colour) {
    for (int x = x0; x <= x1; ++x) AreaAt(picture, x, y) = colour;
  };
  const auto rect = [&](int x0, int y0, int x1, int y1, uint8_t colour) {
    hline(x0, x1, y0, colour);
    hline(x0, x1, y1, colour);
    vline(x0, y0, y1, colour);
    vline(x1, y0, y1, colour);
  };
  for (int r = 0; r < k.n; ++r)
    for (int c = 0; c < k.n; ++c) {
      const int x = PictureLeft + k.w * c, y = PictureTop + k.h * r;
      for (int i = 1; i <= 3; ++i) {
        vline(x + i, y + i, y + k.h - i, 15);
        hline(x + i, x + k.w - i, y + i, 15);
      }
      for (int i = 1; i <= 3; ++i) {
        vline(x + k.w - i, y + i, y + k.h - i, 13);
        hline(x + i, x + k.w - i, y + k.h - i, 13);
      }
      rect(x, y, x + k.w, y + k.h, 0);
      rect(x + 3, y + 3, x + k.w - 3, y + k.h - 3, 14);
    }
  for (int y = PictureTop; y <= PictureTop + k.h; ++y)
    for (int x = PictureLeft; x <= PictureLeft + k.w; ++x) AreaAt(picture, x, y) = 0;
  return picture;
}

// Each piece's image taken home from where the board has it: the pieces of a loaded picture.
Area PiecesTakenHome(const Area& shown, const std::vector<int16_t>& board, const Kind& k) {
  Area home(shown.size(), 0);
  for (int r = 0; r < k.n; ++r)
    for (int c = 0; c < k.n; ++c) {
      const int p = board[static_cast<size_t>(r * k.n + c)] - 1;
      const int hc = p % k.n, hr = p / k.n;
      for (int dy = 0; dy <= k.h; ++dy)
        for (int dx = 0; dx <= k.w; ++dx)
          AreaAt(home, PictureLeft + k.w * hc + dx, PictureTop + k.h * hr + dy) =
              AreaAt(shown, PictureLeft + k.w * c + dx, PictureTop + k.h * r + dy);
    }
  return home;
}

// ---- The replay and what it asks of the game ----------------------------------------------

enum class Command { Start, Patterns, Build, Play, Load, Save, View, Number, Stray, Exit };
const char* CommandName(Command c) {
  switch (c) {
    case Command::Start: return "start-up";
    case Command::Patterns: return "PATTERNS";
    case Command::Build: return "BUILD";
    case Command::Play: return "PLAY";
    case Command::Load: return "LOAD";
    case Command::Save: return "SAVE";
    case Command::View: return "VIEW";
    case Command::Number: return "NUMBER";
    case Command::Stray: return "a click on no button";
    case Command::Exit: return "EXIT";
  }
  return "?";
}

struct Step {
  Command command = Command::Start;
  std::string choice;                       // what the selector hands back
  std::vector<std::pair<int, int>> clicks;  // PLAY: where each left release is acted on
  bool helped = false;                      // PLAY: undo, redo, the goal or the solution was asked for
};

class ReplayWriter {
 public:
  void Move(int x, int y) { Line("move " + std::to_string(x) + " " + std::to_string(y)); }
  void Down() { Line("down"); }
  void Up() { Line("up"); }
  void RightClick() {
    Line("rdown");
    Wait(5);
    Line("rup");
  }
  void Key(int code) { Line("key " + std::to_string(code)); }
  void Type(const std::string& text) {
    text_ += "type " + text + "\n";
    events_ += static_cast<int64_t>(text.size());
  }
  void Wait(int ms) { text_ += "wait " + std::to_string(ms) + "\n"; }
  void Shot(const std::string& name) { text_ += "shot " + name + "\n"; }
  // A left click held for hold_ms.
  void Click(int x, int y, int hold_ms) {
    Move(x, y);
    Down();
    Wait(hold_ms);
    Up();
  }
  int64_t Events() const { return events_; }
  std::string& Text() { return text_; }

 private:
  void Line(const std::string& line) {
    text_ += line + "\n";
    ++events_;
  }
  std::string text_;
  int64_t events_ = 0;
};

// Writes the replay from the seed, keeping track of what the game will have built and saved.
class Generator {
 public:
  Generator(uint64_t seed, std::vector<std::string> pictures) : rng_(seed), pictures_(std::move(pictures)) {}

  void Write(int64_t events) {
    w_.Text() = "clock 2024-06-15 10:20:30\n";
    w_.Wait(500);
    Checkpoint({Command::Start, {}, {}});
    while (w_.Events() < events) Next();
    MenuClick(9);
    steps_.push_back({Command::Exit, {}, {}});
    // Taken only if EXIT did not end the game.
    w_.Wait(3000);
    w_.Move(0, 0);
    w_.Shot("after-exit");
  }
  std::string& Text() { return w_.Text(); }
  const std::vector<Step>& Steps() const { return steps_; }
  int64_t Events() const { return w_.Events(); }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Uniform(1, 100) <= percent; }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[static_cast<size_t>(Uniform(0, static_cast<int>(v.size()) - 1))];
  }

  void Checkpoint(Step step) {
    w_.Shot("check-" + std::to_string(steps_.size()));
    steps_.push_back(std::move(step));
  }
  // A release on menu button k (1-7 or 9) anywhere on its face or in the gap below it.
  void MenuClick(int k) { w_.Click(Uniform(12, 98), 15 + 20 * k + Uniform(1, 18), Uniform(1, 30)); }
  // The pause after a command: long enough for a two-second popup when one may come.
  void Settle(bool popup) { w_.Wait(popup ? 2100 : Uniform(70, 150)); }
  // The button flashes for 50 ms before its command starts; clicks come after that.
  void AwaitCommand() { w_.Wait(Uniform(80, 120)); }

  void Next() {
    const int roll = Uniform(1, 100);
    Step step;
    if (roll <= 12) {
      step.command = Command::Patterns;
    } else if (roll <= 27) {
      step.command = Command::Build;
    } else if (roll <= 52) {
      step.command = Command::Play;
    } else if (roll <= 62) {
      step.command = Command::Number;
    } else if (roll <= 70) {
      step.command = Command::View;
    } else if (roll <= 80) {
      step.command = Command::Save;
    } else if (roll <= 93) {
      step.command = Command::Load;
    } else {
      step.command = Command::Stray;
    }
    switch (step.command) {
      case Command::Patterns:
        MenuClick(1);
        step.choice = Selector(pictures_, pictures_);
        if (step.choice != "CANCEL") built_ = 0;
        Settle(true);
        break;
      case Command::Build:
        MenuClick(2);
        if (built_ != 0) {
          Settle(true);
          break;
        }
        step.choice = Selector({"100PIECE", "25PIECE", "SPARE"}, {"100PIECE", "25PIECE"});
        if (step.choice == "25PIECE") built_ = 5;
        if (step.choice == "100PIECE") built_ = 10;
        Settle(false);
        break;
      case Command::Play:
        MenuClick(3);
        if (built_ == 0) {
          Settle(true);
          break;
        }
        Play(step);
        Settle(false);
        break;
      case Command::Load:
        MenuClick(4);
        if (saved_ != 0) built_ = saved_;
        Settle(saved_ == 0);
        break;
      case Command::Save:
        MenuClick(5);
        if (built_ != 0) saved_ = built_;
        Settle(built_ == 0);
        break;
      case Command::View:
        MenuClick(6);
        Settle(built_ == 0);
        break;
      case Command::Number:
        MenuClick(7);
        Settle(built_ == 0);
        break;
      default: Stray(); break;
    }
    Checkpoint(std::move(step));
  }

  // Releases that select nothing: beside the column, between bands, on STOP-PLAY, a right click.
  void Stray() {
    switch (Uniform(0, 3)) {
      case 0: w_.Click(Uniform(101, 124), Uniform(35, 215), 3); break;
      case 1: w_.Click(Uniform(12, 98), Uniform(176, 194), 3); break;
      case 2: w_.Click(Uniform(11, 99), Uniform(313, 326), 3); break;
      default:
        w_.Move(Uniform(12, 98), Uniform(36, 214));
        w_.RightClick();
        break;
    }
    Settle(false);
  }

  // A tap on a dialog point: released a millisecond after the press.
  void Tap(int dx, int dy) {
    w_.Click(DialogX + dx, DialogY + dy, 1);
    // Time for the dialog to act on it: two presses before it looks count as one.
    w_.Wait(Uniform(25, 50));
  }

  // Drives the selector over the sorted list and returns the name it must hand back.
  std::string Selector(const std::vector<std::string>& listed, const std::vector<std::string>& goals) {
    const int count = static_cast<int>(listed.size());
    const int lastTop = std::max(1, count - 9);
    int top = 1;
    std::string result = "CANCEL";
    AwaitCommand();
    for (int actions = Uniform(0, 6); actions > 0; --actions) {
      switch (Uniform(0, 8)) {
        case 0:
        case 1:
          Tap(Uniform(106, 184), Uniform(76, 104));  // UP: later names come into view
          top = std::min(top + 1, lastTop);
          break;
        case 2:
          Tap(Uniform(106, 184), Uniform(116, 144));  // DOWN
          top = std::max(top - 1, 1);
          break;
        case 3: {
          // UP or DOWN held until the list stops, then released or left sideways.
          const bool up = Chance(50);
          w_.Move(DialogX + Uniform(106, 184), DialogY + (up ? Uniform(76, 104) : Uniform(116, 144)));
          w_.Down();
          w_.Wait(250);
          if (Chance(50)) {
            w_.Move(DialogX + Uniform(92, 100), DialogY + Uniform(60, 190));
            w_.Wait(10);
          }
          w_.Up();
          w_.Wait(20);
          top = up ? lastTop : 1;
          break;
        }
        case 4:
        case 5: {
          const int row = Uniform(0, 9);
          Tap(Uniform(8, 87), 56 + 14 * row + Uniform(0, 13));
          const int index = top + row;
          result = index <= count ? listed[static_cast<size_t>(index - 1)] : BlankEntry;
          break;
        }
        case 6:
        case 7: result = NameField(listed); break;
        default:
          // Ignored: the right button, and the title above the boxes.
          if (Chance(50)) {
            w_.Move(DialogX + Uniform(8, 87), DialogY + Uniform(56, 190));
            w_.RightClick();
            w_.Wait(10);
          } else {
            Tap(Uniform(10, 190), Uniform(10, 22));
          }
          break;
      }
    }
    if (Chance(65)) {
      // A name the command can use: its list row when in view, else typed.
      const std::string& goal = Pick(goals);
      const int index = static_cast<int>(std::find(listed.begin(), listed.end(), goal) - listed.begin()) + 1;
      if (index >= top && index <= top + 9) {
        Tap(Uniform(8, 87), 56 + 14 * (index - top) + Uniform(0, 13));
      } else {
        Tap(Uniform(8, 87), Uniform(26, 42));
        std::string lower = goal;
        for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        w_.Type(Chance(50) ? goal : lower);
        w_.Key(13);
        TypingTime(goal.size() + 1);
      }
      result = goal;
    }
    if (Chance(80)) {
      Tap(Uniform(106, 184), Uniform(27, 55));  // ENTER
    } else {
      Tap(Uniform(106, 184), Uniform(166, 194));  // CANCEL
      result = "CANCEL";
    }
    return result;
  }

  // The field reads a key in a few queries; the dialog must be back before the next press.
  void TypingTime(size_t keys) { w_.Wait(20 + 4 * static_cast<int>(keys)); }

  // Types into the name box; returns what the field hands back.
  std::string NameField(const std::vector<std::string>& listed) {
    Tap(Uniform(8, 87), Uniform(26, 42));
    std::vector<int> keys;
    const auto addText = [&](const std::string& text) {
      for (const char ch : text) keys.push_back(static_cast<unsigned char>(ch));
    };
    switch (Uniform(0, 5)) {
      case 0: addText(Pick(listed)); break;
      case 1: addText(Chance(50) ? "25piece" : "100Piece"); break;
      case 2: addText("cancel"); break;
      case 3: addText("100PIECE9"); break;  // one key too many
      case 4: addText("NOSUCH"); break;
      default:
        for (int i = Uniform(0, 10); i > 0; --i) keys.push_back(Uniform(32, 126));
        break;
    }
    // Some backspaces, on an empty field too, and keys the field refuses.
    for (int i = Uniform(0, 2); i > 0; --i) {
      const size_t at = static_cast<size_t>(Uniform(0, static_cast<int>(keys.size())));
      keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at),
                  Chance(70) ? 8 : Pick(std::vector<int>{9, 33, 200}));
    }
    std::string typed;
    for (const int k : keys) {
      if (k == 8) {
        if (!typed.empty()) typed.pop_back();
      } else if (k > 33 && k < 127 && typed.size() < 8) {
        typed += static_cast<char>(k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k);
      }
    }
    // Printable keys go as typed text, the others one by one.
    std::string run;
    const auto flush = [&] {
      if (!run.empty()) w_.Type(run);
      run.clear();
    };
    for (const int k : keys) {
      if (k >= 32 && k < 127 && !(run.empty() && k == ' ')) {
        run += static_cast<char>(k);
      } else {
        flush();
        w_.Key(k);
      }
    }
    flush();
    const bool escape = Chance(15);
    w_.Key(escape ? 27 : 13);
    TypingTime(keys.size() + 1);
    return escape ? "" : typed;
  }

  void Play(Step& step) {
    AwaitCommand();
    for (int clicks = Uniform(1, 80); clicks > 0; --clicks) {
      if (Chance(6)) {
        // Undo (Backspace or Ctrl+Z), redo, the goal or the solution; the last two until a key.
        const int help[] = {8, 26, 25, ' ', 'S'};
        const int code = help[Uniform(0, 4)];
        w_.Key(code);
        if (code == ' ' || code == 'S') {
          w_.Wait(Uniform(1, 60));
          w_.Key('a');
        }
        step.helped = true;
        w_.Wait(Uniform(12, 30));
        continue;
      }
      const int kind = Uniform(1, 100);
      int x = 0, y = 0;
      if (kind <= 80) {
        x = Uniform(PictureLeft - 3, PictureRight + 3);
        y = Uniform(PictureTop - 3, PictureBottom + 3);
      } else {
        // Anywhere but STOP-PLAY: the menu buttons are dead while playing.
        do {
          x = Uniform(0, 639);
          y = Uniform(0, 349);
        } while (x > 10 && x < 100 && y > 312 && y < 327);
      }
      if (kind > 95) {
        w_.Move(x, y);
        w_.RightClick();
      } else if (kind > 90) {
        // Pressed in one place, released in another: the release acts where the pointer is.
        w_.Move(Uniform(0, 639), Uniform(0, 300));
        w_.Down();
        w_.Wait(Uniform(1, 20));
        w_.Move(x, y);
        w_.Wait(Uniform(1, 5));
        w_.Up();
        step.clicks.emplace_back(x, y);
      } else {
        w_.Click(x, y, Uniform(1, 15));
        step.clicks.emplace_back(x, y);
      }
      w_.Wait(Uniform(12, 30));
    }
    w_.Click(Uniform(11, 99), Uniform(313, 326), Uniform(1, 20));  // STOP-PLAY
  }

  std::mt19937_64 rng_;
  std::vector<std::string> pictures_;
  ReplayWriter w_;
  std::vector<Step> steps_;
  int built_ = 0;  // 0, 5 or 10
  int saved_ = 0;
};

// ---- The saved game, watched from another thread ------------------------------------------

// Notes every state LASTGAME.MOS passes through: absent, or the bytes it held.
class FileWatcher {
 public:
  explicit FileWatcher(fs::path path) : path_(std::move(path)), thread_([this] { Watch(); }) {}
  ~FileWatcher() {
    stop_ = true;
    thread_.join();
  }
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  // The states seen since the last call; each is nothing (absent) or the file's bytes.
  std::vector<std::optional<std::string>> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::optional<std::string>> seen;
    seen.swap(seen_);
    return seen;
  }
  int64_t Samples() const { return samples_; }

 private:
  void Watch() {
    struct stat last {};
    bool first = true, lastPresent = false;
    while (!stop_) {
      struct stat now {};
      const bool present = ::stat(path_.c_str(), &now) == 0;
      const bool changed = first || present != lastPresent ||
                           (present && (now.st_ino != last.st_ino || now.st_size != last.st_size ||
                                        now.st_mtim.tv_nsec != last.st_mtim.tv_nsec ||
                                        now.st_mtim.tv_sec != last.st_mtim.tv_sec));
      if (changed) {
        first = false;
        lastPresent = present;
        last = now;
        std::optional<std::string> state;
        std::ifstream in(path_, std::ios::binary);
        if (in) {
          std::ostringstream bytes;
          bytes << in.rdbuf();
          state = bytes.str();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (seen_.empty() || seen_.back() != state) seen_.push_back(std::move(state));
        ++samples_;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }

  fs::path path_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::optional<std::string>> seen_;
  std::atomic<int64_t> samples_{0};
  std::thread thread_;
};

// ---- The checks after each command --------------------------------------------------------

struct SavedSlot {
  bool present = false;
  std::string bytes;
  int n = 0;
  std::vector<int16_t> board;
  Area picture;
  std::vector<int16_t> thumbnail;
};

std::vector<int16_t> ThumbnailNow() {
  std::vector<int16_t> t;
  for (int y = ThumbnailTop; y <= ThumbnailBottom; ++y)
    for (int x = ThumbnailLeft; x <= ThumbnailRight; ++x) t.push_back(Thumbnail.At(x, y));
  return t;
}

const BoardKind& GameKind(int n) { return n == 5 ? Kind25() : Kind100(); }

std::vector<int16_t> BoardNow(int n) {
  std::vector<int16_t> board;
  const BoardKind& kind = GameKind(n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) board.push_back(kind.Board(c, r));
  return board;
}

// The saved-game file as SAVE must lay it out for the game now on the screen.
std::string ExpectedFile(int n, const std::vector<int16_t>& board, const Area& picture,
                         const std::vector<int16_t>& thumbnail) {
  std::string bytes = n == 5 ? "Puzzle25\r\n" : "Puzzle100\r\n";
  for (const int16_t p : board) bytes += std::to_string(p) + " ";
  bytes.append(picture.begin(), picture.end());
  bytes += "\r\n";
  for (const int16_t t : thumbnail) bytes += static_cast<char>(t & 0xFF);
  return bytes;
}

class Checker {
 public:
  Checker(const std::vector<Step>& steps, FileWatcher& watcher, SoakReport& report)
      : steps_(steps), watcher_(watcher), report_(report) {}

  void At(const ShotPicture& shot) {
    const std::string name(shot.file);
    if (name.rfind("check-", 0) != 0) {
      Fail("the game was still running after EXIT");
      return;
    }
    index_ = static_cast<size_t>(std::stoll(name.substr(6)));
    if (index_ >= steps_.size()) return;
    ++report_.checks;
    const Step& step = steps_[index_];
    const Page& page = shot.pixels;
    Apply(step, page);
    Check(step, page);
    picture_ = PictureOf(page);
  }
  // The file's states after the last checkpoint, when the game has ended.
  void Finish() { CheckFileStates(false); }

 private:
  void Fail(const std::string& what) {
    ++failures_;
    if (report_.failures.size() < 20)
      report_.failures.push_back("after command " + std::to_string(index_) + " (" +
                                 CommandName(steps_[std::min(index_, steps_.size() - 1)].command) +
                                 "): " + what);
  }
  void Count(const std::string& outcome) { ++report_.outcomes[outcome]; }

  // What the command must have done, from the rules and the model's last state.
  void Apply(const Step& step, const Page& page) {
    saving_ = false;
    switch (step.command) {
      case Command::Start:
        menu_ = MenuLook(page);
        thumbnail_.assign(static_cast<size_t>(ThumbnailWidth) * ThumbnailHeight, 0);
        break;
      case Command::Patterns:
        if (step.choice == "CANCEL") {
          Count("PATTERNS cancelled");
        } else {
          Count(step.choice == BlankEntry ? "PATTERNS blank entry" : "PATTERNS " + step.choice);
          built_ = 0;
          numbers_ = false;
          pictureChanged_ = true;
          // The thumbnail samples the screen the new picture left.
          thumbnail_.clear();
          for (int y = ThumbnailTop; y <= ThumbnailBottom; ++y)
            for (int x = ThumbnailLeft; x <= ThumbnailRight; ++x)
              thumbnail_.push_back(PageAt(page, SampleX(x), SampleY(y)));
        }
        break;
      case Command::Build:
        if (built_ != 0) {
          Count("BUILD refused");
        } else if (step.choice == "25PIECE" || step.choice == "100PIECE") {
          built_ = step.choice == "25PIECE" ? 5 : 10;
          Count("BUILD " + std::to_string(built_ * built_));
          reference_ = FramedPicture(picture_, KindOf(built_));
          boardKnown_ = false;
        } else {
          Count("BUILD nothing chosen");
        }
        break;
      case Command::Play:
        if (built_ == 0) {
          Count("PLAY refused");
          break;
        }
        Count("PLAY");
        // The history's moves are read from the game, as after a win.
        if (step.helped) {
          Count("PLAY helped");
          boardKnown_ = false;
        } else if (boardKnown_) {
          Slide(step);
        }
        break;
      case Command::Load:
        if (!slot_.present) {
          Count("LOAD nothing saved");
          break;
        }
        Count("LOAD " + std::to_string(slot_.n * slot_.n));
        built_ = slot_.n;
        board_ = slot_.board;
        boardKnown_ = true;
        numbers_ = false;
        reference_ = PiecesTakenHome(slot_.picture, slot_.board, KindOf(built_));
        thumbnail_ = slot_.thumbnail;
        if (PictureOf(page) != slot_.picture) Fail("the picture area is not the saved picture");
        break;
      case Command::Save:
        if (built_ == 0) {
          Count("SAVE refused");
          break;
        }
        Count("SAVE");
        saving_ = true;
        break;
      case Command::View: Count(built_ == 0 ? "VIEW refused" : "VIEW"); break;
      case Command::Number:
        if (built_ == 0) {
          Count("NUMBER refused");
          break;
        }
        numbers_ = !numbers_;
        Count(numbers_ ? "NUMBER shown" : "NUMBER hidden");
        break;
      case Command::Stray: Count("click on no button"); break;
      case Command::Exit: break;
    }
  }

  // The model's board after PLAY's clicks: each click on a piece beside the hole slides it.
  void Slide(const Step& step) {
    const Kind k = KindOf(built_);
    for (const auto& [x, y] : step.clicks) {
      const int c = StepOf(x, PictureLeft, k.w, k.n), r = StepOf(y, PictureTop, k.h, k.n);
      if (c < 0 || r < 0) continue;
      for (const auto& [dc, dr] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        const int tc = c + dc, tr = r + dr;
        if (tc < 0 || tc >= k.n || tr < 0 || tr >= k.n) continue;
        int16_t& target = board_[static_cast<size_t>(tr * k.n + tc)];
        if (target != 1) continue;
        std::swap(target, board_[static_cast<size_t>(r * k.n + c)]);
        ++report_.moves;
        break;
      }
      bool solved = true;
      for (size_t i = 0; i < board_.size(); ++i) solved = solved && board_[i] == static_cast<int16_t>(i + 1);
      if (solved) {
        // The win popup holds the clicks after it; their effect is read from the game instead.
        Count("PLAY won");
        boardKnown_ = false;
        return;
      }
    }
  }

  // The left column and the STOP-PLAY button, apart from the thumbnail: as at start-up
  // whenever the menu waits (PLAY greys the labels and blackens STOP-PLAY).
  static Area MenuLook(const Page& page) {
    Area look;
    for (int y = 30; y <= 340; ++y)
      for (int x = 0; x <= 120; ++x)
        if (!(x >= ThumbnailLeft - 1 && x <= ThumbnailRight + 1 && y >= ThumbnailTop - 1 &&
              y <= ThumbnailBottom + 1))
          look.push_back(PageAt(page, x, y));
    return look;
  }

  void Check(const Step& step, const Page& page) {
    const MouseDriverView mouse = MouseDriverState();
    if (!mouse.cursorShown || mouse.minX != 0 || mouse.maxX != 639 || mouse.minY != 0 || mouse.maxY != 349)
      Fail("the menu is not waiting with the pointer shown over the whole screen");
    if (MenuLook(page) != menu_) Fail("the menu column does not look as it did at start-up");

    // Heap: nothing between commands but the patches of the labels on show.
    const size_t patches = numbers_ ? static_cast<size_t>(built_ * built_ - 1) * ImageSize(1, 1, 26, 10) : 0;
    if (HeapInUse() != patches)
      Fail("heap in use " + std::to_string(HeapInUse()) + " bytes, expected " + std::to_string(patches));

    if (Built25 != (built_ == 5) || Built100 != (built_ == 10))
      Fail("built flags " + std::to_string(Built25) + std::to_string(Built100) + ", expected the " +
           (built_ == 0 ? std::string("none") : std::to_string(built_ * built_)) + "-piece board");
    if (Numbers25Shown != (numbers_ && built_ == 5) || Numbers100Shown != (numbers_ && built_ == 10))
      Fail("numbers-shown flags " + std::to_string(Numbers25Shown) + std::to_string(Numbers100Shown) +
           " where the numbers are " + (numbers_ ? "shown" : "hidden"));

    if (ThumbnailNow() != thumbnail_) Fail("the thumbnail changed");
    if (step.command == Command::View && built_ != 0)
      for (int y = ThumbnailTop; y <= ThumbnailBottom; ++y)
        for (int x = ThumbnailLeft; x <= ThumbnailRight; ++x)
          if (PageAt(page, x, y) != Thumbnail.At(x, y)) {
            Fail("VIEW did not draw the thumbnail at (" + std::to_string(x) + "," + std::to_string(y) + ")");
            y = ThumbnailBottom;
            break;
          }

    bool saved = false;
    if (built_ != 0 && Board(page)) {
      if (saving_) {
        previous_ = slot_.present ? std::optional<std::string>(slot_.bytes) : std::nullopt;
        slot_ = {true,
                 ExpectedFile(built_, BoardNow(built_), PictureOf(page), ThumbnailNow()),
                 built_,
                 BoardNow(built_),
                 PictureOf(page),
                 ThumbnailNow()};
        saved = true;
      }
    } else if (built_ == 0 && !pictureChanged_ && !picture_.empty() && PictureOf(page) != picture_) {
      Fail("the picture area changed with no board built");
    }
    pictureChanged_ = false;
    CheckFileStates(saved);
  }

  // The board a permutation with one hole flag at piece 1, as the model has it, each cell
  // showing its piece's home image. False when the board itself is broken.
  bool Board(const Page& page) {
    const Kind k = KindOf(built_);
    const BoardKind& kind = GameKind(built_);
    const std::vector<int16_t> board = BoardNow(built_);
    std::vector<bool> seen(board.size() + 1, false);
    for (const int16_t p : board) {
      if (p < 1 || p > k.n * k.n || seen[static_cast<size_t>(p)]) {
        Fail("the board is not a permutation (piece " + std::to_string(p) + ")");
        return false;
      }
      seen[static_cast<size_t>(p)] = true;
    }
    for (int r = 0; r < k.n; ++r)
      for (int c = 0; c < k.n; ++c)
        if ((kind.Hole(c, r) != 0) != (kind.Board(c, r) == 1)) {
          Fail("the hole flag of cell (" + std::to_string(c) + "," + std::to_string(r) + ") is wrong");
          return false;
        }
    if (boardKnown_ && board != board_) Fail("the board is not the one the clicks made");
    board_ = board;
    boardKnown_ = true;

    for (int r = 0; r < k.n; ++r)
      for (int c = 0; c < k.n; ++c) {
        const int p = board[static_cast<size_t>(r * k.n + c)] - 1;
        const int x0 = PictureLeft + k.w * c, y0 = PictureTop + k.h * r;
        const int hx = PictureLeft + k.w * (p % k.n), hy = PictureTop + k.h * (p / k.n);
        // With the numbers shown, the label boxes are left out.
        const int lx = x0 + kind.LabelDx, ly = y0 + kind.LabelDy;
        for (int dy = 0; dy <= k.h; ++dy)
          for (int dx = 0; dx <= k.w; ++dx) {
            const int x = x0 + dx, y = y0 + dy;
            if (numbers_ && p != 0 && x >= lx - 1 && x <= lx + 24 && y >= ly - 1 && y <= ly + 8) continue;
            if (PageAt(page, x, y) != AreaAt(reference_, hx + dx, hy + dy)) {
              Fail("cell (" + std::to_string(c) + "," + std::to_string(r) + ") does not show piece " +
                   std::to_string(p + 1) + " at (" + std::to_string(x) + "," + std::to_string(y) + ")");
              return true;
            }
          }
      }
    return true;
  }

  // LASTGAME.MOS was only ever absent (before the first save), the previous game or the new one.
  void CheckFileStates(bool saving) {
    // Before this command's SAVE the file held the previous game, or nothing before the first.
    const std::optional<std::string> before =
        saving ? previous_ : (slot_.present ? std::optional<std::string>(slot_.bytes) : std::nullopt);
    for (const std::optional<std::string>& state : watcher_.Take()) {
      const bool allowed = state == before || (saving && state && *state == slot_.bytes);
      if (!allowed)
        Fail(state ? "LASTGAME.MOS held " + std::to_string(state->size()) + " bytes that are no complete game"
                   : std::string("LASTGAME.MOS vanished"));
    }
    if (saving) {
      std::ifstream in(SavedGameFile, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      if (bytes.str() != slot_.bytes) Fail("LASTGAME.MOS is not the game on the screen");
    }
  }

  const std::vector<Step>& steps_;
  FileWatcher& watcher_;
  SoakReport& report_;
  size_t index_ = 0;
  int64_t failures_ = 0;
  // The model.
  int built_ = 0;
  bool numbers_ = false;
  bool boardKnown_ = false;
  bool saving_ = false;
  bool pictureChanged_ = false;
  std::vector<int16_t> board_;
  Area reference_;  // each piece's image at its home cell
  Area picture_;    // the picture area at the last checkpoint
  Area menu_;
  std::vector<int16_t> thumbnail_;
  SavedSlot slot_;
  std::optional<std::string> previous_;  // the saved game that the last SAVE replaced
};

// ---- The folder the game plays in ---------------------------------------------------------

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

// Pictures good and damaged; returns the names the selector lists, sorted.
std::vector<std::string> MakePictures(const fs::path& data, const fs::path& dir, uint64_t seed) {
  const std::pair<const char*, const char*> copies[] = {
      {"pictures/CHELSEA.PCX", "CHELSEA"},
      {"pictures/COFFEE.PCX", "COFFEE"},
      {"pcx/gen_ppmtopcx_640x350_4plane.pcx", "PLANES4"},
      {"pcx/gen_im_100x75_16colour.pcx", "SMALL16"},
      {"pcx/tm_animals.pcx", "ANIMALS"},
      {"pcx/imagers_256-palette.pcx", "PAL256"},
      {"pcx/pillow_ossfuzz-4836216264589312.pcx", "FUZZED"},
      {"pcx/sail_TALOS-2025-2217.pcx", "TALOS"},
      {"pcx/ci_1plane1bppCompressed.pcx", "MONO"},
  };
  std::vector<std::string> names;
  for (const auto& [from, name] : copies) {
    fs::copy_file(data / from, dir / (std::string(name) + ".PCX"), fs::copy_options::overwrite_existing);
    names.push_back(name);
  }
  const std::string chelsea = ReadBytes(data / "pictures/CHELSEA.PCX");
  std::mt19937_64 rng(seed);
  std::string flipped = chelsea;
  for (int i = 0; i < 300; ++i) flipped[128 + rng() % (flipped.size() - 128)] = static_cast<char>(rng());
  std::string badHeader = chelsea;
  badHeader[0] = 0x0B;
  const std::pair<const char*, std::string> damaged[] = {
      {"HALF", chelsea.substr(0, chelsea.size() / 2)},
      {"HEADONLY", chelsea.substr(0, 128)},
      {"EMPTY", ""},
      {"NOTPCX", "This is a note, not a picture.\r\n"},
      {"FLIPPED", flipped},
      {"BADHDR", badHeader},
  };
  for (const auto& [name, bytes] : damaged) {
    WriteBytes(dir / (std::string(name) + ".PCX"), bytes);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

SoakReport RunSoak(const SoakOptions& options) {
  SoakReport report;
  const auto started = std::chrono::steady_clock::now();
  fs::path dir = options.workDir;
  if (dir.empty()) {
    std::string pattern = (fs::temp_directory_path() / "tesselimbra-soak-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      report.failures.push_back("cannot make a folder to play in");
      return report;
    }
    dir = pattern;
  }
  fs::create_directories(dir);
  const std::vector<std::string> pictures = MakePictures(options.dataDir, dir, options.seed);
  // Another option file: BUILD lists it beside its own two and must build nothing from it.
  WriteBytes(dir / "SPARE.TIL", "");

  Generator generator(options.seed, pictures);
  generator.Write(options.events);
  report.events = generator.Events();
  report.replayBytes = static_cast<int64_t>(generator.Text().size());
  report.commands = static_cast<int64_t>(generator.Steps().size()) - 1;
  WriteBytes(dir / "soak.rep", generator.Text());
  Replay replay;
  std::string error;
  if (!ParseReplay(generator.Text(), replay, error)) {
    report.failures.push_back("the soak's replay does not parse: " + error);
    return report;
  }
  generator.Text().clear();
  generator.Text().shrink_to_fit();

  const fs::path oldCwd = fs::current_path();
  fs::current_path(dir);
  {
    FileWatcher watcher(dir / SavedGameFile);
    Checker checker(generator.Steps(), watcher, report);
    HeadlessHost host(std::move(replay), [&checker](const ShotPicture& shot, std::string&) {
      checker.At(shot);
      return true;
    });
    std::ostringstream out, err;
    SetStandardStreams(&out, &err);
    report.exitCode = RunGame(host);
    SetStandardStreams(nullptr, nullptr);
    report.virtualTime_ms = host.VirtualTime();
    report.closeGraphCalls = CloseGraphCalls();
    // Let the watcher see the last state before it stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    checker.Finish();
    report.fileSamples = watcher.Samples();
    if (!err.str().empty()) report.failures.push_back("the game wrote to standard error: " + err.str());
  }
  fs::current_path(oldCwd);
  if (report.checks != report.commands)
    report.failures.push_back(std::to_string(report.checks) + " checkpoints reached of " +
                              std::to_string(report.commands));
  if (report.exitCode != 0) report.failures.push_back("exit code " + std::to_string(report.exitCode));
  if (report.closeGraphCalls != 1)
    report.failures.push_back("CloseGraph ran " + std::to_string(report.closeGraphCalls) + " times");
  if (!options.keepWorkDir && options.workDir.empty()) fs::remove_all(dir);
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return report;
}

std::string SoakSummary(const SoakReport& r) {
  std::ostringstream s;
  s << r.events << " input events, " << r.commands << " commands (" << r.checks << " checked), " << r.moves
    << " moves, " << r.replayBytes << " bytes of replay, " << r.virtualTime_ms / 1000 << " s of game time in "
    << r.seconds << " s; exit code " << r.exitCode << ", " << r.failures.size() << " failures";
  return s.str();
}
