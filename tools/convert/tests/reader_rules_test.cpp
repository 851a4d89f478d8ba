// The readers' rules on every system, whichever decoders read the pixels (the libraries on Linux,
// the system's own on Windows): a photo turned upright by its orientation, alpha over black taken
// once, a huge size refused from the header, and a cut or damaged file refused with its reason.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image_reader.h"
#include "image_structure.h"
#include "orientation_pixels.h"
#include "pcx_check.h"
#include "picture_convert.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;
using namespace convert;
using namespace orientation_test;

namespace {

const fs::path Data = fs::path(TESSELIMBRA_SOURCE_DIR) / "tools/convert/tests/data";

void Put16(std::vector<uint8_t>& b, unsigned v) { b.insert(b.end(), {uint8_t(v & 0xFF), uint8_t(v >> 8)}); }
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }

// An uncompressed TIFF of the pixels in Intel's byte order, one strip, with its Orientation; with
// alpha, a fourth sample of unassociated alpha (straight colours, as cameras and editors write).
std::vector<uint8_t> Tiff(const Pixels& p, int orientation, int alpha = -1) {
  const unsigned samples = alpha < 0 ? 3 : 4;
  struct Entry {
    unsigned tag, type;
    uint32_t count, value;
  };
  std::vector<Entry> entries = {{256, 4, 1, uint32_t(p.width)},
                                {257, 4, 1, uint32_t(p.height)},
                                {258, 3, samples, 0},
                                {259, 3, 1, 1},
                                {262, 3, 1, 2},
                                {273, 4, 1, 0},
                                {274, 3, 1, uint32_t(orientation)},
                                {277, 3, 1, samples},
                                {278, 4, 1, uint32_t(p.height)},
                                {279, 4, 1, 0}};
  if (alpha >= 0) entries.push_back({338, 3, 1, 2});
  const uint32_t bitsAt = 8 + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
  const uint32_t dataAt = bitsAt + 2 * samples;
  const uint32_t dataBytes = static_cast<uint32_t>(p.rgb.size()) * samples;
  std::vector<uint8_t> b = {'I', 'I', 42, 0};
  Put32(b, 8);
  Put16(b, static_cast<unsigned>(entries.size()));
  for (Entry e : entries) {
    if (e.tag == 258) e.value = bitsAt;
    if (e.tag == 273) e.value = dataAt;
    if (e.tag == 279) e.value = dataBytes;
    Put16(b, e.tag), Put16(b, e.type), Put32(b, e.count);
    if (e.type == 3 && e.count == 1)
      Put16(b, e.value), Put16(b, 0);
    else
      Put32(b, e.value);
  }
  Put32(b, 0);
  for (unsigned i = 0; i < samples; ++i) Put16(b, 8);
  for (const Rgb& c : p.rgb) {
    b.insert(b.end(), c.begin(), c.end());
    if (alpha >= 0) b.push_back(static_cast<uint8_t>(alpha));
  }
  return b;
}

