// Photos come out upright: the EXIF Orientation a camera writes into a JPEG, a PNG or a WebP is
// applied before scaling, as a photo viewer applies it; and a big JPEG is decoded only as large as
// the picture area needs.
#include <gtest/gtest.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
// clang-format off: jpeglib.h needs the stdio types first
#include <jpeglib.h>
// clang-format on

#include "image_files.h"
#include "image_reader.h"
#include "orientation.h"
#include "picture_convert.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;
using namespace convert;

namespace {

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb Red{255, 0, 0}, Blue{0, 0, 255}, Green{0, 255, 0}, White{255, 255, 255};

// An 8-bit RGB image, row by row.
struct Pixels {
  int width = 0, height = 0;
  std::vector<Rgb> rgb;
  Rgb& At(int x, int y) { return rgb[static_cast<size_t>(y) * width + x]; }
};

// The photo as a viewer shows it: 96 x 64, red top left, blue top right, green bottom left, white
// bottom right (no two of the eight turns and mirrors give the same arrangement).
Pixels Upright() {
  Pixels p{96, 64, std::vector<Rgb>(96 * 64)};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.At(x, y) = y < 32 ? (x < 48 ? Red : Blue) : (x < 48 ? Green : White);
  return p;
}

// A quarter turn clockwise.
Pixels TurnClockwise(Pixels in) {
  Pixels out{in.height, in.width, std::vector<Rgb>(in.rgb.size())};
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) out.At(in.height - 1 - y, x) = in.At(x, y);
  return out;
}

// Left and right swapped.
Pixels Mirror(Pixels in) {
  Pixels out = in;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) out.At(in.width - 1 - x, y) = in.At(x, y);
  return out;
}

Pixels Turns(Pixels p, int quarters) {
  for (int i = 0; i < quarters; ++i) p = TurnClockwise(std::move(p));
  return p;
}

// What a camera stores for an upright photo under each Orientation. EXIF's rule names what the
// viewer does to the stored rows: 2 mirrors, 3 turns half round, 4 flips upside down, 5 mirrors
// then turns a quarter anticlockwise, 6 turns a quarter clockwise, 7 mirrors then turns a quarter
// clockwise, 8 turns a quarter anticlockwise; the camera stores the reverse of that.
Pixels Stored(int orientation) {
  const Pixels up = Upright();
  switch (orientation) {
    case 2: return Mirror(up);
    case 3: return Turns(up, 2);
    case 4: return Mirror(Turns(up, 2));
    case 5: return Mirror(Turns(up, 1));  // undone by a quarter anticlockwise, then a mirror
    case 6: return Turns(up, 3);
    case 7: return Mirror(Turns(up, 3));  // undone by a quarter clockwise, then a mirror
    case 8: return Turns(up, 1);
    default: return up;
  }
}

// A TIFF block with one directory holding the Orientation, in either byte order.
std::vector<uint8_t> ExifBlock(int orientation, bool bigEndian) {
  std::vector<uint8_t> b;
  const auto put16 = [&](unsigned v) {
    b.push_back(static_cast<uint8_t>(bigEndian ? v >> 8 : v & 0xFF));
    b.push_back(static_cast<uint8_t>(bigEndian ? v & 0xFF : v >> 8));
  };
  const auto put32 = [&](unsigned v) {
    put16(bigEndian ? v >> 16 : v & 0xFFFF);
    put16(bigEndian ? v & 0xFFFF : v >> 16);
  };
  put16(bigEndian ? 0x4D4D : 0x4949);  // "MM" or "II"
  put16(42), put32(8);                 // the first directory right after the header
  put16(2);                            // two entries: a resolution unit, then the orientation
  put16(0x0128), put16(3), put32(1), put16(2), put16(0);
  put16(0x0112), put16(3), put32(1), put16(static_cast<unsigned>(orientation)), put16(0);
  put32(0);  // no next directory
  return b;
}

