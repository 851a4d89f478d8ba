// The hint: the next piece to slide shown inverted for a moment and put back exactly, with and
// without the labels; and whole games won by following hints alone.
#include "puzzle/hint.h"

#include <cstring>
#include <numeric>
#include <regex>
#include <sstream>

#include "files/selector_support.h"
#include "keeper/score_keeper.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"
#include "platform/hosting/input.h"
#include "platform/hosting/standard_streams.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/testing/platform_state.h"
#include "puzzle/build.h"
#include "puzzle/numbers.h"
#include "puzzle/play.h"
#include "puzzle/puzzle_fixture.h"

namespace {

using namespace puzzle_test;

// The one cell whose whole rectangle, border line included, reads each colour number XOR 15,
// every other pixel of the picture area being as before; nothing when the pages differ
// otherwise.
std::optional<Cell> InvertedCell(const Page& before, const Page& during, const BoardKind& kind) {
  // A pixel inside a cell's border belongs to that cell alone.
  std::optional<Cell> found;
  for (int16_t r = 0; r < kind.N; ++r)
    for (int16_t c = 0; c < kind.N; ++c) {
      const Point o = CellOrigin(kind, c, r);
      if (PageAt(during, o.x + 1, o.y + 1) == PageAt(before, o.x + 1, o.y + 1)) continue;
      if (found) return std::nullopt;
      found = Cell{c, r};
    }
  if (!found) return std::nullopt;
  const Point at = CellOrigin(kind, found->c, found->r);
  const auto same = [&](int y, int x1, int x2) {
    return x1 > x2 ||
           std::memcmp(&before[y * ScreenWidth + x1], &during[y * ScreenWidth + x1], x2 - x1 + 1) == 0;
  };
  for (int y = PictureTop; y <= PictureBottom; ++y) {
    if (y < at.y || y > at.y + kind.H) {
      if (!same(y, PictureLeft, PictureRight)) return std::nullopt;
      continue;
    }
    if (!same(y, PictureLeft, at.x - 1) || !same(y, at.x + kind.W + 1, PictureRight)) return std::nullopt;
    for (int x = at.x; x <= at.x + kind.W; ++x)
      if (PageAt(during, x, y) != (PageAt(before, x, y) ^ 15)) return std::nullopt;
  }
  return found;
}

// Whether a rectangle of two pages is the same.
bool SameRectangle(const Page& a, const Page& b, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    if (std::memcmp(&a[y * ScreenWidth + x1], &b[y * ScreenWidth + x1], x2 - x1 + 1) != 0) return false;
  return true;
}
bool SamePicture(const Page& a, const Page& b) {
  return SameRectangle(a, b, PictureLeft, PictureTop, PictureRight, PictureBottom);
}

class HintTest : public PuzzleTest {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    ResetScoreKeeper();
    AttachScoreKeeper();
  }
  void TearDown() override {
    ResetScoreKeeper();
    PuzzleTest::TearDown();
  }

  // The solved board with its hole walked along `walk` (R, L, D, U), painted; the cells the
  // hole passed through, home first.
  std::vector<Cell> WalkHole(const BoardKind& kind, const std::string& walk, unsigned seed) {
    SetBoard(kind, 1, 0);
    std::vector<Cell> cells{{0, 0}};
    for (char step : walk) {
      const Cell at = cells.back();
      const Cell next{static_cast<int16_t>(at.c + (step == 'R') - (step == 'L')),
                      static_cast<int16_t>(at.r + (step == 'D') - (step == 'U'))};
      std::swap(kind.Board(at.c, at.r), kind.Board(next.c, next.r));
      kind.Hole(at.c, at.r) = 0;
      kind.Hole(next.c, next.r) = 1;
      cells.push_back(next);
    }
    PaintBoard(kind, seed);
    return cells;
  }
};