// The file with an APP1 EXIF segment holding the orientation right after its start marker.
std::vector<uint8_t> JpegWithExif(std::vector<uint8_t> jpeg, int orientation) {
  const std::vector<uint8_t> payload = WithExifMark(ExifBlock(orientation, true));
  std::vector<uint8_t> segment = {0xFF, 0xE1, uint8_t((payload.size() + 2) >> 8),
                                  uint8_t(payload.size() + 2)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

// The file with an eXIf chunk holding the orientation right after its header chunk.
std::vector<uint8_t> PngWithExif(std::vector<uint8_t> png, int orientation) {
  const std::vector<uint8_t> block = ExifBlock(orientation, false);
  std::vector<uint8_t> chunk;
  for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(uint8_t(block.size() >> shift));
  chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
  chunk.insert(chunk.end(), block.begin(), block.end());
  const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(uint8_t(crc >> shift));
  png.insert(png.begin() + 8 + 25, chunk.begin(), chunk.end());  // after the signature and IHDR
  return png;
}

// What a viewer shows of the stored rows under an Orientation, by EXIF's rule: 2 mirrors, 3 turns
// half round, 4 flips upside down, 5 mirrors then turns a quarter anticlockwise, 6 turns a quarter
// clockwise, 7 mirrors then turns a quarter clockwise, 8 turns a quarter anticlockwise.
Pixels Shown(const Pixels& stored, int orientation) {
  switch (orientation) {
    case 2: return Mirror(stored);
    case 3: return Turns(stored, 2);
    case 4: return Mirror(Turns(stored, 2));
    case 5: return Turns(Mirror(stored), 3);
    case 6: return Turns(stored, 1);
    case 7: return Turns(Mirror(stored), 1);
    case 8: return Turns(stored, 3);
    default: return stored;
  }
}

std::array<Rgb, 4> Quarters(Pixels p) {
  return {p.At(p.width / 4, p.height / 4), p.At(3 * p.width / 4, p.height / 4),
          p.At(p.width / 4, 3 * p.height / 4), p.At(3 * p.width / 4, 3 * p.height / 4)};
}

struct NoSink : RowSink {
  void Start(int, int) override {}
  void Row(const uint8_t*) override {}
};

// The reason a decoder refuses the bytes with; empty when it takes them.
std::string Refusal(const std::vector<uint8_t>& bytes, const std::string& name) {
  NoSink sink;
  try {
    DecodeImage(bytes, name, sink);
  } catch (const ConvertError& error) {
    return error.what();
  }
  return "";
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

}  // namespace

TEST(ConvertReaders, EachOfTheEightTiffOrientationsComesOutUpright) {
  const ScratchDirectory folder(ScratchDirectory::Aside);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("Orientation " + std::to_string(orientation));
    const fs::path path = folder.Path() / ("photo" + std::to_string(orientation) + ".tif");
    WriteBytes(path, Tiff(Stored(orientation), orientation));
    ExpectUpright(path);
  }
}

// The fixtures' quadrants are stored upright; with an orientation added they show turned by it.
TEST(ConvertReaders, JpegAndPngShowTheirStoredRowsAsTheirOrientationSays) {
  const ScratchDirectory folder(ScratchDirectory::Aside);
  const std::vector<uint8_t> jpeg = convert_test::ReadBytes(Data / "quadrants.jpg");
  const std::vector<uint8_t> png = convert_test::ReadBytes(Data / "quadrants_palette.png");
  for (const int orientation : {3, 6, 7}) {
    SCOPED_TRACE("Orientation " + std::to_string(orientation));
    const std::array<Rgb, 4> shown = Quarters(Shown(Upright(), orientation));
    const fs::path jpegPath = folder.Path() / ("turned" + std::to_string(orientation) + ".jpg");
    WriteBytes(jpegPath, JpegWithExif(jpeg, orientation));
    ExpectQuarters(jpegPath, shown);
    const fs::path pngPath = folder.Path() / ("turned" + std::to_string(orientation) + ".png");
    WriteBytes(pngPath, PngWithExif(png, orientation));
    ExpectQuarters(pngPath, shown);
  }
}

// Bytes between two segments that belong to neither are passed over, as decoders do.
TEST(ConvertReaders, StrayBytesBetweenJpegSegmentsArePassedOver) {
  const ScratchDirectory folder(ScratchDirectory::Aside);
  std::vector<uint8_t> jpeg = convert_test::ReadBytes(Data / "quadrants.jpg");
  const size_t second = 4 + (size_t{jpeg[4]} << 8 | jpeg[5]);  // after the start marker and the first segment
  ASSERT_EQ(jpeg[second], 0xFF);
  jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(second), {0x00, 0x00});
  const fs::path path = folder.Path() / "stray.jpg";
  WriteBytes(path, jpeg);
  ExpectUpright(path);
}

// A colour at half alpha shows as that colour's light times one half over black, not as the
// colour darkened first and then halved again.
TEST(ConvertReaders, AlphaIsTakenOnceOverBlack) {
  const ScratchDirectory folder(ScratchDirectory::Aside);
  constexpr Rgb Orange{240, 120, 40};
  constexpr int Alpha = 128;
  const fs::path path = folder.Path() / "half.tif";
  WriteBytes(path, Tiff(Pixels{32, 32, std::vector<Rgb>(32 * 32, Orange)}, 1, Alpha));
  const Image image = LoadImageFile(path.string());
  const LinearRgb& c = image.At(16, 16);
  const float a = Alpha / 255.0f;
  EXPECT_NEAR(c.r, SrgbToLinear(Orange[0]) * a, 0.01f);
  EXPECT_NEAR(c.g, SrgbToLinear(Orange[1]) * a, 0.01f);
  EXPECT_NEAR(c.b, SrgbToLinear(Orange[2]) * a, 0.01f);
}

