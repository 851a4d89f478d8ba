#include "puzzle/patterns.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/selector_support.h"
#include "mouse/mouse.h"
#include "picture/game_palette.h"
#include "platform/glyphs.h"
#include "platform/hosting/display.h"
#include "platform/hosting/standard_streams.h"
#include "platform/plain/dos_names.h"
#include "platform/testing/file_faults.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/thumbnail.h"
#include "shell/main_screen.h"
#include "support/host_files.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;

// Built from the source directory, because the tests name the files they write relative to the
// current directory.
const fs::path Pictures = fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pictures";

// A 4-plane picture decoded the plain way: width x height colour numbers, row after row.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  // There is no range check: callers keep x below width and y below height.
  uint8_t At(int x, int y) const { return pixels[y * width + x]; }
};

// Reads the PCX header fields as low byte first. Bytes 8 and 10 hold the last column and row, so
// one is added to get the size; this takes the picture to start at (0, 0). The image data follows
// the 128-byte header.
Picture DecodePlanar(const std::string& file) {
  const auto word = [&](size_t at) {
    return static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8;
  };
  Picture p;
  p.width = word(8) + 1;
  p.height = word(10) + 1;
  const int bytesPerLine = word(66);
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
  size_t pos = 128;
  for (int y = 0; y < p.height; ++y) {
    std::vector<uint8_t> line;
    // A line holds its four planes one after another, bytesPerLine bytes each. A byte of 192 or
    // more is a run of b - 192 copies of the next byte, so C1 FF gives a single FF; a lower byte
    // stands for itself. Reading with at() makes a file that ends early throw instead of reading
    // past its end.
    while (line.size() < 4u * bytesPerLine) {
      const uint8_t b = static_cast<uint8_t>(file.at(pos++));
      if (b >= 192)
        line.insert(line.end(), b - 192, static_cast<uint8_t>(file.at(pos++)));
      else
        line.push_back(b);
    }
    // The leftmost pixel is the highest bit of its byte, and plane n supplies bit n of the colour.
    // Pixel x = 10 is bit 5 of byte 1 in each plane; if it is set in planes 0 and 2 only, the
    // colour is 1 + 4 = 5.
    for (int x = 0; x < p.width; ++x)
      for (int plane = 0; plane < 4; ++plane)
        p.pixels[y * p.width + x] |= ((line[plane * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << plane;
  }
  return p;
}

// EGA code of colour-map entry k: red, green and blue levels 0-3 (v div 85) to their bits.
uint8_t MapCode(const std::string& file, int k) {
  // Each level picks one of four sums of a weak and a strong bit. Map bytes 170, 85, 0 are levels
  // 2, 1, 0 and give 4 + 16 + 0 = 20.
  static const int Red[] = {0, 32, 4, 36}, Green[] = {0, 16, 2, 18}, Blue[] = {0, 8, 1, 9};
  const auto level = [&](int i) { return static_cast<uint8_t>(file[16 + 3 * k + i]) / 85; };
  return static_cast<uint8_t>(Red[level(0)] + Green[level(1)] + Blue[level(2)]);
}

uint8_t Pixel(const Page& page, int x, int y) { return page[y * ScreenWidth + x]; }

// Reads just as many cells as the text has characters, so a longer line on screen that begins with
// the text matches too.
bool ShowsText(const Page& page, int column, int row, const std::string& text) {
  return CellText(page, column, row, static_cast<int>(text.size()), 15) == text;
}

// The picture area after a successful PATTERNS: the picture from column 128 and row 40, the
// rest of the area colour 0.
void ExpectPictureShown(const Page& page, const Picture& picture) {
  int wrong = 0;
  for (int y = 35; y <= 335; ++y)
    for (int x = 125; x <= 625; ++x) {
      // A picture 488 wide ends at column 128 + 487 = 615, the last one allowed; anything wider is
      // expected to be cut there. At is called only when this holds, so it stays inside the
      // picture.
      const bool inPicture =
          x >= 128 && x < 128 + picture.width && x <= 615 && y >= 40 && y < 40 + picture.height;
      const uint8_t expected = inPicture ? picture.At(x - 128, y - 40) : 0;
      // Every wrong pixel is counted, but only the first three are reported by position, so a
      // shifted picture does not flood the output.
      if (Pixel(page, x, y) != expected && ++wrong <= 3) ADD_FAILURE() << "pixel (" << x << "," << y << ")";
    }
  EXPECT_EQ(wrong, 0);
}

// ---- Replay lines ----------------------------------------------------------------------

const std::string AfterStartUp = "wait 200\n";
const std::string ClickPatterns = "click 50 40\nwait 100\n";
const std::string ClickView = "click 50 140\nwait 100\n";
// Rows lie 14 pixels apart, counted from 0: row 3 is pressed at y = 61 + 42 = 103.
std::string ListRow(int k) { return PressAt(40, 61 + 14 * k); }
const std::string Enter = PressAt(140, 40);
const std::string Cancel = PressAt(140, 180);

// ---- Runs from the middle of the game --------------------------------------------------

std::function<void()> Scenario;

// Waits for a left release as the menu loop does, then runs the command of the menu choice.
void MenuCommand(int16_t choice) {
  // The release comes from a click in the replay, so each MenuCommand needs its own. The command
  // run depends on choice alone, not on where that click landed.
  AwaitLeftRelease();
  RunMenuCommand(choice);
}

// Start-up as the program makes it, then the scenario, then idle until the replay ends.
void ScenarioProgram() {
  DrawStartUpScreen();
  SetMousePos(105, 85);
  Scenario();
  for (;;) GetButtonRelease(0, MouseInfo);
}

// The callback travels through the Scenario global because ScenarioProgram takes no arguments. It
// runs after ResetGameState and the start-up screen, so state a test wants in place must be set
// inside the callback, not before this call.
std::vector<Shot> RunScenario(const std::string& replayText, std::function<void()> scenario) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ParseReplay(replayText, replay, error)) << error;
  // Declared before the host, so that it outlives the host that delivers shots into it.
  std::vector<Shot> shots;
  HeadlessHost host(std::move(replay), KeepShotsIn(shots));
  std::ostringstream out, err;
  SetStandardStreams(&out, &err);
  Scenario = std::move(scenario);
  ResetGameState();
  EXPECT_EQ(RunDosProgram(host, ScenarioProgram), 0) << err.str();
  // The streams are local to this function, and the callback usually refers to the caller's
  // locals, so neither may stay registered after the return.
  SetStandardStreams(nullptr, nullptr);
  Scenario = nullptr;
  return shots;
}

// ---- Tests -----------------------------------------------------------------------------

TEST(Patterns, CancelChangesNothingAtAll) {
  ScratchDirectory dir;
  WriteHostFile("COFFEE.PCX", ReadHostFile(Pictures / "COFFEE.PCX"));
  Page before{}, after{};
  PaletteType paletteBefore, paletteAfter;
  ThumbnailPixels thumbnailBefore;
  bool built = false;
  RunScenario(AfterStartUp + ClickPatterns + Cancel + "wait 100\n", [&] {
    Built25 = true;
    // Fills the picture area and the thumbnail with patterns no loader would leave, so that any
    // redraw, clearing or resampling before Cancel shows up as a difference.
    for (int y = 35; y <= 335; ++y)
      for (int x = 125; x <= 625; ++x) PutPixel(x, y, (x + y) % 16);
    for (int y = 236; y <= 294; ++y)
      for (int x = 14; x <= 96; ++x) Thumbnail.At(x, y) = static_cast<int16_t>((x * y) % 16);
    // Entry 3 is moved off its start-up code, so resetting the palette would be noticed as well.
    GamePalette.colors[3] = 40;
    ApplyGamePalette();
    before = ActivePageData();
    paletteBefore = GamePalette;
    thumbnailBefore = Thumbnail;
    MenuCommand(1);
    // Copied inside the callback, before the program goes on to its idle loop.
    after = ActivePageData();
    paletteAfter = GamePalette;
    built = Built25;
  });
  EXPECT_TRUE(built);
  EXPECT_TRUE(after == before);
  EXPECT_EQ(paletteAfter.colors, paletteBefore.colors);
  EXPECT_EQ(Thumbnail.cells, thumbnailBefore.cells);
}

TEST(Patterns, APictureOverABuiltPuzzleDiscardsThePuzzle) {
  const std::string file = ReadHostFile(Pictures / "COFFEE.PCX");
  const Picture picture = DecodePlanar(file);
  ASSERT_EQ(picture.width, 488);
  ASSERT_EQ(picture.height, 290);
  for (bool hundred : {false, true}) {
    SCOPED_TRACE(hundred ? "100 pieces" : "25 pieces");
    ScratchDirectory dir;
    WriteHostFile("coffee.pcx", file);
    Page loaded{};
    // builtAfter starts as true, so a scenario that stops before reading the flags fails the check
    // below.
    bool builtAfter = true, numbersShownAfter = false;
    const std::vector<Shot> shots = RunScenario(AfterStartUp + ClickPatterns + ListRow(0) + Enter +
                                                    ClickView + "wait 500\nshot view.png\nwait 2000\n",
                                                [&] {
                                                  (hundred ? Built100 : Built25) = true;
                                                  (hundred ? Numbers100Shown : Numbers25Shown) = true;
                                                  // Uses up the replay as far as Enter. The later
                                                  // click belongs to MenuCommand(6), whose popup is
                                                  // what the shot records.
                                                  MenuCommand(1);
                                                  loaded = ActivePageData();
                                                  builtAfter = Built25 || Built100;
                                                  numbersShownAfter =
                                                      hundred ? Numbers100Shown : Numbers25Shown;
                                                  MenuCommand(6);
                                                });
    EXPECT_FALSE(builtAfter);
    EXPECT_FALSE(numbersShownAfter) << "the labels of the replaced board are forgotten";
    ExpectPictureShown(loaded, picture);
    // Colours 1-11 from the picture's map; 0 and 12-15 keep their start-up codes.
    EXPECT_EQ(GamePalette.colors[0], 0);
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(GamePalette.colors[i], MapCode(file, i)) << i;
    EXPECT_EQ(GamePalette.colors[12], 2);
    EXPECT_EQ(GamePalette.colors[15], 63);
    // The thumbnail takes every 6th column and 5th row of the screen, starting at (139, 45). Its
    // last cell (96, 294) comes from column 139 + 6*82 = 631 and row 45 + 5*58 = 335, so its last
    // column lies right of the picture area, which ends at 625.
    for (int y = 236; y <= 294; ++y)
      for (int x = 14; x <= 96; ++x)
        ASSERT_EQ(Thumbnail.At(x, y), Pixel(loaded, 139 + 6 * (x - 14), 45 + 5 * (y - 236))) << x << "," << y;
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(ShowsText(shots[0].pixels, 30, 13, "Must first build game.")) << "VIEW refuses";
  }
}

// Labels shown on one board and a new picture loaded: NUMBER on the next board of the same kind
// shows and hides that board's own labels, and no patch of the old picture is held or put back.
TEST(Patterns, LabelsOfTheOldBoardNeverComeBackOnTheNext) {
  ScratchDirectory dir;
  WriteHostFile("COFFEE.PCX", ReadHostFile(Pictures / "COFFEE.PCX"));
  const std::string loadPicture = ClickPatterns + ListRow(0) + Enter + "wait 300\n";
  const std::string build25 = "click 50 60\nwait 100\n" + ListRow(1) + Enter + "wait 300\n";
  const std::string number = "click 50 160\nwait 300\n";
  // The first NUMBER leaves labels shown and patches held when the picture is loaded again. Had
  // that state survived, the next NUMBER would hide instead of show, putting old pixels on the new
  // board, and the one after would leave labels on it. Either way the two shots would differ.
  const GameRun run =
      RunReplay(AfterStartUp + loadPicture + build25 + number + loadPicture + "shot reloaded.png\n" +
                build25 + "shot built.png\n" + number + number + "shot toggled.png\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Page& built = run.ShotNamed("built.png").pixels;
  const Page& toggled = run.ShotNamed("toggled.png").pixels;
  int changed = 0;
  for (int y = 35; y <= 335; ++y)
    for (int x = 125; x <= 625; ++x) changed += Pixel(built, x, y) != Pixel(toggled, x, y);
  EXPECT_EQ(changed, 0) << "NUMBER twice must give back the board as built";
  EXPECT_FALSE(Numbers25Shown);
}

TEST(Patterns, AFailedLoadAfterASuccessKeepsTheColoursOnABlackArea) {
  ScratchDirectory dir;
  const std::string coffee = ReadHostFile(Pictures / "COFFEE.PCX");
  WriteHostFile("COFFEE.PCX", coffee);
  // At 215 bytes the file is longer than a 128-byte header, so it is refused for its contents and
  // not for being too short.
  WriteHostFile("BROKEN.PCX", std::string("no picture here") + std::string(200, '\x01'));
  // The list is sorted: BROKEN first, COFFEE second. A typed name that no file has comes last.
  const GameRun run =
      RunReplay(AfterStartUp + ClickPatterns + ListRow(1) + Enter + "wait 100\nshot coffee.png\n" +
                ClickPatterns + ListRow(0) + Enter + "wait 1000\nshot broken.png\nwait 2000\n" +
                "shot after-broken.png\n" + ClickPatterns + PressAt(40, 34) + Keys("NOSUCH\r") + Enter +
                "wait 1000\nshot missing.png\nwait 2000\nshot after-missing.png\n");
  const Shot& loaded = run.ShotNamed("coffee.png");
  ExpectPictureShown(loaded.pixels, DecodePlanar(coffee));
  EXPECT_TRUE(ShowsText(run.ShotNamed("broken.png").pixels, 30, 12, "ERROR:"));
  EXPECT_TRUE(ShowsText(run.ShotNamed("broken.png").pixels, 30, 13, "Not a PCX file."));
  EXPECT_TRUE(ShowsText(run.ShotNamed("missing.png").pixels, 30, 13, "File not found."));
  for (const char* name : {"after-broken.png", "after-missing.png"}) {
    SCOPED_TRACE(name);
    const Shot& after = run.ShotNamed(name);
    // The picture goes but its colours do not: a failed load must leave the palette alone.
    EXPECT_EQ(after.palette, loaded.palette) << "the colours of the earlier picture stay";
    int lit = 0;
    for (int y = 35; y <= 335; ++y)
      for (int x = 125; x <= 625; ++x) lit += Pixel(after.pixels, x, y) != 0;
    // The thumbnail's place on the screen is counted as well, with a margin of one pixel on its
    // left, top and bottom.
    for (int y = 235; y <= 295; ++y)
      for (int x = 13; x <= 96; ++x) lit += Pixel(after.pixels, x, y) != 0;
    EXPECT_EQ(lit, 0) << "picture and thumbnail areas cleared";
  }
  // The thumbnail was sampled from the cleared area: only its last column, sampled right of
  // the picture area, shows the screen there.
  const Shot& after = run.ShotNamed("after-missing.png");
  for (int y = 236; y <= 294; ++y)
    for (int x = 14; x <= 96; ++x) {
      // Column 96 samples screen column 139 + 6*82 = 631, outside the cleared area. The array may
      // therefore hold a colour there while the thumbnail on the screen is black.
      const int expected = x == 96 ? Pixel(after.pixels, 631, 45 + 5 * (y - 236)) : 0;
      ASSERT_EQ(Thumbnail.At(x, y), expected) << x << "," << y;
    }
  // Without this, a black column 631 would make the special case above indistinguishable from the
  // other columns.
  EXPECT_NE(Thumbnail.At(96, 236), 0) << "column 631 is not black";
}

// A name left empty by Escape, or typed with nothing before its point, names no DOS file: even a
// picture the host holds under exactly that spelling is not opened.
TEST(Patterns, ANameWithNothingBeforeItsPointFindsNoPicture) {
  ScratchDirectory dir;
  const std::string coffee = ReadHostFile(Pictures / "COFFEE.PCX");
  // Both files hold a good picture, so a loader that passed the bare spelling on to the host would
  // succeed and draw it.
  WriteHostFile(".pcx", coffee);
  WriteHostFile(".X.pcx", coffee);
  const GameRun run =
      RunReplay(AfterStartUp + ClickPatterns + PressAt(40, 34) + Keys("\x1b") + Enter +
                "wait 1000\nshot escaped.png\nwait 2000\n" + ClickPatterns + PressAt(40, 34) + Keys(".X\r") +
                Enter + "wait 1000\nshot typed.png\nwait 2000\nshot after.png\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* name : {"escaped.png", "typed.png"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ShowsText(run.ShotNamed(name).pixels, 30, 12, "ERROR:"));
    EXPECT_TRUE(ShowsText(run.ShotNamed(name).pixels, 30, 13, "File not found."));
  }
  const Shot& after = run.ShotNamed("after.png");
  // No load succeeded in this run, so entries 1 to 11 still equal their own index.
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(after.palette[i], i) << "the start-up colours stay";
  int lit = 0;
  for (int y = 35; y <= 335; ++y)
    for (int x = 125; x <= 625; ++x) lit += Pixel(after.pixels, x, y) != 0;
  EXPECT_EQ(lit, 0) << "no picture drawn";
}

TEST(Patterns, EveryListedNameOpensWhateverItsLetterCase) {
  ScratchDirectory dir;
  // A one-byte-wide picture in a colour of its own, whose planes are all set or all clear.
  const auto picture = [](int colour) {
    // The header gives a last column of 7 and a last row of 0, so the picture is 8 by 1 pixels
    // with one byte per plane. A set plane is written as the run C1 FF, since a bare FF would be
    // read as a run count; a clear plane is one zero byte. Colour 5 becomes C1 FF, 00, C1 FF, 00.
    std::string s(128, '\0');
    s[0] = 10;
    s[65] = 4;
    s[66] = 1;
    s[8] = 7;
    for (int plane = 0; plane < 4; ++plane)
      s += (colour >> plane & 1) ? std::string("\xC1\xFF") : std::string(1, '\0');
    return s;
  };
  const std::vector<std::pair<std::string, int>> files = {
      {"lower.pcx", 3}, {"UPPER.PCX", 5}, {"Mixed.Pcx", 6}, {"a long picture name.pcx", 9}};
  std::string replay = AfterStartUp;
  for (const auto& [name, colour] : files) WriteHostFile(name, picture(colour));
  for (size_t k = 0; k < files.size(); ++k)
    replay += ClickPatterns + ListRow(static_cast<int>(k)) + Enter + "wait 100\nshot " + std::to_string(k) +
              ".png\n";
  const GameRun run = RunReplay(replay);
  // Compared as sets, so the test does not depend on which row a name is sorted into. The four
  // colours differ, so the sets agree only if each row opened a different file.
  std::set<int> shown, expected;
  for (size_t k = 0; k < files.size(); ++k) {
    const Page& page = run.ShotNamed(std::to_string(k) + ".png").pixels;
    EXPECT_FALSE(ShowsText(page, 30, 13, "File not found.")) << k;
    // All eight pixels must agree, which shows that the whole byte was drawn in one colour.
    for (int x = 128; x < 136; ++x) EXPECT_EQ(Pixel(page, x, 40), Pixel(page, 128, 40)) << k;
    shown.insert(Pixel(page, 128, 40));
    expected.insert(files[k].second);
  }
  EXPECT_EQ(shown, expected);
}

// A one-byte-wide picture in a colour of its own at (128..135, 40), all its planes set or clear.
std::string OneByteOfColour(int colour) {
  std::string s(128, '\0');
  s[0] = 10;
  s[65] = 4;
  s[66] = 1;
  s[8] = 7;
  for (int plane = 0; plane < 4; ++plane)
    s += (colour >> plane & 1) ? std::string("\xC1\xFF") : std::string(1, '\0');
  return s;
}

// The headless host that runs an action once, at the first query from a virtual time on.
class HostActingAt : public HeadlessHost {
 public:
  HostActingAt(Replay replay, ShotSink shots, int64_t at_ms, std::function<void()> action)
      : HeadlessHost(std::move(replay), std::move(shots)), at_ms_(at_ms), action_(std::move(action)) {}
  void InputQuery(QueryKind kind) override {
    HeadlessHost::InputQuery(kind);
    if (action_ && VirtualTime() >= at_ms_) std::exchange(action_, nullptr)();
  }

 private:
  int64_t at_ms_;
  std::function<void()> action_;
};

int64_t ReplayLength_ms(const std::string& text) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ParseReplay(text, replay, error)) << error;
  int64_t total = 0;
  for (const ReplayEvent& e : replay.events)
    if (e.kind == ReplayKind::Wait) total += e.value;
  return total;
}

