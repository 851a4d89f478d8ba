#pragma once
// Helpers for the file selector's tests: files made empty, the selector run headless
// from a replay over a known screen, and reading text back from console cells.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/hosting/display.h"
#include "support/test_host.h"

// Creates each host file, empty.
void MakeFiles(const std::vector<std::string>& hostNames);
// Names N01, N02, ... Nn with the extension, e.g. ".PCX".
std::vector<std::string> NumberedNames(int count, const std::string& extension);

// The dialog's origin for (30, 5), where BUILD and PATTERNS open it.
inline constexpr int DialogX = 240;
inline constexpr int DialogY = 70;

struct SelectorRun {
  int exitCode = -1;
  bool returned = false;  // SelectFile came back before the replay ran out
  std::string result;
  int16_t topIndex = 0;
  int16_t fileCount = 0;
  Page before{};  // the visual page just before the dialog opened
  Page after{};   // and just after it closed
  bool cursorShownAfter = true;
  std::vector<Shot> shots;

  // The pixels of the shot with this file name; fails the test when there is none.
  const Page& ShotNamed(const std::string& file) const;
};

// Runs start-up with the face and a pattern of every colour under the dialog, then waits for
// a left release as the menu loop does and opens SelectFile (30, 5, mask). The replay is
// prefixed by `opening`, the click that opens the dialog, and ends with a shot "end.png".
SelectorRun RunSelector(const std::string& mask, const std::string& replay,
                        const std::string& opening = "wait 100\nclick 50 60\nwait 100\n");

// Replay lines for a left click at the dialog-relative point, held as a player holds it.
std::string PressAt(int dx, int dy);
// The same released 1 ms after the press: the shortest hold the dialog can see.
std::string TapAt(int dx, int dy);
std::string RightPressAt(int dx, int dy);
// Replay lines for typed keys, each code on its own "key" line.
std::string Keys(const std::string& codes);

// The characters shown in count cells from (column, row): ' ' for a blank cell, '?' for a
// cell that is no glyph in the colour on black.
std::string CellText(const Page& page, int column, int row, int count, uint8_t colour = 15);
