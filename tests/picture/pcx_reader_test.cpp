#include "picture/pcx_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hosting/display.h"
#include "platform/testing/file_faults.h"
#include "support/host_files.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;

const fs::path PcxData = fs::path(TESSELIMBRA_SOURCE_DIR) / "tests/data/pcx";

// ---- Files made in the test ------------------------------------------------------------

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

struct Header {
  uint8_t manufacturer = 10;
  uint8_t planes = 4;
  int16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  int16_t bytesPerLine = 0;
  std::vector<Rgb> colormap;  // up to 16 entries, the rest black
};

void PutWord(std::string& s, size_t at, int16_t value) {
  s[at] = static_cast<char>(static_cast<uint16_t>(value) & 0xFF);
  s[at + 1] = static_cast<char>(static_cast<uint16_t>(value) >> 8);
}

std::string HeaderBytes(const Header& h) {
  std::string s(128, '\0');
  s[0] = static_cast<char>(h.manufacturer);
  s[1] = 5;
  s[2] = 1;
  s[3] = h.planes == 4 ? 1 : 8;
  PutWord(s, 4, h.xmin);
  PutWord(s, 6, h.ymin);
  PutWord(s, 8, h.xmax);
  PutWord(s, 10, h.ymax);
  for (size_t k = 0; k < h.colormap.size(); ++k) {
    s[16 + 3 * k] = static_cast<char>(h.colormap[k].r);
    s[17 + 3 * k] = static_cast<char>(h.colormap[k].g);
    s[18 + 3 * k] = static_cast<char>(h.colormap[k].b);
  }
  s[65] = static_cast<char>(h.planes);
  PutWord(s, 66, h.bytesPerLine);
  PutWord(s, 68, 1);
  return s;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// Each value once, as the run-length code writes it: values of 192 and more as a run of one.
std::string Literals(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += v >= 192 ? Bytes({0xC1, v}) : Bytes({v});
  return s;
}

// ---- What the rules give, worked out independently of the reader -----------------------

// The stream of the image data: bytes past the end of the file read as 26.
struct Stream {
  const std::string& file;
  size_t pos = 128;
  uint8_t Next() { return pos < file.size() ? static_cast<uint8_t>(file[pos++]) : 26; }
};

int16_t Word(const std::string& file, size_t at) {
  const auto byte = [&](size_t i) { return i < file.size() ? static_cast<uint8_t>(file[i]) : uint8_t{26}; };
  return static_cast<int16_t>(byte(at) | byte(at + 1) << 8);
}

struct Fields {
  int xmin, ymin, xmax, ymax, planes, bytesPerLine;
};

Fields FieldsOf(const std::string& file) {
  const int planes = file.size() > 65 ? static_cast<uint8_t>(file[65]) : 26;
  return {Word(file, 4), Word(file, 6), Word(file, 8), Word(file, 10), planes, Word(file, 66)};
}

// The 4-plane decoder's result: each scan line decoded whole into a buffer of four planes
// (what overflows it is dropped), then its bytes laid into page 0 through the limits, only
// into the window they give from the origin: display bytes from originX div 8 on, limitW div 8
// of them, and limitH rows from originY on.
Page ExpectedPlanar(const std::string& file, const Page& before, int originX, int originY, int limitW,
                    int limitH) {
  const Fields f = FieldsOf(file);
  EXPECT_GT(f.bytesPerLine, 0) << "the model needs whole scan lines";
  Page page = before;
  Stream in{file};
  const int imageBytes = f.xmax / 8 - f.xmin / 8 + 1;
  const size_t lineBytes = 4 * static_cast<size_t>(f.bytesPerLine);
  int rowCount = 0;
  for (int row = f.ymin; row <= f.ymax && rowCount < limitH; ++row) {
    ++rowCount;
    std::vector<uint8_t> line;
    while (line.size() < lineBytes) {
      const uint8_t b = in.Next();
      const bool run = b >= 192;
      const uint8_t value = run ? in.Next() : b;
      for (int i = 0; i < (run ? b - 192 : 1) && line.size() < lineBytes; ++i) line.push_back(value);
    }
    for (int plane = 0; plane < 4; ++plane)
      for (int n = 1; n <= f.bytesPerLine; ++n) {
        if (n > imageBytes || 8 * n > limitW) continue;
        const long column = originX / 8 + f.xmin / 8 + (n - 1), screenRow = originY + row;
        if (column < originX / 8 || column >= originX / 8 + limitW / 8 || column < 0 || column >= 80)
          continue;
        if (screenRow < originY || screenRow >= originY + limitH || screenRow < 0 || screenRow >= 350)
          continue;
        const long offset = screenRow * 80L + column;
        const uint8_t byte = line[plane * f.bytesPerLine + (n - 1)];
        for (int i = 0; i < 8; ++i) {
          uint8_t& pixel = page[offset * 8 + i];
          pixel = static_cast<uint8_t>((pixel & ~(1 << plane)) | ((byte >> (7 - i)) & 1) << plane);
        }
      }
  }
  return page;
}

// The byte decoder's result: the k-th colour emitted lands at column Xmin + k mod BytesPerLine
// of row Ymin + k div BytesPerLine, drawn only right of and below the origin; a byte is read
// only while its row is within the limits, the screen and the first limitH + 1 rows, and
// nothing is read when none of those rows can be drawn.
Page ExpectedBytes(const std::string& file, const Page& before, int originX, int originY, int limitW,
                   int limitH) {
  const Fields f = FieldsOf(file);
  Page page = before;
  Stream in{file};
  const long perRow = f.bytesPerLine > 0 ? f.bytesPerLine : 1;
  long k = 0;
  const auto rowOf = [&](long index) { return f.ymin + index / perRow; };
  const long lastRead = std::min<long>({f.ymax, limitH, f.ymin + limitH, 349 - originY});
  if (std::max<long>({f.ymin, 0, -originY}) > lastRead) return page;
  while (rowOf(k) <= lastRead) {
    const uint8_t b = in.Next();
    const bool run = b >= 192;
    const uint8_t value = run ? in.Next() : b;
    for (int i = 0; i < (run ? b - 192 : 1); ++i, ++k) {
      const long x = f.xmin + k % perRow, y = rowOf(k);
      const long sx = originX + x, sy = originY + y;
      if (x >= 0 && y >= 0 && x <= limitW && x <= f.xmax && y <= limitH && sx >= 0 && sx < 640 && sy >= 0 &&
          sy < 350)
        page[sy * 640 + sx] = value & 0x0F;
    }
  }
  return page;
}

// The colour map as EGA codes, by the channel contributions for levels 0-3.
std::string ExpectedPalette(const std::string& file) {
  static const int Red[] = {0, 32, 4, 36}, Green[] = {0, 16, 2, 18}, Blue[] = {0, 8, 1, 9};
  const auto level = [&](size_t i) {
    const int v = i < file.size() ? static_cast<uint8_t>(file[i]) : 26;
    return v == 255 ? 3 : v >= 170 ? 2 : v >= 85 ? 1 : 0;
  };
  std::string codes;
  for (int k = 0; k < 16; ++k)
    codes += static_cast<char>(Red[level(16 + 3 * k)] + Green[level(17 + 3 * k)] + Blue[level(18 + 3 * k)]);
  return codes;
}

// Where two pages differ first, for a readable failure.
std::string FirstDifference(const Page& actual, const Page& expected) {
  for (size_t i = 0; i < actual.size(); ++i)
    if (actual[i] != expected[i]) {
      std::ostringstream out;
      out << "pixel (" << i % 640 << "," << i / 640 << ") is " << int(actual[i]) << ", expected "
          << int(expected[i]);
      return out.str();
    }
  return "";
}

// ---- Fixture ---------------------------------------------------------------------------

// Graphics open on page 0 filled with a pattern, in a fresh current directory.
class PcxReaderTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    OpenGraphicsDevice();
    ResetPcxReader();
    Page& page = ActivePageForWriting();
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>((i % 640 * 7 + i / 640 * 3) % 16);
  }
  void TearDown() override {
    ResetPcxReader();
    PlatformTest::TearDown();
  }
  // LoadPcx as PATTERNS calls it, on a file given by its bytes.
  void Load(const std::string& bytes, int16_t ox = 130, int16_t oy = 40, int16_t lw = 490, int16_t lh = 290) {
    WriteHostFile("PICTURE.PCX", bytes);
    LoadPcx(ox, oy, lw, lh, "picture.pcx", status, palette);
  }
  static Page Screen() { return ActivePageData(); }

  std::string status = "unset";
  std::string palette = "unchanged";

 private:
  ScratchDirectory scratch_;
};

