#pragma once
// The graphics device: an EGA in its 640 x 350, 16-colour mode with two display pages,
// driven through the operations of the graphics library the game was written against.
//
// Display contract: each page holds one colour number (0-15) per pixel. Drawing goes to the
// active page; the visual page is what the player sees, through the 16-entry palette of
// 6-bit EGA codes. A change to the visual page or the palette reaches the real screen at
// the host's next present, which happens on the next mouse or keyboard query or delay.
// The mouse cursor is never in the pages: the host lays it over the visual page when it
// presents, so GetPixel and GetImage never see it.
#include <array>
#include <cstdint>
#include <string>

#include "platform/dos.h"

inline constexpr int ScreenWidth = 640;
inline constexpr int ScreenHeight = 350;
inline constexpr int MaxX = ScreenWidth - 1;
inline constexpr int MaxY = ScreenHeight - 1;

inline constexpr int EgaDriver = 3;
inline constexpr int EgaHighMode = 1;  // 640 x 350, 16 colours, two pages

enum LineStyles { SolidLn = 0 };
enum LineWidths { NormWidth = 1, ThickWidth = 3 };
enum FillPatterns { EmptyFill = 0, SolidFill = 1 };
enum Fonts { DefaultFont = 0 };
enum Directions { HorizDir = 0 };
enum PutModes { CopyPut = 0, XorPut = 1, OrPut = 2, AndPut = 3, NotPut = 4 };

// Palette record: a size byte and 16 EGA codes, entry 0 first.
struct PaletteType {
  uint8_t size = 16;
  std::array<uint8_t, 16> colors{};
};

// The linked EGA/VGA driver image: registered once before InitGraph.
extern const uint8_t EgaVgaDriverImage[];
// Registers the driver image; negative when no display can be brought up.
int RegisterBGIdriver(const void* driverImage);
void InitGraph(int& driver, int& mode, const std::string& path);
// Leaves graphics for the text mode in force before them.
void CloseGraph();
bool GraphicsOpen();
void ClearDevice();

void SetVisualPage(int page);
void SetActivePage(int page);

void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
void ClearViewPort();

void SetColor(int color);
int GetColor();
void SetLineStyle(int style, unsigned pattern, int thickness);
void Line(int x1, int y1, int x2, int y2);
void Rectangle(int x1, int y1, int x2, int y2);
void SetFillStyle(int pattern, int color);
void FloodFill(int x, int y, int border);

void SetTextStyle(int font, int direction, int size);
void OutTextXY(int x, int y, const std::string& text);

// Image buffers: a heap block sized by ImageSize for a rectangle.
uint32_t ImageSize(int x1, int y1, int x2, int y2);
void GetImage(int x1, int y1, int x2, int y2, HeapBlock& buffer);
void PutImage(int x, int y, const HeapBlock& buffer, int mode);

uint8_t GetPixel(int x, int y);
void PutPixel(int x, int y, int color);

void SetAllPalette(const PaletteType& palette);

// EGA ports and display memory, as the 4-plane picture decoder writes them: the sequencer's
// map mask (index 2 at 3C4h/3C5h) picks the planes a store reaches, the graphics
// controller's bit mask (index 8 at 3CEh/3CFh) the bits of each byte it replaces.
void PortOut(uint16_t port, uint8_t value);
// A processor store to segment A000h: page 0 covers offsets 0-27999; other offsets are dropped.
void StoreDisplayByte(uint32_t offset, uint8_t value);

// The host's side of the device (pages, palette, version) is platform/hosting/display.h.
