#pragma once
// The text console: 80 x 25 cells of 8 x 14 pixels. In text mode (before graphics are opened
// and after they are closed) it is the user's terminal: written lines go to standard output
// and clearing the screen leaves the terminal alone. Once output goes through the video
// BIOS, every character in graphics mode is drawn into its cell on the active page: the
// glyph's pixels in the text colour, the rest of the cell in colour 0.
#include <cstdint>
#include <string>

inline constexpr int ConsoleColumns = 80;
inline constexpr int ConsoleRows = 25;
inline constexpr int CellWidth = 8;
inline constexpr int CellHeight = 14;

void ClrScr();
void TextColor(int color);
void GotoXY(int column, int row);
int WhereX();
int WhereY();
void Write(const std::string& text);
void WriteLn(const std::string& text = "");
void WriteCharacter(uint8_t c);
// Console output through the video BIOS instead of direct video-memory writes.
void UseBiosOutput();
