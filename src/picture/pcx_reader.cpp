#include "picture/pcx_reader.h"

#include <algorithm>
#include <climits>

#include "platform/graph.h"

TextFile PcxFile;
PcxHeaderFields PcxHeader;
std::string PcxPalette;

namespace {

constexpr int HeaderBytes = 128;
constexpr uint8_t CountFlags = 0xC0;
constexpr uint8_t CountBits = 0x3F;
constexpr uint8_t PastEndByte = 26;
constexpr int DisplayRowBytes = ScreenWidth / 8;
constexpr uint16_t SequencerIndex = 0x3C4, SequencerData = 0x3C5;
constexpr uint16_t GraphicsIndex = 0x3CE, GraphicsData = 0x3CF;
constexpr uint8_t MapMaskRegister = 2, BitMaskRegister = 8;
// Stands for "the rest of the file": once the file has ended it reads as 26 for ever.
constexpr int EndlessRun = INT_MAX;

// Set when a read of the picture file failed (not its end): the load then reports the file
// as not found instead of stopping the program.
bool ReadFailed = false;

uint8_t ReadPcxByte() {
  const uint8_t b = ReadChar(PcxFile);
  if (IOResult() != 0) ReadFailed = true;
  return b;
}

// A little-endian 16-bit field, taken as a signed value.
int16_t ReadPcxWord() {
  const uint8_t low = ReadPcxByte();
  const uint8_t high = ReadPcxByte();
  return static_cast<int16_t>(static_cast<uint16_t>(high << 8 | low));
}

// Opens the file again from its start and skips the header.
bool ReopenPastHeader() {
  Reset(PcxFile);
  if (IOResult() != 0) {
    ReadFailed = true;
    return false;
  }
  for (int i = 0; i < HeaderBytes; ++i) ReadPcxByte();
  return !ReadFailed;
}

// A literal 26 read at the physical end: every later byte is a literal 26 as well, so the
// decoders go on with an endless run instead of reading byte by byte.
bool EndReached(uint8_t literal) { return literal == PastEndByte && AtPhysicalEnd(PcxFile); }

void SetMapMask(uint8_t planes) {
  PortOut(SequencerIndex, MapMaskRegister);
  PortOut(SequencerData, planes);
}

void SetBitMask(uint8_t bits) {
  PortOut(GraphicsIndex, BitMaskRegister);
  PortOut(GraphicsData, bits);
}

// One scan line of the 4-plane decoder in progress.
struct PlaneLine {
  int lineStart = 0;   // display offset of the picture's first byte in this scan line
  int imageBytes = 0;  // bytes of a plane that lie inside the picture
  int storeBytes = 0;  // bytes of a plane that the width limit lets through
  // The bytes of a plane, from 0, that land in the columns the limits give from the origin.
  int firstShownByte = 0, endShownByte = 0;
  bool shown = false;  // the scan line lands in the rows the limits give from the origin
  int plane = 0;
  int n = 0;  // bytes emitted so far in the current plane
};

// Emits count copies of b into the scan line; a run passing the end of a plane goes on in
// the next one, and what passes the end of plane 3 is dropped.
void EmitPlaneRun(PlaneLine& line, uint8_t b, int count) {
  const int bytesPerLine = PcxHeader.BytesPerLine;
  while (count > 0 && line.plane < 4) {
    const int room = bytesPerLine - line.n;
    const int take = room > 0 ? std::min(count, room) : 1;
    // Bytes n+1 .. n+take; only those inside the picture, the width limit and the window land.
    const int first = std::max(line.n, line.firstShownByte);
    const int last = std::min({line.n + take, line.imageBytes, line.storeBytes, line.endShownByte});
    if (line.shown && first < last) {
      SetMapMask(static_cast<uint8_t>(1 << line.plane));
      for (int k = first; k < last; ++k) StoreDisplayByte(static_cast<uint32_t>(line.lineStart + k), b);
    }
    line.n += take;
    count -= take;
    if (line.n >= bytesPerLine) {
      ++line.plane;
      line.n = 0;
    }
  }
}

// The byte decoder's position in the image.
struct BytePosition {
  int x = 0;
  int y = 0;
};

struct ByteLimits {
  int originX = 0, originY = 0;
  int firstColumn = 0;   // the first image column on the screen right of the origin
  int lastColumn = 0;    // the smallest of limitW, Xmax and the screen's last column
  int firstRow = 0;      // the first image row on the screen below the origin
  int lastDrawnRow = 0;  // the smaller of limitH and the screen's last row
  int lastRow = 0;       // the last row read: within Ymax, the drawn rows and limitH + 1 rows of the file
};

// Emits count pixels of colour c; a run passing the end of a row goes on in the next row.
// The endless run of the file's end stops where the next byte would no longer be read.
void EmitByteRun(BytePosition& at, const ByteLimits& limits, uint8_t c, int count, bool endless = false) {
  const int rowEnd = PcxHeader.Xmin + PcxHeader.BytesPerLine;
  while (count > 0) {
    const int take = at.x < rowEnd ? std::min(count, rowEnd - at.x) : 1;
    // Rows past limitH are not drawn, so a run overrunning the last row stays inside the limits.
    if (at.y >= limits.firstRow && at.y <= limits.lastDrawnRow) {
      const int first = std::max(at.x, limits.firstColumn);
      const int last = std::min(at.x + take - 1, limits.lastColumn);
      for (int x = first; x <= last; ++x) PutPixel(limits.originX + x, limits.originY + at.y, c);
    }
    at.x += take;
    if (!endless) count -= take;
    if (at.x >= rowEnd) {
      ++at.y;
      at.x = PcxHeader.Xmin;
    }
    if (endless && at.y > limits.lastRow) break;
  }
}

}  // namespace