std::vector<uint8_t> WithExifMark(std::vector<uint8_t> block) {
  std::vector<uint8_t> payload(6 + block.size());
  const char mark[] = "Exif\0";
  for (size_t i = 0; i < 6; ++i) payload[i] = static_cast<uint8_t>(mark[i]);
  for (size_t i = 0; i < block.size(); ++i) payload[6 + i] = block[i];
  return payload;
}

// libjpeg's baseline file of the pixels, with an APP1 EXIF segment when exif is not empty.
std::vector<uint8_t> Jpeg(const Pixels& p, const std::vector<uint8_t>& exif) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(p.width);
  info.image_height = static_cast<JDIMENSION>(p.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  if (!exif.empty()) jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = const_cast<JSAMPROW>(&p.rgb[static_cast<size_t>(info.next_scanline) * p.width][0]);
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

// libpng's file of the pixels with an eXIf chunk.
void WritePng(const fs::path& path, const Pixels& p, std::vector<uint8_t> exif) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), exif.data());
  png_write_info(png, info);
  for (int y = 0; y < p.height; ++y) png_write_row(png, &p.rgb[static_cast<size_t>(y) * p.width][0]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// libwebp's lossless file of the pixels with an EXIF chunk, put together by its muxer.
std::vector<uint8_t> Webp(const Pixels& p, const std::vector<uint8_t>& exif) {
  uint8_t* encoded = nullptr;
  const size_t size = WebPEncodeLosslessRGB(&p.rgb[0][0], p.width, p.height, p.width * 3, &encoded);
  WebPMux* mux = WebPMuxNew();
  const WebPData image{encoded, size}, chunk{exif.data(), exif.size()};
  WebPMuxSetImage(mux, &image, 1);
  WebPMuxSetChunk(mux, "EXIF", &chunk, 1);
  WebPData out{};
  WebPMuxAssemble(mux, &out);
  std::vector<uint8_t> bytes(out.bytes, out.bytes + out.size);
  WebPDataClear(&out);
  WebPMuxDelete(mux);
  WebPFree(encoded);
  return bytes;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The converted picture shows the upright quadrants: at the centre of each quarter of the picture
// area the colour number's EGA colour is nearer the wanted colour than any of the other three.
void ExpectUpright(const fs::path& path) {
  const Picture picture = ConvertScaledImage(LoadScaledImage(path.string(), Fit::FillAndCrop), Dither::None);
  struct Spot {
    int x, y;
    Rgb want;
    const char* where;
  };
  const Spot spots[] = {{PictureWidth / 4, PictureHeight / 4, Red, "top left"},
                        {3 * PictureWidth / 4, PictureHeight / 4, Blue, "top right"},
                        {PictureWidth / 4, 3 * PictureHeight / 4, Green, "bottom left"},
                        {3 * PictureWidth / 4, 3 * PictureHeight / 4, White, "bottom right"}};
  for (const Spot& spot : spots) {
    const uint8_t number = picture.colours[static_cast<size_t>(spot.y) * PictureWidth + spot.x];
    const auto shown = EgaCodeRgb(picture.codes[number]);
    const auto distance = [&](const Rgb& c) {
      int d = 0;
      for (size_t i = 0; i < 3; ++i) d += (shown[i] - c[i]) * (shown[i] - c[i]);
      return d;
    };
    for (const Rgb& other : {Red, Blue, Green, White}) {
      if (other == spot.want) continue;
      EXPECT_LT(distance(spot.want), distance(other)) << spot.where << " of " << path.filename();
    }
  }
}

}  // namespace

TEST(ConvertOrientation, EachOfTheEightJpegOrientationsComesOutUpright) {
  const ScratchDirectory folder(ScratchDirectory::Aside);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("Orientation " + std::to_string(orientation));
    // The odd ones in Intel's byte order, the even ones in Motorola's.
    const fs::path path = folder.Path() / ("photo" + std::to_string(orientation) + ".jpg");
    WriteBytes(path, Jpeg(Stored(orientation), WithExifMark(ExifBlock(orientation, orientation % 2 == 0))));
    ExpectUpright(path);
  }
}