// ---- Colour map ------------------------------------------------------------------------

TEST(RgbToEgaCode, LevelsAndChannelBits) {
  struct Case {
    uint8_t r, g, b, code;
  } cases[] = {
      {255, 255, 255, 63}, {170, 170, 170, 7}, {85, 85, 85, 56}, {0, 170, 0, 2}, {170, 85, 0, 20},
      {84, 0, 0, 0},       {85, 0, 0, 32},     {169, 0, 0, 32},  {170, 0, 0, 4}, {254, 0, 0, 4},
      {255, 0, 0, 36},     {0, 84, 0, 0},      {0, 85, 0, 16},   {0, 254, 0, 2}, {0, 255, 0, 18},
      {0, 0, 169, 8},      {0, 0, 170, 1},     {0, 0, 255, 9},   {0, 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RgbToEgaCode(c.r, c.g, c.b), c.code) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

// ---- Header and refusals ---------------------------------------------------------------

TEST_F(PcxReaderTest, HeaderFieldsAreSignedWordsAndThePaletteComesBackConverted) {
  Header h;
  h.planes = 1;
  h.xmin = -32768;
  h.ymin = 300;  // below limitH: nothing is drawn
  h.xmax = -1;
  h.ymax = 301;
  h.bytesPerLine = 0x1234;
  h.colormap = {{0, 0, 0}, {255, 0, 0}, {0, 170, 85}, {85, 85, 85}};
  const Page before = Screen();
  Load(HeaderBytes(h));
  EXPECT_EQ(status, "None");
  EXPECT_EQ(PcxHeader.Manufacturer, 10);
  EXPECT_EQ(PcxHeader.Version, 5);
  EXPECT_EQ(PcxHeader.NPlanes, 1);
  EXPECT_EQ(PcxHeader.Xmin, -32768);
  EXPECT_EQ(PcxHeader.Ymin, 300);
  EXPECT_EQ(PcxHeader.Xmax, -1);
  EXPECT_EQ(PcxHeader.Ymax, 301);
  EXPECT_EQ(PcxHeader.BytesPerLine, 0x1234);
  EXPECT_EQ(PcxHeader.PaletteInfo, 1);
  ASSERT_EQ(palette.size(), 16u);
  EXPECT_EQ(palette.substr(0, 4), Bytes({0, 36, 2 + 8, 56}));
  EXPECT_EQ(palette, PcxPalette);
  EXPECT_EQ(Screen(), before);
  EXPECT_FALSE(TextFileOpen(PcxFile)) << "closed";
}

TEST_F(PcxReaderTest, RefusedFilesDrawNothing) {
  Header other;
  other.manufacturer = 11;
  other.colormap = {{255, 255, 255}, {170, 0, 0}};
  struct Case {
    const char* name;
    std::string bytes;
    std::string palette;
  } cases[] = {
      {"first byte 11", HeaderBytes(other) + std::string(1000, '\x55'),
       Bytes({63, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      // Every missing header byte reads as 26, which is no PCX mark and level 0 in each channel.
      {"empty file", "", std::string(16, '\0')},
  };
  for (const Case& c : cases) {
    const Page before = Screen();
    palette = "unchanged";
    Load(c.bytes);
    EXPECT_EQ(status, "Not a PCX file.") << c.name;
    EXPECT_EQ(palette, c.palette) << c.name;
    EXPECT_FALSE(TextFileOpen(PcxFile)) << c.name;
    EXPECT_EQ(Screen(), before) << c.name;
  }
}

TEST_F(PcxReaderTest, FilesThatCannotBeOpenedOrReadAreNotFoundAndKeepThePalette) {
  fs::create_directory("FOLDER.PCX");
  LoadPcx(130, 40, 490, 290, "missing.pcx", status, palette);
  EXPECT_EQ(status, "File not found.");
  EXPECT_EQ(palette, "unchanged");
  const Page before = Screen();
  LoadPcx(130, 40, 490, 290, "folder.pcx", status, palette);
  EXPECT_EQ(status, "File not found.") << "a directory";
  EXPECT_EQ(palette, "unchanged");
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(IOResult(), 0) << "no error left pending";
  // A file that opens but fails every read: a read error, not its end.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc here";
  LoadPcx(130, 40, 490, 290, "/proc/self/mem", status, palette);
  EXPECT_EQ(status, "File not found.");
  EXPECT_EQ(Screen(), before);
  EXPECT_FALSE(TextFileOpen(PcxFile));
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(PcxReaderTest, NamesOpenWhateverTheLetterCaseOnDisk) {
  Header h;
  h.xmax = 7;
  h.bytesPerLine = 1;
  const std::string file = HeaderBytes(h) + Literals({0xFF, 0xFF, 0xFF, 0xFF});
  for (const char* hostName : {"lower.pcx", "UPPER.PCX", "Mixed.Pcx"}) {
    WriteHostFile(hostName, file);
    std::string dosName = hostName;
    for (char& ch : dosName) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    dosName = dosName.substr(0, dosName.size() - 4) + ".pcx";
    LoadPcx(130, 40, 490, 290, dosName, status, palette);
    EXPECT_EQ(status, "None") << hostName;
  }
}

// ---- The 4-plane decoder ---------------------------------------------------------------

TEST_F(PcxReaderTest, FullScreenPictureLandsInColumns128To615AndRows40To329) {
  const std::string file = ReadHostFile(PcxData / "gen_ppmtopcx_640x350_4plane.pcx");
  ASSERT_EQ(FieldsOf(file).bytesPerLine, 80);
  // The picture decoded whole, the plain way: every scan line is 4 x 80 bytes of the stream.
  std::vector<uint8_t> image(640 * 350);
  Stream in{file};
  for (int y = 0; y < 350; ++y) {
    std::vector<uint8_t> line;
    while (line.size() < 320) {
      const uint8_t b = in.Next();
      if (b >= 192) {
        const uint8_t v = in.Next();
        line.insert(line.end(), b - 192, v);
      } else {
        line.push_back(b);
      }
    }
    for (int x = 0; x < 640; ++x)
      for (int plane = 0; plane < 4; ++plane)
        image[y * 640 + x] |= ((line[plane * 80 + x / 8] >> (7 - x % 8)) & 1) << plane;
  }
  const Page before = Screen();
  Load(file);
  EXPECT_EQ(status, "None");
  const Page after = Screen();
  int mismatches = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 128 && x <= 615 && y >= 40 && y <= 329;
      const uint8_t expected = inside ? image[(y - 40) * 640 + (x - 128)] : before[y * 640 + x];
      if (after[y * 640 + x] != expected && ++mismatches < 5)
        ADD_FAILURE() << "pixel (" << x << "," << y << ")";
    }
  EXPECT_EQ(mismatches, 0);
}

// Plane bytes for a synthetic picture: distinct in every row, plane and byte.
uint8_t PlaneByte(int row, int plane, int n) {
  return static_cast<uint8_t>((row * 37 + plane * 11 + n * 5) % 190);
}

TEST_F(PcxReaderTest, FillerBytesOfAPlaneAreConsumedAndNotStored) {
  Header h;
  h.xmax = 99;  // 13 bytes of picture in each plane
  h.ymax = 2;
  h.bytesPerLine = 14;
  std::string file = HeaderBytes(h);
  for (int row = 0; row < 3; ++row)
    for (int plane = 0; plane < 4; ++plane) {
      for (int n = 1; n <= 13; ++n) file += static_cast<char>(PlaneByte(row, plane, n));
      file += '\xBE';  // the filler: its bits would show if it were stored
    }
  const Page before = Screen();
  Load(file);
  EXPECT_EQ(status, "None");
  Page expected = before;
  for (int row = 0; row < 3; ++row)
    for (int x = 0; x < 104; ++x) {
      int colour = 0;
      for (int plane = 0; plane < 4; ++plane)
        colour |= ((PlaneByte(row, plane, x / 8 + 1) >> (7 - x % 8)) & 1) << plane;
      expected[(40 + row) * 640 + 128 + x] = static_cast<uint8_t>(colour);
    }
  EXPECT_EQ(FirstDifference(Screen(), expected), "");
}

TEST_F(PcxReaderTest, RunsGoOnInTheNextPlaneAndAreCutAtTheEndOfPlane3) {
  Header h;
  h.xmax = 23;  // three bytes a plane
  h.ymax = 1;
  h.bytesPerLine = 3;
  const std::string data = Bytes({
      0x01, 0x02, 0x03,              // plane 0
      0x04, 0xC4, 0x05,              // plane 1: 04 05 05, the run goes on in plane 2: 05 05
      0xC0, 0x7F,                    // count 0: consumed, nothing emitted
      0x06,                          // plane 2 ends with 06
      0x07, 0xC5, 0x08,              // plane 3: 07 08 08, three more 08 dropped
      0x10, 0x11, 0x12, 0x13, 0x14,  // row 1 starts with the next byte
      0x15, 0x16, 0x17, 0x18, 0x19,  //
      0x1B, 0x1C,                    //
  });
  const uint8_t planes[2][4][3] = {
      {{0x01, 0x02, 0x03}, {0x04, 0x05, 0x05}, {0x05, 0x05, 0x06}, {0x07, 0x08, 0x08}},
      {{0x10, 0x11, 0x12}, {0x13, 0x14, 0x15}, {0x16, 0x17, 0x18}, {0x19, 0x1B, 0x1C}},
  };
  const Page before = Screen();
  Load(HeaderBytes(h) + data);
  EXPECT_EQ(status, "None");
  Page expected = before;
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 24; ++x) {
      int colour = 0;
      for (int plane = 0; plane < 4; ++plane)
        colour |= ((planes[row][plane][x / 8] >> (7 - x % 8)) & 1) << plane;
      expected[(40 + row) * 640 + 128 + x] = static_cast<uint8_t>(colour);
    }
  EXPECT_EQ(FirstDifference(Screen(), expected), "");
}

TEST_F(PcxReaderTest, EachPlaneStoreSetsOnlyItsOwnBit) {
  Header h;
  h.xmax = 7;
  h.bytesPerLine = 1;
  // Plane k of the single byte: all pixels take bit k from plane k, whatever was there.
  struct Case {
    std::string planes;
    uint8_t colour;
  } cases[] = {{Literals({0x00, 0xFF, 0xFF, 0xFF}), 14},
               {Literals({0xFF, 0xFF, 0x00, 0xFF}), 11},
               {Literals({0xFF, 0x00, 0x00, 0x00}), 1},
               {Literals({0x00, 0x00, 0x00, 0xFF}), 8}};
  for (const Case& c : cases) {
    for (uint8_t background : {uint8_t{0}, uint8_t{15}}) {
      for (int x = 128; x < 136; ++x) PutPixel(x, 40, background);
      PortOut(0x3CE, 8);
      PortOut(0x3CF, 0x00);  // the decoder sets its own bit mask
      Load(HeaderBytes(h) + c.planes);
      for (int x = 128; x < 136; ++x) EXPECT_EQ(GetPixel(x, 40), c.colour) << int(c.colour);
      EXPECT_EQ(GetPixel(136, 40), (136 * 7 + 40 * 3) % 16) << "right of the picture";
    }
  }
}

TEST_F(PcxReaderTest, NoScanLinesWhenYminIsAboveYmax) {
  Header h;
  h.ymin = 5;
  h.ymax = 4;
  h.xmax = 639;
  h.bytesPerLine = 80;
  const Page before = Screen();
  Load(HeaderBytes(h) + std::string(320, '\x0F'));
  EXPECT_EQ(status, "None");
  EXPECT_EQ(Screen(), before);
  EXPECT_FALSE(TextFileOpen(PcxFile));
}

TEST_F(PcxReaderTest, ATruncatedPictureGoesOnWithBytes26) {
  const std::string whole = ReadHostFile(PcxData / "gen_ppmtopcx_640x350_4plane.pcx");
  const std::string truncated = whole.substr(0, whole.size() / 3);
  const Page before = Screen();
  Load(truncated);
  EXPECT_EQ(status, "None");
  EXPECT_EQ(FirstDifference(Screen(), ExpectedPlanar(truncated, before, 130, 40, 490, 290)), "");
  // The last row is all bytes 26 (00011010) in every plane: pixels 3, 4 and 6 of each byte are 15.
  for (int x = 128; x <= 615; ++x) {
    const int bit = x % 8;
    EXPECT_EQ(GetPixel(x, 329), bit == 3 || bit == 4 || bit == 6 ? 15 : 0) << x;
  }
}

// A header claiming a huge picture and no data: the screen shows what the whole decode gives
// and the load ends (the decoders stop where nothing more can land). The byte picture's rows
// from -32768 on lie above the origin, and no more rows are read than the limits show: none.
TEST_F(PcxReaderTest, HugeHeadersWithoutDataEndWithWhatTheRulesDraw) {
  for (int planes : {4, 1}) {
    Header h;
    h.planes = static_cast<uint8_t>(planes);
    h.ymin = planes == 4 ? 0 : -32768;
    h.xmax = 32767;
    h.ymax = 32767;
    h.bytesPerLine = 32767;
    const std::string file = HeaderBytes(h);
    const Page before = Screen();
    Load(file);
    EXPECT_EQ(status, "None");
    Page expected = before;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        const int bit = x % 8;
        if (planes == 4 && x >= 128 && x <= 615 && y >= 40 && y <= 329)
          expected[y * 640 + x] = bit == 3 || bit == 4 || bit == 6 ? 15 : 0;
      }
    EXPECT_EQ(FirstDifference(Screen(), expected), "") << planes << " planes";
  }
}

// Scan lines after the first limitH can store nothing: the decoder leaves them unread, and
// the byte decoder stops at the first byte of a row past its limit.
TEST_F(PcxReaderTest, DecodersStopReadingWhereNothingMoreCanLand) {
  for (int planes : {4, 1}) {
    Header h;
    h.planes = static_cast<uint8_t>(planes);
    h.xmax = 7;
    h.ymax = 9;
    h.bytesPerLine = planes == 4 ? 2 : 8;  // 8 data bytes a scan line either way
    const std::string file = HeaderBytes(h) + std::string(80, '\x05');
    WriteHostFile("ROWS.PCX", file);
    OpenPcx("rows.pcx", status);
    ReadPcxHeader(status);
    ASSERT_EQ(status, "None");
    if (planes == 4)
      DecodePcxPlanes(130, 40, 490, 3);  // three scan lines
    else
      DecodePcxBytes(130, 40, 490, 2);  // rows 0 to 2
    EXPECT_EQ(TextFilePosition(PcxFile), 128 + 3 * 8) << planes << " planes";
    Close(PcxFile);
  }
}

// Hostile headers, as PATTERNS loads them at (130, 40) within (490, 290): no store lands outside
// the window the limits give from the origin (display bytes 16-76, rows 40-329 for the planes;
// columns 130-620, rows 40-330 for the bytes), so nothing outside the picture area changes,
// and the reading ends with the last row that can be shown.
TEST_F(PcxReaderTest, HostileHeadersStoreOnlyInsideTheirWindowAndReadOnlyRowsThatCanBeShown) {
  constexpr int64_t GiB = int64_t{1} << 30;
  const auto planeRows = [](int rows, int bytesPerLine) {
    return std::string(4 * rows * bytesPerLine, '\x55');
  };
  // 0x55 in every plane: colour 15 on the odd pixels of each byte, 0 on the even ones.
  const auto striped = [](int x) { return static_cast<uint8_t>(x % 2 == 1 ? 15 : 0); };
  std::string ramp;  // the byte picture of the fourth case: colour 1 + (x + 3y) mod 11 at image (x, y)
  for (int y = -3; y <= 10; ++y)
    for (int x = -200; x <= 20; ++x) ramp += static_cast<char>(1 + (((x + 3 * y) % 11) + 11) % 11);
  const struct Case {
    const char* name;
    Header header;
    std::string data;
    int64_t sparseSize;  // grown to this size with a hole, when not 0
    // The colour a screen pixel gets, or -1 where it keeps what it had.
    std::function<int(int x, int y)> drawn;
    int64_t readTo;  // the file position when the decoding ends
  } cases[] = {
      {"planes from Xmin -32768: every byte lands left of the window",
       {10, 4, -32768, 0, -32768 + 639, 29, 80, {}},
       planeRows(30, 80),
       0,
       [](int, int) { return -1; },
       128 + 30 * 4 * 80},
      {"planes from Xmin 600: the bytes land right of the window",
       {10, 4, 600, 0, 600 + 63, 2, 8, {}},
       planeRows(3, 8),
       0,
       [](int, int) { return -1; },
       128 + 3 * 4 * 8},
      {"planes from Ymin -32768: no scan line of the first 290 can be shown, none is read",
       {10, 4, 0, -32768, 15, -32768 + 400, 2, {}},
       planeRows(401, 2),
       0,
       [](int, int) { return -1; },
       128},
      {"planes from Ymin 300: below the window, none is read",
       {10, 4, 0, 300, 15, 309, 2, {}},
       planeRows(10, 2),
       0,
       [](int, int) { return -1; },
       128},
      {"planes to Ymax 32767: the reading ends after the 290th scan line",
       {10, 4, 0, 0, 15, 32767, 2, {}},
       planeRows(400, 2),
       0,
       [&](int x, int y) { return x >= 128 && x < 144 && y >= 40 && y <= 329 ? striped(x) : -1; },
       128 + 290 * 4 * 2},
      {"bytes from Xmin -200 and Ymin -3: only the part right of and below the origin",
       {10, 1, -200, -3, 20, 10, 221, {}},
       ramp,
       0,
       [](int x, int y) {
         const int ix = x - 130, iy = y - 40;
         return ix >= 0 && ix <= 20 && iy >= 0 && iy <= 10 ? 1 + (ix + 3 * iy) % 11 : -1;
       },
       128 + 14 * 221},
      {"bytes to Ymax 32767: the reading ends after row 290",
       {10, 1, 0, 0, 7, 32767, 8, {}},
       std::string(400 * 8, '\x05'),
       0,
       [](int x, int y) { return x >= 130 && x <= 137 && y >= 40 && y <= 330 ? 5 : -1; },
       128 + 291 * 8},
      {"bytes from Ymin -32768 in a sparse file of 1 GiB: nothing can be shown, nothing is read",
       {10, 1, 0, -32768, 32766, 32767, 32767, {}},
       "",
       GiB,
       [](int, int) { return -1; },
       128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHostFile("HOSTILE.PCX", HeaderBytes(c.header) + c.data);
    if (c.sparseSize != 0) {
      std::error_code failed;
      fs::resize_file("HOSTILE.PCX", static_cast<uintmax_t>(c.sparseSize), failed);
      if (failed) GTEST_SKIP() << "no sparse files here: " << failed.message();
    }
    const Page before = Screen();
    OpenPcx("hostile.pcx", status);
    ReadPcxHeader(status);
    ASSERT_EQ(status, "None");
    if (c.header.planes == 4)
      DecodePcxPlanes(130, 40, 490, 290);
    else
      DecodePcxBytes(130, 40, 490, 290);
    EXPECT_EQ(TextFilePosition(PcxFile), c.readTo);
    Close(PcxFile);
    int outsideArea = 0;
    Page expected = before;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool inArea = x >= 125 && x <= 625 && y >= 35 && y <= 335;
        outsideArea += !inArea && Screen()[y * 640 + x] != before[y * 640 + x];
        if (c.drawn(x, y) >= 0) expected[y * 640 + x] = static_cast<uint8_t>(c.drawn(x, y));
      }
    EXPECT_EQ(outsideArea, 0) << "pixels outside the picture area changed";
    EXPECT_EQ(FirstDifference(Screen(), expected), "");
    fs::remove("HOSTILE.PCX");
  }
}

// ---- The byte decoder ------------------------------------------------------------------

TEST_F(PcxReaderTest, BytePicturesKeepTheLowFourBitsAndRunsCrossRows) {
  Header h;
  h.planes = 1;
  h.xmin = 2;
  h.ymin = 1;
  h.xmax = 5;
  h.ymax = 2;
  h.bytesPerLine = 5;  // one filler column, x = 6
  const std::string data =
      Bytes({0x10, 0x2B, 0xC1, 0xC5, 0x07, 0xC3, 0x63,  // row 1: 10 2B C5 07 63, 63 63 on
             0x21, 0x22, 0x23});                        // row 2 ends 21 22 23
  const Page before = Screen();
  Load(HeaderBytes(h) + data);
  EXPECT_EQ(status, "None");
  Page expected = before;
  const int row1[] = {0x10, 0x2B, 0xC5, 0x07};  // x 2-5; the fifth byte is filler at x 6 > Xmax
  const int row2[] = {0x63, 0x63, 0x21, 0x22};
  for (int i = 0; i < 4; ++i) {
    expected[(40 + 1) * 640 + 130 + 2 + i] = row1[i] & 0x0F;
    expected[(40 + 2) * 640 + 130 + 2 + i] = row2[i] & 0x0F;
  }
  EXPECT_EQ(FirstDifference(Screen(), expected), "");
}

// limitW and limitH are the last column and row drawn; a run passing the end of the last
// row draws nothing below it.
TEST_F(PcxReaderTest, ByteLimitsAreTheLastColumnAndRowDrawn) {
  Header h;
  h.planes = 1;
  h.xmax = 9;
  h.ymax = 9;
  h.bytesPerLine = 10;
  std::string data;
  for (int i = 0; i < 15; ++i) data += static_cast<char>(1 + i % 15);
  data += Bytes({0xCA, 0x0C});  // ten of colour 12: row 1 from x = 5, then row 2 up to x = 4
  data += std::string(75, '\x0D');
  const std::string file = HeaderBytes(h) + data;
  const Page before = Screen();
  Load(file, 300, 100, 2, 1);
  Page expected = before;
  for (int y = 0; y <= 1; ++y)
    for (int x = 0; x <= 2; ++x)
      expected[(100 + y) * 640 + 300 + x] = static_cast<uint8_t>(1 + (y * 10 + x) % 15);
  EXPECT_EQ(FirstDifference(Screen(), expected), "");
  EXPECT_EQ(FirstDifference(Screen(), ExpectedBytes(file, before, 300, 100, 2, 1)), "");
  // With room below, the same run goes on into row 2.
  Load(file, 300, 100, 6, 2);
  for (int x = 0; x <= 4; ++x) EXPECT_EQ(GetPixel(300 + x, 102), 12) << x;
  for (int x = 5; x <= 6; ++x) EXPECT_EQ(GetPixel(300 + x, 102), 13) << x;
}

// ---- Files made by other programs ------------------------------------------------------

struct ManifestRow {
  std::string file;
  std::map<std::string, std::string> fields;
};

std::vector<ManifestRow> ReadManifest() {
  std::ifstream in(PcxData / "MANIFEST.tsv");
  std::vector<ManifestRow> rows;
  std::vector<std::string> columns;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::stringstream cellStream(line);
    for (std::string cell; std::getline(cellStream, cell, '\t');) cells.push_back(cell);
    if (columns.empty()) {
      columns = cells;
      continue;
    }
    ManifestRow row;
    for (size_t i = 0; i < cells.size() && i < columns.size(); ++i) row.fields[columns[i]] = cells[i];
    row.file = row.fields["file"];
    rows.push_back(row);
  }
  return rows;
}

TEST_F(PcxReaderTest, EveryCollectedFileDrawsWhatTheRulesGive) {
  const std::vector<ManifestRow> rows = ReadManifest();
  ASSERT_GE(rows.size(), 20u);
  int planar = 0;
  for (const ManifestRow& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string file = ReadHostFile(PcxData / row.file);
    ASSERT_EQ(std::to_string(file.size()), row.fields.at("size"));
    const Fields f = FieldsOf(file);
    EXPECT_EQ(std::to_string(f.planes), row.fields.at("NPlanes"));
    EXPECT_EQ(std::to_string(f.xmax), row.fields.at("Xmax"));
    EXPECT_EQ(std::to_string(f.ymin), row.fields.at("Ymin"));
    EXPECT_EQ(std::to_string(f.bytesPerLine), row.fields.at("BytesPerLine"));
    const Page before = Screen();
    palette = "unchanged";
    Load(file);
    EXPECT_EQ(status, "None");
    EXPECT_EQ(palette, ExpectedPalette(file));
    const Page expected = f.planes == 4 ? ExpectedPlanar(file, before, 130, 40, 490, 290)
                                        : ExpectedBytes(file, before, 130, 40, 490, 290);
    EXPECT_EQ(FirstDifference(Screen(), expected), "");
    planar += f.planes == 4;
  }
  EXPECT_GE(planar, 4) << "the planar decoder met real files";
}

}  // namespace