// The player picks the one long name, listed as ZEBRAL~1; another program then copies in a
// second one that sorts before it, which a fresh numbering would list as ZEBRAL~1 in its place.
// ENTER opens the picture that was listed under the name picked (or typed as it was listed); the
// newcomer is ZEBRAL~2.
TEST(Patterns, APickedNameOpensThePictureListedUnderItThoughAnotherComesInMeanwhile) {
  const struct {
    const char* name;
    bool betweenClickAndEnter;  // else as PATTERNS opens the picture
    bool changeReports;
    bool typed = false;  // the name typed into the name box instead of clicked in the list
  } cases[] = {
      {"copied between the click and ENTER, change reports followed", true, true},
      {"copied between the click and ENTER, folder times only", true, false},
      {"copied as the picture opens, change reports followed", false, true},
      {"copied as the picture opens, folder times only", false, false},
      {"typed, copied between the typing and ENTER", true, true, true},
  };
  constexpr int Picked = 9, Newcomer = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    SetFolderChangeReports(c.changeReports);
    WriteHostFile("zebra long name.pcx", OneByteOfColour(Picked));
    const auto copyNewcomer = [] { WriteHostFile("zebra long a.pcx", OneByteOfColour(Newcomer)); };
    const std::string untilPicked =
        AfterStartUp + ClickPatterns + "shot list.png\n" +
        (c.typed ? PressAt(40, 34) + Keys("zebral~1\r") + "wait 80\n" : ListRow(0));
    const std::string text = untilPicked + Enter + "wait 100\nshot picked.png\n" + ClickPatterns +
                             "shot relisted.png\n" + ListRow(1) + Enter + "wait 100\nshot newcomer.png\n";
    if (!c.betweenClickAndEnter)
      SetBeforeOpenHook([&](const std::string& name) {
        if (EqualsIgnoringCase(name, "ZEBRAL~1.pcx") && !fs::exists("zebra long a.pcx")) copyNewcomer();
      });
    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay(text, replay, error)) << error;
    GameRun run;
    // Midway between the release on the list row and the press on ENTER.
    HostActingAt host(std::move(replay), KeepShotsIn(run.shots), ReplayLength_ms(untilPicked) - 40,
                      c.betweenClickAndEnter ? std::function<void()>(copyNewcomer) : nullptr);
    std::ostringstream out, err;
    SetStandardStreams(&out, &err);
    run.exitCode = RunGame(host);
    SetStandardStreams(nullptr, nullptr);
    SetBeforeOpenHook(nullptr);
    SetFolderChangeReports(true);
    EXPECT_EQ(run.exitCode, 0) << err.str();
    ASSERT_TRUE(fs::exists("zebra long a.pcx")) << "the newcomer came in";
    EXPECT_EQ(CellText(run.ShotNamed("list.png").pixels, 33, 10, 8), "ZEBRAL~1");
    EXPECT_EQ(CellText(run.ShotNamed("relisted.png").pixels, 33, 10, 8), "ZEBRAL~1");
    EXPECT_EQ(CellText(run.ShotNamed("relisted.png").pixels, 33, 11, 8), "ZEBRAL~2");
    for (int x = 128; x < 136; ++x) {
      EXPECT_EQ(Pixel(run.ShotNamed("picked.png").pixels, x, 40), Picked) << "the picture picked, x " << x;
      EXPECT_EQ(Pixel(run.ShotNamed("newcomer.png").pixels, x, 40), Newcomer) << "x " << x;
    }
  }
}