TEST_F(HintTest, TheNextPieceShowsInvertedForAMomentThenExactlyAsBefore) {
  struct Case {
    const char* name;
    bool big;
    std::string walk;
    bool numbers;
  } cases[] = {
      {"25: one step right", false, "R", false},
      {"25: to the far corner along the top and right edges, labelled", false, "RRRRDDDD", true},
      {"25: to the far corner along the left and bottom edges", false, "DDDDRRRR", false},
      {"25: into the middle, labelled", false, "RDRD", true},
      {"100: one step down", true, "D", false},
      {"100: to the far corner, labelled", true, "RRRRRRRRRDDDDDDDDD", true},
      {"100: a hook along the bottom edge", true, "DDDDDDDDDRRRRU", false},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    const BoardKind& kind = c.big ? Kind100() : Kind25();
    ResetPuzzleState();
    Score = ScoreState{};
    host.delays.clear();
    host.visualAtDelay.clear();
    const std::vector<Cell> walked = WalkHole(kind, c.walk, seed++);
    if (c.numbers) ShowNumbers(kind);
    const Page before = ActivePageData();
    const std::vector<int16_t> board = ReadingOrder(kind);
    const size_t heap = HeapInUse();

    ShowHint(kind);

    // The walk back is the only shortest way home: its first slide is the piece the hole left.
    ASSERT_EQ(host.delays, std::vector<int>{300}) << c.name << ": the flash lasts 300 ms";
    EXPECT_EQ(InvertedCell(before, host.visualAtDelay[0], kind), walked[walked.size() - 2]) << c.name;
    int outside = 0;
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x)
        if (x < PictureLeft || x > PictureRight || y < PictureTop || y > PictureBottom)
          outside += PageAt(host.visualAtDelay[0], x, y) != PageAt(before, x, y);
    EXPECT_EQ(outside, 0) << c.name;
    EXPECT_TRUE(ActivePageData() == before) << c.name << ": put back exactly";
    if (c.numbers) {
      EXPECT_EQ(BoardLabelMismatches(ActivePageData(), kind), 0) << c.name;
    }
    EXPECT_EQ(ReadingOrder(kind), board) << c.name;
    EXPECT_EQ(HeapInUse(), heap) << c.name;
    EXPECT_EQ(Score.hints, 1) << c.name;
    EXPECT_EQ(Score.moves, 0) << c.name;
  }
}

TEST_F(HintTest, AfterASlideTheHintIsPlannedFromTheNewBoard) {
  const BoardKind& kind = Kind25();
  WalkHole(kind, "RRD", 3);
  const auto hinted = [&] {
    const Page before = ActivePageData();
    host.delays.clear();
    host.visualAtDelay.clear();
    ShowHint(kind);
    EXPECT_EQ(host.delays.size(), 1u);
    return host.delays.empty() ? std::nullopt : InvertedCell(before, host.visualAtDelay[0], kind);
  };
  EXPECT_EQ(hinted(), (Cell{2, 0}));
  // The player goes on down instead: the way back is one longer.
  MovePiece(kind, 2, 2, 2, 1);
  EXPECT_EQ(hinted(), (Cell{2, 1}));
  // The player follows the hint: the next one is the slide after it.
  MovePiece(kind, 2, 1, 2, 2);
  EXPECT_EQ(hinted(), (Cell{2, 0}));
  EXPECT_EQ(Score.hints, 3);
}

TEST_F(HintTest, ASolvedBoardGetsNoHint) {
  for (const BoardKind* kind : {&Kind25(), &Kind100()}) {
    ResetPuzzleState();
    WalkHole(*kind, "", 4);
    const Page before = ActivePageData();
    ShowHint(*kind);
    EXPECT_TRUE(host.delays.empty()) << kind->boardName;
    EXPECT_TRUE(ActivePageData() == before) << kind->boardName;
    EXPECT_EQ(Score.hints, 0) << kind->boardName;
  }
}

TEST_F(HintTest, ABoardThatCannotBeSolvedSaysSoAndStaysAsItIs) {
  for (const BoardKind* kind : {&Kind25(), &Kind100()}) {
    ResetPuzzleState();
    host.delays.clear();
    host.visualAtDelay.clear();
    WalkHole(*kind, "RD", 5);
    // Two pieces exchanged, as a saved game from elsewhere might hold them.
    std::swap(kind->Board(kind->N - 1, kind->N - 1), kind->Board(kind->N - 2, kind->N - 1));
    const Page before = ActivePageData();
    const std::vector<int16_t> board = ReadingOrder(*kind);
    ShowHint(*kind);
    EXPECT_TRUE(PopupShown(0, "NOTICE:", "Cannot be solved.")) << kind->boardName;
    EXPECT_EQ(host.delays.size(), 1u) << kind->boardName;
    EXPECT_TRUE(ActivePageData() == before) << kind->boardName;
    EXPECT_EQ(ReadingOrder(*kind), board) << kind->boardName;
    EXPECT_EQ(Score.hints, 0) << kind->boardName;
  }
}

