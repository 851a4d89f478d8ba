#pragma once
// The keyboard as the BIOS delivers it: character codes, and for a key without a character
// a 0 followed by its scan code.
#include <cstdint>

// KeyPressed: whether a code is waiting; does not block.
bool KeyPressed();
// ReadKey: the next code, waiting for one if none is there.
uint8_t ReadKey();

inline constexpr uint8_t ScanLeft = 75, ScanRight = 77, ScanUp = 72, ScanDown = 80;
inline constexpr uint8_t ScanHome = 71, ScanEnd = 79, ScanPageUp = 73, ScanPageDown = 81;
inline constexpr uint8_t ScanInsert = 82, ScanDelete = 83, ScanF1 = 59;
