/*
 * Paints two small framed boxes and keeps a date in one and a time in the other. Drawing a panel
 * records its position, fill colour and a blank text in its PanelState; an update reads the clock,
 * formats it and hands the string on to be compared and painted. A panel must be drawn before its
 * first update, since the update takes place and colour from that state alone.
 */
#include "shell/panels.h"

#include "platform/dos.h"
#include "platform/graph.h"
#include "shell/main_screen.h"

PanelState DatePanel;
PanelState TimePanel;

namespace {

const std::string NineSpaces = "         ";

void DrawPanel(PanelState& panel, int16_t X, int16_t Y, int16_t FrameColour, int16_t LowerRightColour,
               int16_t UpperLeftColour, int16_t FillColour) {
  const int x2 = X + 95;
  const int y2 = Y + 16;
  DrawFrameLines(X, Y, x2, y2, FrameColour, LowerRightColour, UpperLeftColour);
  SetColor(FillColour);
  SetFillStyle(SolidFill, FillColour);
  // This outline in the fill colour is the border that stops the flood fill; without it the fill
  // would spill over the inner frame lines.
  Rectangle(X + 3, Y + 3, x2 - 3, y2 - 3);
  FloodFill(X + 4, Y + 4, FillColour);
  // The fill has wiped the old text, so a blank one makes the next update write even an unchanged
  // date.
  panel.LastText = NineSpaces;
  panel.Fill = FillColour;
  panel.X = X;
  panel.Y = Y;
}

// The old text is erased by writing it again in the fill colour, then the new one is written.
void ShowPanelText(PanelState& panel, const std::string& text, int16_t TextColour) {
  if (text == panel.LastText) return;
  // A ten-character date is 80 pixels wide, from X + 8 to X + 87, inside the fill from X + 3 to X
  // + 92.
  const int tx = panel.X + 8;
  const int ty = panel.Y + 5;
  SetTextStyle(DefaultFont, HorizDir, 1);
  SetColor(panel.Fill);
  OutTextXY(tx, ty, panel.LastText);
  SetColor(TextColour);
  OutTextXY(tx, ty, text);
  panel.LastText = text;
}

std::string TwoDigits(int value) {
  const std::string digits = std::to_string(value);
  return value < 10 ? "0" + digits : digits;
}

}  // namespace

std::string DateText(int year, int month, int day) {
  return TwoDigits(month) + "/" + TwoDigits(day) + "/" + std::to_string(year);
}

std::string TimeText(int hour, int minute, int second) {
  // 13 to 23 become 1 to 11; 0 and 12 pass unchanged.
  if (hour > 12) hour -= 12;
  return TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
}

void DrawDatePanel(int16_t X, int16_t Y, int16_t FrameColour, int16_t LowerRightColour,
                   int16_t UpperLeftColour, int16_t FillColour) {
  DrawPanel(DatePanel, X, Y, FrameColour, LowerRightColour, UpperLeftColour, FillColour);
}

void DrawTimePanel(int16_t X, int16_t Y, int16_t FrameColour, int16_t LowerRightColour,
                   int16_t UpperLeftColour, int16_t FillColour) {
  DrawPanel(TimePanel, X, Y, FrameColour, LowerRightColour, UpperLeftColour, FillColour);
}

void UpdateDatePanel(int16_t TextColour) {
  int year = 0, month = 0, day = 0, dayOfWeek = 0;
  GetDate(year, month, day, dayOfWeek);
  ShowPanelText(DatePanel, DateText(year, month, day), TextColour);
}

void UpdateTimePanel(int16_t TextColour) {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  GetTime(hour, minute, second, hundredths);
  ShowPanelText(TimePanel, TimeText(hour, minute, second), TextColour);
}

void ResetPanels() {
  DatePanel = PanelState{};
  TimePanel = PanelState{};
}