TEST(ConvertOrientation, PngAndWebpCarryingExifComeOutUpright) {
  const ScratchDirectory folder(ScratchDirectory::Aside);
  for (const int orientation : {6, 3, 7}) {
    SCOPED_TRACE("Orientation " + std::to_string(orientation));
    const fs::path png = folder.Path() / ("photo" + std::to_string(orientation) + ".png");
    WritePng(png, Stored(orientation), ExifBlock(orientation, orientation != 3));
    ExpectUpright(png);
    const fs::path webp = folder.Path() / ("photo" + std::to_string(orientation) + ".webp");
    WriteBytes(webp, Webp(Stored(orientation), WithExifMark(ExifBlock(orientation, orientation == 3))));
    ExpectUpright(webp);
  }
}

TEST(ConvertOrientation, DamagedOrMissingExifLeavesThePhotoAsStored) {
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    int want;
  };
  std::vector<uint8_t> outOfRange = ExifBlock(9, true), cut = ExifBlock(6, false), loop = ExifBlock(6, true);
  cut.resize(20);
  loop[7] = 200;  // the directory lies past the block's end
  const Case cases[] = {{"no block", {}, 1},
                        {"value 9", outOfRange, 1},
                        {"cut short", cut, 1},
                        {"directory past the end", loop, 1},
                        {"Intel order", ExifBlock(8, false), 8},
                        {"Motorola order", ExifBlock(5, true), 5}};
  for (const Case& c : cases) EXPECT_EQ(ExifOrientation(c.block), c.want) << c.name;
}

namespace {

// Remembers the size the decoder started with; has enough from minWidth columns on.
struct SizeSink : RowSink {
  int minWidth = 0, width = 0, height = 0, rows = 0;
  void Start(int w, int h) override { width = w, height = h; }
  void Row(const uint8_t*) override { ++rows; }
  bool HasEnough(int w, int) const override { return w >= minWidth; }
};

}  // namespace

// libjpeg's scales are 1/8, 1/4, 1/2 and 1: the smallest the sink has enough of is taken, with the
// sides swapped first for a photo stored on its side.
TEST(ConvertJpegScale, TheSmallestScaleWithEnoughPixelsIsDecoded) {
  Pixels wide{800, 160, std::vector<Rgb>(800 * 160, Red)};
  const std::vector<uint8_t> plain = Jpeg(wide, {}), onItsSide = Jpeg(wide, WithExifMark(ExifBlock(6, true)));
  struct Case {
    const char* name;
    const std::vector<uint8_t>& file;
    int minWidth, width, height;
  };
  const Case cases[] = {{"an eighth is enough", plain, 100, 100, 20},
                        {"a quarter", plain, 101, 200, 40},
                        {"a half", plain, 400, 400, 80},
                        {"whole", plain, 401, 800, 160},
                        {"on its side, an eighth", onItsSide, 20, 20, 100},
                        {"on its side, whole", onItsSide, 81, 160, 800}};
  for (const Case& c : cases) {
    SizeSink sink;
    sink.minWidth = c.minWidth;
    DecodeImage(c.file, "photo.jpg", sink);
    EXPECT_EQ(sink.width, c.width) << c.name;
    EXPECT_EQ(sink.height, c.height) << c.name;
    EXPECT_EQ(sink.rows, c.height) << c.name;
  }
}

// The picture area's scaler has enough when each picture pixel still has a source pixel across
// (488 of them) and down (290 rows of pixels 1 / PixelAspect as tall as they are wide).
TEST(ConvertJpegScale, TheAreaScalerWantsAPixelForEachPicturePixel) {
  const AreaScaler fill(Fit::FillAndCrop), fit(Fit::Letterbox);
  EXPECT_TRUE(fill.HasEnough(750, 500));
  EXPECT_FALSE(fill.HasEnough(480, 1000));  // too few columns
  EXPECT_FALSE(fill.HasEnough(1000, 390));  // too few rows for 290 tall pixels
  EXPECT_TRUE(fit.HasEnough(1000, 390));    // the bars leave the picture less to fill
  EXPECT_FALSE(fit.HasEnough(480, 300));
}