uint8_t RgbToEgaCode(uint8_t red, uint8_t green, uint8_t blue) {
  const auto contribution = [](uint8_t value, int primaryBit, int secondaryBit) {
    const int level = value / 85;
    return ((level >> 1) & 1) << primaryBit | (level & 1) << secondaryBit;
  };
  return static_cast<uint8_t>(contribution(red, 2, 5) | contribution(green, 1, 4) | contribution(blue, 0, 3));
}

void OpenPcx(const std::string& name, std::string& status) {
  status = PcxStatusNone;
  ReadFailed = false;
  IoCheckingOff unchecked;
  Assign(PcxFile, name);
  Reset(PcxFile);
  if (IOResult() != 0) status = PcxStatusNotFound;
}

void ReadPcxHeader(std::string& status) {
  IoCheckingOff unchecked;
  status = PcxStatusNone;
  PcxPalette.clear();
  PcxHeaderFields h;
  h.Manufacturer = ReadPcxByte();
  h.Version = ReadPcxByte();
  h.Encoding = ReadPcxByte();
  h.BitsPerPixel = ReadPcxByte();
  h.Xmin = ReadPcxWord();
  h.Ymin = ReadPcxWord();
  h.Xmax = ReadPcxWord();
  h.Ymax = ReadPcxWord();
  h.HDpi = ReadPcxWord();
  h.VDpi = ReadPcxWord();
  for (int k = 0; k < 16; ++k) {
    const uint8_t red = ReadPcxByte();
    const uint8_t green = ReadPcxByte();
    const uint8_t blue = ReadPcxByte();
    PcxPalette += static_cast<char>(RgbToEgaCode(red, green, blue));
  }
  ReadPcxByte();  // reserved
  h.NPlanes = ReadPcxByte();
  h.BytesPerLine = ReadPcxWord();
  h.PaletteInfo = ReadPcxWord();
  PcxHeader = h;
  if (ReadFailed)
    status = PcxStatusNotFound;
  else if (PcxHeader.Manufacturer != 10)
    status = PcxStatusNotPcx;
}

