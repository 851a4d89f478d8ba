#pragma once
// The PCX reader: checks that a file is a ZSoft PCX picture, hands back its 16-entry colour
// map as EGA codes and decodes its image into page 0. Files of four colour planes are stored
// straight into the display planes, eight pixels of one plane per store; every other file is
// drawn one byte per pixel.
#include <cstdint>
#include <string>

#include "platform/dos_files.h"

inline const std::string PcxStatusNone = "None";
inline const std::string PcxStatusNotFound = "File not found.";
inline const std::string PcxStatusNotPcx = "Not a PCX file.";

// The header fields of the last file read; the 16-bit ones are signed, high byte x 256 + low.
struct PcxHeaderFields {
  uint8_t Manufacturer = 0;
  uint8_t Version = 0;
  uint8_t Encoding = 0;
  uint8_t BitsPerPixel = 0;
  uint8_t NPlanes = 0;
  int16_t Xmin = 0;
  int16_t Ymin = 0;
  int16_t Xmax = 0;
  int16_t Ymax = 0;
  int16_t HDpi = 0;
  int16_t VDpi = 0;
  int16_t BytesPerLine = 0;
  int16_t PaletteInfo = 0;
};

// The reader's own state, kept until the next call: the open file, the header and the
// colour map converted to 16 EGA codes (one character each).
extern TextFile PcxFile;
extern PcxHeaderFields PcxHeader;
extern std::string PcxPalette;

// Draws the named picture with its top-left corner at the origin, within the limits, and
// hands back the status ("None" or the message for the player) and the converted colour map.
// Whatever the header's Xmin and Ymin say, nothing lands outside the window the limits give
// from the origin, and no more rows are read than that window can show.
// The palette is set once the header is read, also for a file that is then refused, and left
// alone when the file cannot be opened. Nothing the picture does not cover is cleared.
// The caller hides the mouse cursor around the call.
void LoadPcx(int16_t originX, int16_t originY, int16_t limitW, int16_t limitH, const std::string& name,
             std::string& status, std::string& palette);

// A colour-map entry as an EGA code: each channel's level v div 85 puts its bit 1 into the
// channel's two-thirds bit and its bit 0 into the one-third bit.
uint8_t RgbToEgaCode(uint8_t red, uint8_t green, uint8_t blue);

// The steps of LoadPcx.
void OpenPcx(const std::string& name, std::string& status);
void ReadPcxHeader(std::string& status);
// 4-plane decoding through the map mask and bit mask: the n-th byte of a plane is stored
// while 8 x n <= limitW, n is within the picture's width, the scan line is one of the
// first limitH and the byte lands in the window (limitW div 8 display bytes from originX div 8,
// limitH rows from originY); the decoding stops after the last scan line that can be shown.
void DecodePcxPlanes(int16_t originX, int16_t originY, int16_t limitW, int16_t limitH);
// Byte-per-pixel decoding: limitW and limitH are the last image column and row drawn, and
// nothing is drawn left of or above the origin; at most limitH + 1 rows are read, none after
// the last that can be drawn.
void DecodePcxBytes(int16_t originX, int16_t originY, int16_t limitW, int16_t limitH);

void ResetPcxReader();
