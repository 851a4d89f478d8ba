/*
 * Runs the file selector as a whole program under a headless host and turns the screens it leaves
 * back into text. RunSelector parses the replay, passes the mask and the result record to
 * SelectorProgram through file-level variables, because the program entry takes no arguments, and
 * collects the shots while the replay plays. The string builders produce the replay lines, and
 * CellText matches pixels against the 8 x 14 font.
 */
#include "files/selector_support.h"

#include <fstream>

#include "files/file_list.h"
#include "files/selector.h"
#include "mouse/mouse.h"
#include "picture/game_palette.h"
#include "platform/glyphs.h"
#include "platform/hosting/display.h"
#include "platform/hosting/standard_streams.h"
#include "shell/main_screen.h"

void MakeFiles(const std::vector<std::string>& hostNames) {
  for (const std::string& name : hostNames) {
    std::ofstream out(name, std::ios::binary);
    if (!out) ADD_FAILURE() << "cannot create " << name;
  }
}

std::vector<std::string> NumberedNames(int count, const std::string& extension) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    const std::string digits = std::to_string(i);
    // Pads to two digits, 7 to N07, so that text order is number order up to 99. The size check
    // keeps the unsigned subtraction from wrapping at three digits.
    names.push_back("N" + std::string(digits.size() < 2 ? 2 - digits.size() : 0, '0') + digits + extension);
  }
  return names;
}

// The reference points into shots, so it is good only as long as the run it came from.
const Page& SelectorRun::ShotNamed(const std::string& file) const {
  for (const Shot& s : shots)
    if (s.file == file) return s.pixels;
  ADD_FAILURE() << "no shot named " << file;
  static const Page none{};
  return none;
}

namespace {

std::string Mask;
// Points at RunSelector's local run, and is null outside a run.
SelectorRun* Current = nullptr;

// Every colour, changing from pixel to pixel, around and under the dialog.
void PaintPattern() {
  // 7 and 16 share no factor, so 16 neighbouring pixels in a row hold all 16 colours, and a
  // restore shifted by one pixel shows.
  for (int y = DialogY; y <= DialogY + 215; ++y)
    for (int x = DialogX - 5; x <= DialogX + 215; ++x) PutPixel(x, y, (x * 7 + y * 3) % 16);
}

void SelectorProgram() {
  DrawStartUpScreen();
  PaintPattern();
  SetMousePos(105, 85);
  AwaitLeftRelease();
  Current->before = VisualPage();
  SelectFile(30, 5, Mask, Current->result);
  Current->returned = true;
  Current->after = VisualPage();
  Current->cursorShownAfter = MouseDriverState().cursorShown;
  Current->topIndex = TopIndex;
  Current->fileCount = FileCount;
  // Stays until the replay ends, so that later shots see the closed dialog.
  for (;;) GetButtonRelease(0, MouseInfo);
}

std::string At(int dx, int dy) {
  return "move " + std::to_string(DialogX + dx) + " " + std::to_string(DialogY + dy) + "\n";
}

}  // namespace

SelectorRun RunSelector(const std::string& mask, const std::string& replay, const std::string& opening) {
  SelectorRun run;
  Replay parsed;
  std::string error;
  // On a parse error the run goes back with its defaults, exitCode -1 and returned false.
  if (!ParseReplay(opening + replay + "wait 20\nshot end.png\n", parsed, error)) {
    ADD_FAILURE() << "replay does not parse: " << error;
    return run;
  }
  HeadlessHost host(std::move(parsed), KeepShotsIn(run.shots));
  std::ostringstream out, err;
  SetStandardStreams(&out, &err);
  Mask = mask;
  Current = &run;
  // Clears the list and indices that an earlier run in the same process left.
  ResetGameState();
  run.exitCode = RunDosProgram(host, SelectorProgram);
  // With the dialog still open, SelectorProgram never copied its values, so the scroll position
  // comes from the global. fileCount is not copied here and stays 0 in such a run.
  if (!run.returned) run.topIndex = TopIndex;
  Current = nullptr;
  // out and err are locals, so they must be detached before the return.
  SetStandardStreams(nullptr, nullptr);
  return run;
}

std::string PressAt(int dx, int dy) { return At(dx, dy) + "down\nwait 80\nup\nwait 80\n"; }
std::string TapAt(int dx, int dy) { return At(dx, dy) + "down\nwait 1\nup\nwait 80\n"; }
std::string RightPressAt(int dx, int dy) { return At(dx, dy) + "rdown\nwait 80\nrup\nwait 80\n"; }

std::string Keys(const std::string& codes) {
  std::string lines;
  for (char c : codes) lines += "key " + std::to_string(static_cast<uint8_t>(c)) + "\n";
  return lines;
}

std::string CellText(const Page& page, int column, int row, int count, uint8_t colour) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    // Cells count from 1: cell (33, 8) starts at x 256, y 98.
    const int left = (column - 1 + i) * 8, top = (row - 1) * 14;
    std::array<uint8_t, 14> bits{};
    bool clean = true;
    for (int r = 0; r < 14; ++r)
      for (int c = 0; c < 8; ++c) {
        const uint8_t p = page[(top + r) * ScreenWidth + left + c];
        if (p == colour)
          bits[r] |= static_cast<uint8_t>(0x80 >> c);
        else if (p != 0)
          clean = false;
      }
    char shown = '?';
    // Blank is decided before the search, so an empty cell reads as a space whichever code drew
    // it.
    if (clean && bits == std::array<uint8_t, 14>{}) {
      shown = ' ';
    } else if (clean) {
      for (int code = 1; code < 255; ++code)
        if (Glyphs8x14[code] == bits) {
          shown = static_cast<char>(code);
          break;
        }
    }
    text += shown;
  }
  return text;
}
