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
#include "orientation_pixels.h"
#include "picture_convert.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;
using namespace convert;

namespace {

using namespace orientation_test;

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