TEST(ConvertReaders, HugeSizesAreRefusedFromTheHeader) {
  for (const char* name : {"bomb.png", "bomb.jpg", "bomb.gif", "bomb.tif", "bomb.webp"}) {
    EXPECT_EQ(
        Refusal(convert_test::ReadBytes(Data / name), name),
        "the image is 60000 x 60000 pixels, more than the 50 megapixels (65535 a side) this program reads")
        << name;
  }
}

TEST(ConvertReaders, CutOrDamagedFilesAreRefusedWithTheirReason) {
  const auto read = [](const char* name) { return convert_test::ReadBytes(Data / name); };
  const std::vector<uint8_t> png = read("quadrants_palette.png"), jpeg = read("quadrants.jpg");
  const std::vector<uint8_t> progressive = read("quadrants_progressive.jpg"), gif = read("quadrants.gif");
  const std::vector<uint8_t> tiff = read("quadrants.tif"), webp = read("quadrants.webp");
  std::vector<uint8_t> badCrc = png, marked = jpeg;
  badCrc[png.size() - 20] ^= 0x55;                                   // inside the image data
  marked[jpeg.size() - 20] = 0xFF, marked[jpeg.size() - 19] = 0xD3;  // a restart marker, none in use
  const std::string cut = "the file ends before its image does", damaged = "the image data is damaged: ";
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string reasonStart;
  };
  const Case cases[] = {
      {"PNG cut in its data", Cut(png, png.size() / 2), cut},
      {"PNG without its end chunk", Cut(png, png.size() - 12), cut},
      {"PNG with a wrong checksum", badCrc, damaged},
      {"JPEG cut in its scan", Cut(jpeg, jpeg.size() / 2), cut},
      {"JPEG without its end marker", Cut(jpeg, jpeg.size() - 2), cut},
      {"progressive JPEG cut", Cut(progressive, progressive.size() * 2 / 3), cut},
      {"JPEG with a stray marker", marked, damaged},
      {"GIF cut", Cut(gif, gif.size() - 2), cut},
      {"TIFF cut", Cut(tiff, tiff.size() / 2), cut},
      {"WebP cut", Cut(webp, webp.size() - 4), cut},
  };
  for (const Case& c : cases) {
    const std::string reason = Refusal(c.bytes, "file");
    EXPECT_EQ(reason.substr(0, c.reasonStart.size()), c.reasonStart) << c.name << ": " << reason;
  }
}

// Every cut of a whole file is refused, or read as the whole file is: nothing is read beyond the
// bytes given (each cut is a copy of its own, so that the sanitizers see a read past it). A cut
// shorter than the bytes the format needs is always refused: the whole file, but for a GIF its
// trailer, which follows the first picture; a TIFF's tags after its strips are not all read.
TEST(ConvertStructure, EveryCutOfAFileIsRefusedOrReadAsTheWhole) {
  using namespace convert::formats;
  struct Case {
    const char* file;
    Structure (*read)(Bytes);
    size_t notNeeded;  // bytes at the end the check may do without; every shorter cut is refused
  };
  const Case cases[] = {{"quadrants_palette.png", PngStructure, 0},
                        {"quadrants.jpg", JpegStructure, 0},
                        {"quadrants_progressive.jpg", JpegStructure, 0},
                        {"quadrants.gif", GifStructure, 1},
                        {"quadrants.webp", WebpStructure, 0},
                        {"quadrants.tif", TiffStructure, SIZE_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = convert_test::ReadBytes(Data / c.file);
    const Structure whole = c.read(bytes);
    EXPECT_EQ(whole.width, 16);
    EXPECT_EQ(whole.height, 16);
    for (size_t n = 0; n < bytes.size(); ++n) {
      const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      try {
        const Structure read = c.read(cut);
        EXPECT_LE(bytes.size() - n, c.notNeeded) << "a cut of " << n << " bytes is taken";
        EXPECT_EQ(read.width, whole.width) << n;
        EXPECT_EQ(read.height, whole.height) << n;
        EXPECT_EQ(read.orientation, whole.orientation) << n;
      } catch (const ConvertError&) {
      }
    }
  }
}
