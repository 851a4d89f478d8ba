#pragma once
// The file selector: a modal dialog over the screen with the sorted directory list, UP and
// DOWN to scroll it, a name box to type into, ENTER and CANCEL.
#include <cstdint>
#include <string>

// The FileList index shown in the first list row.
extern int16_t TopIndex;
// -1, or the FileList index of the row the click being handled hit.
extern int16_t SelectedIndex;

// Opens the dialog with its origin at text cell (col, row), lists the names matching the mask
// and writes into result the chosen name (no extension), the typed text, or "CANCEL". It
// returns with the screen under it restored and the pointer hidden.
void SelectFile(int16_t col, int16_t row, const std::string& mask, std::string& result);

void DrawSelectorFrame(int16_t x, int16_t y);
void DrawFileList(int16_t col, int16_t row, int16_t first);
void DrawNameBox(int16_t col, int16_t row, int16_t index);
// Fill 15 is a button's normal look, fill 0 its pressed look.
void DrawEnterButton(int16_t x, int16_t y, int16_t fill);
void DrawUpButton(int16_t x, int16_t y, int16_t fill);
void DrawDownButton(int16_t x, int16_t y, int16_t fill);
void DrawCancelButton(int16_t x, int16_t y, int16_t fill);

void ResetSelector();