// ---- Whole games ----------------------------------------------------------------------------

std::string Press(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown\nwait 80\nup\nwait 80\n";
}
const std::string Start = "wait 200\n";
// PATTERNS with the one picture of the folder.
const std::string Patterns =
    "click 50 40\nwait 200\n" + Press(240 + 40, 70 + 62) + Press(240 + 145, 70 + 41) + "wait 300\n";
// BUILD with the second option of the list (25PIECE) or the first (100PIECE).
const std::string Build25 = "click 50 60\nwait 200\n" + PressAt(40, 76) + PressAt(145, 41) + "wait 200\n";
const std::string Build100 = "click 50 60\nwait 200\n" + PressAt(40, 62) + PressAt(145, 41) + "wait 200\n";
const std::string Play = "click 50 80\nwait 200\n";

// A player who only follows hints. A replay brings the game into PLAY; from then on the player
// presses H, finds the piece that flashes by comparing the picture area during the flash with
// the one before, checks that it comes back, and slides it: with a click on it, or with the
// arrow key that moves it. The first popup ends the run.
class HintFollower : public Host {
 public:
  HintFollower(const std::string& setup, const BoardKind& kind, bool arrows) : kind_(kind), arrows_(arrows) {
    Replay replay;
    std::string error;
    // The replay's last event lies far beyond the game, so the replay never runs out.
    EXPECT_TRUE(ParseReplay(setup + "wait 100000000\nmove 5 5\n", replay, error)) << error;
    inner_ = std::make_unique<HeadlessHost>(std::move(replay), DropShot);
  }

  bool HasPointingDevice() override { return inner_->HasPointingDevice(); }
  bool OpenDisplay(std::string& reason) override { return inner_->OpenDisplay(reason); }
  void CloseDisplay() override { inner_->CloseDisplay(); }
  HostDateTime Now() override { return inner_->Now(); }
  int64_t SteadyMs() override { return inner_->SteadyMs(); }
  void SetTitle(const std::string& title) override {
    inner_->SetTitle(title);
    title_ = title;
    if (phase_ == Phase::Setup && title.starts_with("TESSELIMBRA - 0 moves")) phase_ = Phase::Ask;
  }

  void InputQuery(QueryKind kind) override {
    // Once the player drives the game, the replay's clock only steps: a read would let it jump
    // to the far last event, which is there only so that the replay never runs out.
    inner_->InputQuery(phase_ == Phase::Setup ? kind : QueryKind::Control);
    if (kind != QueryKind::Read) return;
    switch (phase_) {
      case Phase::Setup: break;
      case Phase::Ask:
        if (slides > 100000) Fail("no win yet");
        before_ = VisualPage();
        KeyboardPush('H');
        phase_ = Phase::Flash;
        polls_ = 0;
        break;
      case Phase::Flash:
        if (++polls_ > 1000) Fail("no hint flashed");
        break;
      case Phase::Slide:
        if (!SamePicture(VisualPage(), before_)) Fail("the hinted piece did not come back as it was");
        SlideHinted();
        phase_ = Phase::Moving;
        polls_ = 0;
        break;
      case Phase::Moving: {
        if (SamePicture(VisualPage(), before_)) {
          if (++polls_ > 1000) Fail("the hinted piece did not move");
          break;
        }
        const Point at = CellOrigin(kind_, hinted_.c, hinted_.r);
        if (SameRectangle(VisualPage(), before_, at.x, at.y, at.x + kind_.W, at.y + kind_.H))
          Fail("another piece than the hinted one moved");
        phase_ = Phase::Ask;
        break;
      }
    }
  }

  void Delay(int delay_ms) override {
    if (phase_ == Phase::Flash && delay_ms == HintFlashMs) {
      const auto cell = InvertedCell(before_, VisualPage(), kind_);
      if (!cell) Fail("the flash inverted no single cell");
      hinted_ = *cell;
      ++hints;
      phase_ = Phase::Slide;
    } else if (delay_ms == 2000 && phase_ != Phase::Setup) {
      popup = VisualPage();
      popupTitle = title_;
      Halt(0);
    }
    inner_->Delay(delay_ms);
  }

