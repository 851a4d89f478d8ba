#pragma once
// The date and clock panels of the title bar. Each remembers where it is and what text it
// shows, and redraws its text only when the text changed.
#include <cstdint>
#include <string>

struct PanelState {
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Fill = 0;
  std::string LastText = "         ";
};

extern PanelState DatePanel;
extern PanelState TimePanel;

void DrawDatePanel(int16_t X, int16_t Y, int16_t FrameColour, int16_t LowerRightColour,
                   int16_t UpperLeftColour, int16_t FillColour);
void DrawTimePanel(int16_t X, int16_t Y, int16_t FrameColour, int16_t LowerRightColour,
                   int16_t UpperLeftColour, int16_t FillColour);
void UpdateDatePanel(int16_t TextColour);
void UpdateTimePanel(int16_t TextColour);

// The texts as the panels show them: 07/04/1990 and 01:05:09 (12-hour, no AM/PM).
std::string DateText(int year, int month, int day);
std::string TimeText(int hour, int minute, int second);

void ResetPanels();
