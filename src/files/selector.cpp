#include "files/selector.h"

#include <vector>

#include "files/file_list.h"
#include "files/name_field.h"
#include "mouse/mouse.h"
#include "mouse/pointer_keys.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "shell/message.h"

int16_t TopIndex = 0;
int16_t SelectedIndex = 0;

namespace {

// Rectangles relative to the dialog origin, corners inclusive.
struct Box {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct SelectorButton {
  Box frame;
  int seedX = 0, seedY = 0;
  const char* caption = "";
  int textX = 0, textY = 0;
  int textSize = 1;
};

constexpr SelectorButton EnterButton{{105, 26, 185, 56}, 110, 30, "ENTER", 127, 38, 1};
constexpr SelectorButton UpButton{{105, 75, 185, 105}, 110, 80, "UP", 131, 84, 2};
constexpr SelectorButton DownButton{{105, 115, 185, 145}, 110, 120, "DOWN", 114, 124, 2};
constexpr SelectorButton CancelButton{{105, 165, 185, 195}, 110, 170, "CANCEL", 123, 178, 1};

constexpr Box DialogBox{0, 7, 200, 203};
constexpr Box ShadowBox{5, 12, 205, 208};
constexpr Box SavedArea{0, 7, 205, 208};
constexpr Box NameBox{7, 25, 88, 43};
constexpr Box ListBox{7, 54, 88, 196};
constexpr int ListRows = 10;

const std::string EmptyCells(8, ' ');

// Hit tests exclude the outline; while UP or DOWN is held the outline still counts.
bool Within(const Box& b, int x, int y, int mx, int my) {
  return x + b.x1 < mx && mx < x + b.x2 && y + b.y1 < my && my < y + b.y2;
}
bool WithinHeld(const Box& b, int x, int y, int mx, int my) {
  return x + b.x1 <= mx && mx <= x + b.x2 && y + b.y1 <= my && my <= y + b.y2;
}

// The list row (0-9) whose text cells hold the pixel row my, or -1.
int ListRowAt(int y, int my) {
  for (int k = 0; k < ListRows; ++k)
    if (y + 55 + 14 * k < my && my < y + 70 + 14 * k) return k;
  return -1;
}

void ClearBox(const Box& b, int x, int y) {
  SetViewPort(x + b.x1, y + b.y1, x + b.x2, y + b.y2, true);
  ClearViewPort();
  SetViewPort(0, 0, MaxX, MaxY, true);
}

void DrawBoxOutline(const Box& b, int x, int y) { Rectangle(x + b.x1, y + b.y1, x + b.x2, y + b.y2); }

// Outline in colour 13 to bound the fill, then outline 0 over it, then the caption.
void DrawSelectorButton(const SelectorButton& button, int16_t x, int16_t y, int16_t fill) {
  HideMouse();
  SetColor(13);
  DrawBoxOutline(button.frame, x, y);
  SetFillStyle(SolidFill, fill);
  FloodFill(x + button.seedX, y + button.seedY, 13);
  SetColor(0);
  DrawBoxOutline(button.frame, x, y);
  SetColor(fill == 0 ? 15 : 0);
  if (button.textSize != 1) SetTextStyle(DefaultFont, HorizDir, button.textSize);
  OutTextXY(x + button.textX, y + button.textY, button.caption);
  if (button.textSize != 1) SetTextStyle(DefaultFont, HorizDir, 1);
  ShowMouse();
}

enum class ScrollDirection { Up, Down };

// Scrolls one entry a step until the left button is released or the pointer leaves the
// held button; the last position is left in (mx, my). A button found up also ends it: a
// release that came in the same instant as its press was dropped with the releases before it.
void HoldToScroll(ScrollDirection direction, int16_t col, int16_t row, int16_t x, int16_t y, int16_t& mx,
                  int16_t& my) {
  const Box& held = direction == ScrollDirection::Up ? UpButton.frame : DownButton.frame;
  bool released = false;
  do {
    if (direction == ScrollDirection::Up) {
      ++TopIndex;
      if (TopIndex > FileCount - 9) TopIndex = static_cast<int16_t>(FileCount - 9);
      if (TopIndex <= 0) TopIndex = 1;
    } else {
      --TopIndex;
      if (TopIndex < 1) TopIndex = 1;
    }
    DrawFileList(col, row, TopIndex);
    GetButtonRelease(0, MouseInfo);
    released = MouseInfo.Count > 0;
    GetMouseState(MouseInfo);
    mx = MouseInfo.X;
    my = MouseInfo.Y;
    if ((MouseInfo.Buttons & 1) == 0) released = true;
  } while (!released && WithinHeld(held, x, y, mx, my));
}

// Every area whose test holds acts in turn, the later ones at the position the scroll
// loops leave; true when ENTER or CANCEL ended the dialog.
bool HandleClick(int16_t col, int16_t row, int16_t x, int16_t y, std::string& result) {
  bool done = false;
  GetMouseState(MouseInfo);
  int16_t mx = MouseInfo.X;
  int16_t my = MouseInfo.Y;
  if (Within(NameBox, x, y, mx, my)) {
    HideMouse();
    ReadName(static_cast<int16_t>(col + 3), static_cast<int16_t>(row + 3), 15, result, NameFieldCells);
    ShowMouse();
  }
  if (x + ListBox.x1 < mx && mx < x + ListBox.x2) {
    SelectedIndex = -1;
    const int k = ListRowAt(y, my);
    if (k >= 0) SelectedIndex = static_cast<int16_t>(TopIndex + k);
    if (SelectedIndex != -1) {
      DrawNameBox(col, row, SelectedIndex);
      result = FileList[SelectedIndex];
    }
  }
  if (Within(EnterButton.frame, x, y, mx, my)) {
    DrawEnterButton(x, y, 0);
    done = true;
  }
  if (Within(UpButton.frame, x, y, mx, my)) {
    DrawUpButton(x, y, 0);
    HoldToScroll(ScrollDirection::Up, col, row, x, y, mx, my);
    DrawUpButton(x, y, 15);
  }
  if (Within(DownButton.frame, x, y, mx, my)) {
    DrawDownButton(x, y, 0);
    HoldToScroll(ScrollDirection::Down, col, row, x, y, mx, my);
    DrawDownButton(x, y, 15);
  }
  if (Within(CancelButton.frame, x, y, mx, my)) {
    DrawCancelButton(x, y, 0);
    result = "CANCEL";
    done = true;
  }
  return done;
}

// Where the keys put the pointer, from the top: the name box, the rows that show a name, ENTER,
// UP, DOWN and CANCEL; each stop's area is its hit area, the pointer goes to its middle.
std::vector<PointerStop> SelectorStops(int16_t x, int16_t y) {
  const auto stop = [&](const Box& b) {
    return PointerStop{
        static_cast<int16_t>(x + b.x1 + 1),          static_cast<int16_t>(y + b.y1 + 1),
        static_cast<int16_t>(x + b.x2 - 1),          static_cast<int16_t>(y + b.y2 - 1),
        static_cast<int16_t>(x + (b.x1 + b.x2) / 2), static_cast<int16_t>(y + (b.y1 + b.y2) / 2)};
  };
  std::vector<PointerStop> stops{stop(NameBox)};
  for (int k = 0; k < ListRows && TopIndex + k <= FileCount; ++k)
    stops.push_back(stop(Box{ListBox.x1, 55 + 14 * k, ListBox.x2, 70 + 14 * k}));
  for (const SelectorButton* button : {&EnterButton, &UpButton, &DownButton, &CancelButton})
    stops.push_back(stop(button->frame));
  return stops;
}

// Busy-polls the left button: releases are read and dropped, the dialog acts on presses, or on
// Enter or Space where the keys have put the pointer.
void WaitForPress(int16_t x, int16_t y) {
  for (;;) {
    GetButtonRelease(0, MouseInfo);
    GetButtonPress(0, MouseInfo);
    if (MouseInfo.Count > 0) return;
    if (KeyPressed() && ReadPointerKeys(SelectorStops(x, y)) == PointerKey::Click) return;
  }
}

void DropClicks() {
  GetButtonRelease(0, MouseInfo);
  GetButtonPress(0, MouseInfo);
}

}  // namespace

void SelectFile(int16_t col, int16_t row, const std::string& mask, std::string& result) {
  DropClicks();
  const auto x = static_cast<int16_t>(8 * col);
  const auto y = static_cast<int16_t>(14 * row);
  bool done = false;
  TopIndex = 1;
  result = "CANCEL";
  {
    HideMouse();
    const Box& saved = SavedArea;
    HeapBlock buffer(ImageSize(x + saved.x1, y + saved.y1, x + saved.x2, y + saved.y2));
    GetImage(x + saved.x1, y + saved.y1, x + saved.x2, y + saved.y2, buffer);
    DrawSelectorFrame(x, y);
    ScanDirectory(mask);
    DrawFileList(col, row, TopIndex);
    ShowMouse();
    // The list stays empty; a name can still be typed, or the dialog cancelled.
    if (FolderUnreadable) ShowMessage("ERROR:", "Cannot read folder.", 15);
    while (!done) {
      WaitForPress(x, y);
      done = HandleClick(col, row, x, y, result);
    }
    HideMouse();
    PutImage(x + saved.x1, y + saved.y1, buffer, CopyPut);
  }
  // The pointer stays hidden: the menu loop shows it again before it waits.
  DropClicks();
}

void DrawSelectorFrame(int16_t x, int16_t y) {
  HideMouse();
  ClearBox(ShadowBox, x, y);
  ClearBox(DialogBox, x, y);
  SetColor(14);
  DrawBoxOutline(DialogBox, x, y);
  DrawBoxOutline(NameBox, x, y);
  DrawBoxOutline(ListBox, x, y);
  // Fills the dialog around the name and list boxes, which stay black.
  SetFillStyle(SolidFill, 15);
  FloodFill(x + 3, y + 10, 14);
  SetColor(0);
  OutTextXY(x + 66, y + 13, "DIRECTORY");
  DrawEnterButton(x, y, 15);
  DrawUpButton(x, y, 15);
  DrawDownButton(x, y, 15);
  DrawCancelButton(x, y, 15);
  ShowMouse();
}

void DrawFileList(int16_t col, int16_t row, int16_t first) {
  TextColor(15);
  for (int16_t k = 0; k < ListRows; ++k) {
    GotoXY(col + 3, row + 5 + k);
    WriteLn(EmptyCells);
    if (first + k <= FileCount) {
      GotoXY(col + 3, row + 5 + k);
      WriteLn(FileList[static_cast<int16_t>(first + k)]);
    }
  }
}

void DrawNameBox(int16_t col, int16_t row, int16_t index) {
  TextColor(15);
  GotoXY(col + 3, row + 3);
  WriteLn(EmptyCells);
  GotoXY(col + 3, row + 3);
  WriteLn(FileList[index]);
}

void DrawEnterButton(int16_t x, int16_t y, int16_t fill) { DrawSelectorButton(EnterButton, x, y, fill); }
void DrawUpButton(int16_t x, int16_t y, int16_t fill) { DrawSelectorButton(UpButton, x, y, fill); }
void DrawDownButton(int16_t x, int16_t y, int16_t fill) { DrawSelectorButton(DownButton, x, y, fill); }
void DrawCancelButton(int16_t x, int16_t y, int16_t fill) { DrawSelectorButton(CancelButton, x, y, fill); }

void ResetSelector() {
  TopIndex = 0;
  SelectedIndex = 0;
}