  int hints = 0;
  int slides = 0;
  std::string failure;
  Page popup{};
  std::string popupTitle;

 private:
  enum class Phase { Setup, Ask, Flash, Slide, Moving };

  void SlideHinted() {
    ++slides;
    if (!arrows_) {
      const Point at = CellOrigin(kind_, hinted_.c, hinted_.r);
      MouseDriverMoved(at.x + kind_.W / 2, at.y + kind_.H / 2);
      MouseDriverButton(MouseButton::Left, true);
      MouseDriverButton(MouseButton::Left, false);
      return;
    }
    Cell hole{};
    for (int16_t c = 0; c < kind_.N; ++c)
      for (int16_t r = 0; r < kind_.N; ++r)
        if (kind_.Hole(c, r)) hole = {c, r};
    // The arrow points from the piece to the hole.
    const uint8_t scan = hinted_.c > hole.c   ? ScanLeft
                         : hinted_.c < hole.c ? ScanRight
                         : hinted_.r > hole.r ? ScanUp
                                              : ScanDown;
    KeyboardPush(0);
    KeyboardPush(scan);
  }

  [[noreturn]] void Fail(const std::string& what) {
    failure = what + " after " + std::to_string(slides) + " slides";
    Halt(3);
  }

  std::unique_ptr<HeadlessHost> inner_;
  const BoardKind& kind_;
  bool arrows_;
  Phase phase_ = Phase::Setup;
  Page before_{};  // the screen before H; only its picture area is compared, the clock may tick
  Cell hinted_{};
  int polls_ = 0;
  std::string title_;
};

struct SolvedTitle {
  int moves = -1;
  int hints = -1;
  bool best = false;
};
SolvedTitle ReadSolved(const std::string& title) {
  std::smatch m;
  SolvedTitle t;
  if (std::regex_match(
          title, m,
          std::regex(R"(TESSELIMBRA - solved in (\d+) moves - \d+:\d\d(:\d\d)? - (\d+) hints?(.*))"))) {
    t.moves = std::stoi(m[1]);
    t.hints = std::stoi(m[3]);
    t.best = m[4].length() > 0;
  }
  return t;
}

class HintGame : public PuzzleTest {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    fs::copy_file(fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures/COFFEE.PCX", "COFFEE.PCX");
  }

  // Builds the board kind in a whole game and follows hints until the popup.
  void FollowHints(const std::string& build, const BoardKind& kind, bool arrows) {
    HintFollower player(Start + Patterns + build + Play, kind, arrows);
    std::ostringstream out, err;
    SetStandardStreams(&out, &err);
    const int exitCode = RunGame(player);
    SetStandardStreams(nullptr, nullptr);
    InstallHost(&host);
    ASSERT_EQ(player.failure, "");
    ASSERT_EQ(exitCode, 0);
    EXPECT_TRUE(kind.Built());
    std::vector<int16_t> solved(kind.Pieces());
    std::iota(solved.begin(), solved.end(), int16_t{1});
    EXPECT_EQ(ReadingOrder(kind), solved);
    EXPECT_TRUE(ShowsText(player.popup, 30, 12, "YOU WIN:", 15) &&
                ShowsText(player.popup, 30, 13, "You lucky dog.", 15));
    // A hint before each slide, every slide a move, and no best kept.
    const SolvedTitle title = ReadSolved(player.popupTitle);
    EXPECT_GT(player.slides, 0);
    EXPECT_EQ(title.moves, player.slides) << player.popupTitle;
    EXPECT_EQ(title.hints, player.hints) << player.popupTitle;
    EXPECT_EQ(player.hints, player.slides);
    EXPECT_FALSE(title.best) << player.popupTitle;
    EXPECT_FALSE(fs::exists(BestWinsFile));
  }
};

TEST_F(HintGame, A25PieceBoardSolvedByClickingEachHintedPiece) { FollowHints(Build25, Kind25(), false); }

TEST_F(HintGame, A100PieceBoardSolvedByTheArrowForEachHintedPiece) { FollowHints(Build100, Kind100(), true); }

}  // namespace