// A picture of 100 x 75 pixels in 16 colours from the test data.
std::string SmallPicture() {
  return ReadHostFile(fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pcx/gen_im_100x75_16colour.pcx");
}

TEST(Patterns, HostNamesNoDosNameCouldHoldAreListedAndLoad) {
  ScratchDirectory dir;
  const std::string picture = SmallPicture();
  // In turn: a double space, several points, characters outside ASCII, and a name of 200 bytes
  // with its extension.
  const std::vector<std::string> names = {"two  spaces.pcx", "several.points.in.it.pcx",
                                          "caf\xC3\xA9 \xE2\x98\x95.pcx", std::string(196, 'x') + ".pcx"};
  for (const std::string& name : names) WriteHostFile(name, picture);
  // The list is shot once and cancelled, so that the loads that follow each open it afresh.
  std::string replay = AfterStartUp + ClickPatterns + "shot list.png\n" + Cancel;
  for (size_t k = 0; k < names.size(); ++k)
    replay += ClickPatterns + ListRow(static_cast<int>(k)) + Enter + "wait 100\nshot " + std::to_string(k) +
              ".png\n";
  const GameRun run = RunReplay(replay);
  // Four distinct names of at most eight DOS characters, each the start of an alias.
  std::set<std::string> listed;
  for (int k = 0; k < 10; ++k) {
    std::string row = CellText(run.ShotNamed("list.png").pixels, 33, 10 + k, 8);
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole string
    // is erased and the row is skipped as empty.
    row.erase(row.find_last_not_of(' ') + 1);
    if (row.empty()) continue;
    EXPECT_NE(row.find('~'), std::string::npos) << row;
    // Bytes above 126 fail whether char is signed or not: they are either negative or at least
    // 127.
    for (char c : row) EXPECT_TRUE(c > ' ' && c < 127 && c != '.') << row;
    listed.insert(row);
  }
  // Aliases that collided would merge in the set and make it smaller than the list of names.
  EXPECT_EQ(listed.size(), names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(k);
    const Page& page = run.ShotNamed(std::to_string(k) + ".png").pixels;
    EXPECT_FALSE(ShowsText(page, 30, 12, "ERROR:"));
    int lit = 0;
    for (int y = 40; y < 40 + 75; ++y)
      for (int x = 128; x < 128 + 96; ++x) lit += Pixel(page, x, y) != 0;
    // More than 3600 of the 7200 pixels must be lit, which a black area or a few stray pixels
    // cannot reach.
    EXPECT_GT(lit, 96 * 75 / 2) << "the picture is drawn";
  }
}

TEST(Patterns, APictureThatCannotBeReadEndsInAnErrorOnABlackArea) {
  ScratchDirectory dir;
  const std::string coffee = ReadHostFile(Pictures / "COFFEE.PCX");
  WriteHostFile("COFFEE.PCX", coffee);
  WriteHostFile("SMALL.PCX", SmallPicture());
  fs::create_directory("FOLDER.PCX");
  WriteHostFile("GONE.PCX", SmallPicture());
  // The list: COFFEE, FOLDER, GONE, SMALL. COFFEE fails after its header and 5000 bytes of
  // image; GONE is deleted by another program after the listing, as PATTERNS opens it.
  const ScopedFileFault failing({FileFaultKind::Read, "COFFEE.PCX", 128 + 5000});
  // Runs just before a file is opened, so the name is still in the list when it is clicked but the
  // file is gone by the time of the open.
  SetBeforeOpenHook([](const std::string& name) {
    if (name == "GONE.pcx") fs::remove("GONE.PCX");
  });
  // Row 2 means two different files here. At first it is GONE, but once the hook has removed that
  // file the list is COFFEE, FOLDER, SMALL, and the last click on row 2 loads SMALL again.
  const GameRun run = RunReplay(
      AfterStartUp + ClickPatterns + ListRow(3) + Enter + "wait 100\nshot small.png\n" + ClickPatterns +
      ListRow(0) + Enter + "wait 1000\nshot coffee.png\nwait 2000\n" + "shot after-coffee.png\n" +
      ClickPatterns + ListRow(1) + Enter + "wait 1000\nshot folder.png\nwait 2000\nshot after-folder.png\n" +
      ClickPatterns + ListRow(2) + Enter + "wait 1000\nshot gone.png\nwait 2000\nshot after-gone.png\n" +
      ClickPatterns + ListRow(2) + Enter + "wait 100\nshot again.png\n");
  // The hook is not tied to a scope as the file fault is, so it has to be taken out by hand or it
  // would stay set for later tests.
  SetBeforeOpenHook(nullptr);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // This first good load is the reference twice over: its palette must survive the three failures,
  // and its pixels must return in the last shot.
  const Shot& small = run.ShotNamed("small.png");
  for (const char* name : {"coffee.png", "folder.png", "gone.png"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ShowsText(run.ShotNamed(name).pixels, 30, 12, "ERROR:"));
    EXPECT_TRUE(ShowsText(run.ShotNamed(name).pixels, 30, 13, "File not found."));
  }
  for (const char* name : {"after-coffee.png", "after-folder.png", "after-gone.png"}) {
    SCOPED_TRACE(name);
    const Shot& after = run.ShotNamed(name);
    EXPECT_EQ(after.palette, small.palette) << "the colours of the earlier picture stay";
    // A picture was on screen before the first failure, and COFFEE breaks off partway through its
    // image, so both the old pixels and any partly decoded ones must be gone.
    int lit = 0;
    for (int y = 35; y <= 335; ++y)
      for (int x = 125; x <= 625; ++x) lit += Pixel(after.pixels, x, y) != 0;
    EXPECT_EQ(lit, 0) << "nothing of the unreadable picture stays in the picture area";
  }
  EXPECT_FALSE(Built25 || Built100);
  // The game goes on: the good picture loads again as before.
  int differing = 0;
  // Compares the whole area, not only the picture, so leftovers around it would count too.
  for (int y = 35; y <= 335; ++y)
    for (int x = 125; x <= 625; ++x)
      differing += Pixel(run.ShotNamed("again.png").pixels, x, y) != Pixel(small.pixels, x, y);
  EXPECT_EQ(differing, 0);
}

}  // namespace
