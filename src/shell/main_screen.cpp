#include "shell/main_screen.h"

#include <string>

#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "shell/picture_area.h"

namespace {

struct MenuLabel {
  int16_t x;
  int16_t y;
  const char* text;
};

// The eight menu labels, ten characters each; BUILD sits at 11 so its letters are centred.
constexpr MenuLabel MenuLabels[] = {{15, 40, " PATTERNS "},  {11, 60, "   BUILD  "},  {15, 80, "   PLAY   "},
                                    {15, 100, "   LOAD   "}, {15, 120, "   SAVE   "}, {15, 140, "   VIEW   "},
                                    {15, 160, "  NUMBER  "}, {15, 200, "   EXIT   "}};

}  // namespace

void DrawFrameLines(int x1, int y1, int x2, int y2, int outline, int lowerRight, int upperLeft) {
  SetLineStyle(SolidLn, 0, NormWidth);
  SetColor(outline);
  Rectangle(x1, y1, x2, y2);
  SetColor(lowerRight);
  Line(x1 + 1, y2 - 1, x2 - 1, y2 - 1);
  Line(x1 + 2, y2 - 2, x2 - 2, y2 - 2);
  Line(x2 - 1, y1 + 1, x2 - 1, y2 - 1);
  Line(x2 - 2, y1 + 2, x2 - 2, y2 - 2);
  SetColor(upperLeft);
  Line(x1 + 1, y1 + 1, x2 - 1, y1 + 1);
  Line(x1 + 2, y1 + 2, x2 - 2, y1 + 2);
  Line(x1 + 1, y1 + 1, x1 + 1, y2 - 1);
  Line(x1 + 2, y1 + 2, x1 + 2, y2 - 2);
}

// A sunken frame: light outline, white inner lines bottom and right, dark grey top and left.
void DrawBevelFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  DrawFrameLines(x1, y1, x2, y2, 14, 15, 13);
}

void DrawMainScreen() {
  SetLineStyle(SolidLn, 0, NormWidth);
  DrawBevelFrame(10, 232, 99, 298);
  DrawBevelFrame(120, 30, 630, 340);
  // Only the frames' outlines are light grey yet, so this fills all around them.
  SetFillStyle(SolidFill, 13);
  FloodFill(2, 2, 14);
  SetColor(15);
  SetTextStyle(DefaultFont, HorizDir, 2);
  OutTextXY(250, 7, "TESSELIMBRA");
  SetTextStyle(DefaultFont, HorizDir, 1);
  // Each light line with a black one above or left of it makes a groove.
  SetColor(14);
  Line(0, 26, 639, 26);
  Line(0, 345, 639, 345);
  Line(0, 220, 110, 220);
  Line(110, 26, 110, 345);
  SetColor(0);
  Line(0, 25, 639, 25);
  Line(0, 344, 109, 344);
  Line(111, 344, 639, 344);
  Line(0, 219, 109, 219);
  Line(109, 27, 109, 218);
  Line(109, 221, 109, 344);
}

// A raised face: light grey, white left and top edges, black right and bottom edges and a
// black outline one pixel outside.
void DrawButton(int16_t x, int16_t y) {
  const int x2 = x + 90;
  const int y2 = y + 15;
  SetColor(14);
  Rectangle(x, y, x2, y2);
  SetFillStyle(SolidFill, 14);
  FloodFill(x + 1, y + 1, 14);
  SetColor(15);
  Line(x, y2, x, y);
  Line(x, y, x2, y);
  SetColor(0);
  Line(x2, y, x2, y2);
  Line(x2, y2, x, y2);
  Rectangle(x - 1, y - 1, x + 91, y + 16);
}

void DrawButtons() {
  for (int k = 1; k <= 7; ++k) DrawButton(10, static_cast<int16_t>(15 + 20 * k));
  DrawButton(10, 195);
  DrawButton(10, 312);
  // The STOP-PLAY label is written in the face colour: invisible until PLAY shows it.
  SetColor(14);
  OutTextXY(19, 316, "STOP-PLAY ");
}

void DrawMenuLabels(int16_t colour) {
  SetColor(colour);
  for (const MenuLabel& label : MenuLabels) OutTextXY(label.x, label.y, label.text);
}

// The face, less its right and bottom edge lines, is blacked out by XOR and shown again one
// pixel right and down for 50 ms, then everything is put back.
void FlashButton(int16_t x, int16_t y) {
  const int x2 = x + 89;
  const int y2 = y + 14;
  HeapBlock buffer(ImageSize(x, y, x2, y2));
  HideMouse();
  GetImage(x, y, x2, y2, buffer);
  PutImage(x, y, buffer, XorPut);
  PutImage(x + 1, y + 1, buffer, XorPut);
  Delay(50);
  PutImage(x + 1, y + 1, buffer, XorPut);
  PutImage(x, y, buffer, CopyPut);
  ShowMouse();
}

void ClearWorkAreas() {
  SetViewPort(PictureLeft, PictureTop, PictureRight, PictureBottom, true);
  ClearViewPort();
  SetViewPort(0, 0, 639, 349, true);
  SetViewPort(13, 235, 96, 295, true);
  ClearViewPort();
  SetViewPort(0, 0, 639, 349, true);
}

void ShowSplash() {
  TextColor(15);
  GotoXY(32, 11);
  WriteLn("       TESSELIMBRA (" + GameVersion + ")       ");
}