void DecodePcxPlanes(int16_t originX, int16_t originY, int16_t limitW, int16_t limitH) {
  IoCheckingOff unchecked;
  if (!ReopenPastHeader()) return;
  SetMapMask(0x0F);
  SetBitMask(0xFF);
  const PcxHeaderFields& h = PcxHeader;
  // Every store lands in the window the limits give from the origin, whatever Xmin and Ymin say:
  // display bytes from originX div 8 and rows from originY, within page 0.
  const int windowLeft = std::max(originX / 8, 0);
  const int windowEnd = std::min(originX / 8 + limitW / 8, DisplayRowBytes);
  const int windowTop = std::max<int>(originY, 0);
  const int windowBottom = std::min(originY + limitH, ScreenHeight);
  const int startByte = originX / 8 + h.Xmin / 8;
  PlaneLine line;
  line.imageBytes = h.Xmax / 8 - h.Xmin / 8 + 1;
  line.storeBytes = limitW / 8;
  line.firstShownByte = windowLeft - startByte;
  line.endShownByte = windowEnd - startByte;
  // Of the first limitH scan lines, those that land in the window are shown; the reading ends
  // with the last of them, and nothing is read when none is.
  const int firstShown = std::max<int>(h.Ymin, windowTop - originY);
  const int lastShown = std::min({int{h.Ymax}, h.Ymin + limitH - 1, windowBottom - 1 - originY});
  bool atEnd = false;
  for (int row = h.Ymin; firstShown <= lastShown && row <= lastShown && !ReadFailed; ++row) {
    line.shown = row >= firstShown;
    line.lineStart = (originY + row) * DisplayRowBytes + startByte;
    line.plane = 0;
    line.n = 0;
    while (line.plane < 4 && !ReadFailed) {
      if (atEnd) {
        EmitPlaneRun(line, PastEndByte, EndlessRun);
        break;
      }
      const uint8_t b = ReadPcxByte();
      if ((b & CountFlags) == CountFlags) {
        const uint8_t value = ReadPcxByte();
        EmitPlaneRun(line, value, b & CountBits);
      } else if (EndReached(b)) {
        atEnd = true;
      } else {
        EmitPlaneRun(line, b, 1);
      }
    }
  }
  SetBitMask(0xFF);
}

void DecodePcxBytes(int16_t originX, int16_t originY, int16_t limitW, int16_t limitH) {
  IoCheckingOff unchecked;
  if (!ReopenPastHeader()) return;
  const PcxHeaderFields& h = PcxHeader;
  ByteLimits limits;
  limits.originX = originX;
  limits.originY = originY;
  // Every pixel lands right of and below the origin, within the limits and the screen, whatever
  // Xmin and Ymin say.
  limits.firstColumn = std::max(0, -originX);
  limits.lastColumn = std::min({int{limitW}, int{h.Xmax}, MaxX - originX});
  limits.firstRow = std::max(0, -originY);
  limits.lastDrawnRow = std::min<int>(limitH, MaxY - originY);
  // No more rows are read than the limits can show, and none after the last drawn.
  limits.lastRow = std::min({int{limitH}, int{h.Ymax}, h.Ymin + limitH, limits.lastDrawnRow});
  BytePosition at{h.Xmin, h.Ymin};
  bool atEnd = false;
  // A picture none of whose rows read can be drawn is not read at all.
  const bool anyShown = std::max<int>(h.Ymin, limits.firstRow) <= limits.lastRow;
  while (anyShown && at.y <= limits.lastRow && !ReadFailed) {
    if (atEnd) {
      EmitByteRun(at, limits, PastEndByte, EndlessRun, true);
      break;
    }
    const uint8_t b = ReadPcxByte();
    if ((b & CountFlags) == CountFlags) {
      const uint8_t value = ReadPcxByte();
      EmitByteRun(at, limits, value, b & CountBits);
    } else if (EndReached(b)) {
      atEnd = true;
    } else {
      EmitByteRun(at, limits, b, 1);
    }
  }
}

void LoadPcx(int16_t originX, int16_t originY, int16_t limitW, int16_t limitH, const std::string& name,
             std::string& status, std::string& palette) {
  OpenPcx(name, status);
  if (status != PcxStatusNone) return;
  ReadPcxHeader(status);
  palette = PcxPalette;
  if (status == PcxStatusNone) {
    if (PcxHeader.NPlanes == 4)
      DecodePcxPlanes(originX, originY, limitW, limitH);
    else
      DecodePcxBytes(originX, originY, limitW, limitH);
    if (ReadFailed) status = PcxStatusNotFound;
  }
  IoCheckingOff unchecked;
  Close(PcxFile);
  IOResult();
}

void ResetPcxReader() {
  Assign(PcxFile, "");
  PcxHeader = PcxHeaderFields{};
  PcxPalette.clear();
  ReadFailed = false;
}
