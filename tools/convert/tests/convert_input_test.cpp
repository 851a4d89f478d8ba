// The converter meeting files as a careless or hostile user hands them over: every format it reads,
// pictures that claim a huge size, files cut short or damaged, CMYK and YCCK JPEGs, and outputs
// that would overwrite the input or cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>
// clang-format off: jpeglib.h needs the stdio types first
#include <jpeglib.h>
// clang-format on

#include "image_files.h"
#include "image_reader.h"
#include "pcx_check.h"
#include "picture_convert.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;
using namespace convert;
using namespace convert_test;

namespace {

const fs::path Data = fs::path(TESSELIMBRA_SOURCE_DIR) / "tools/convert/tests/data";

using Rgb = std::array<int, 3>;
constexpr Rgb Red{255, 0, 0}, Blue{0, 0, 255}, Green{0, 255, 0}, White{255, 255, 255};

Rgb Shown(const LinearRgb& c) { return {LinearToSrgb(c.r), LinearToSrgb(c.g), LinearToSrgb(c.b)}; }

// Every pixel of the image is the wanted colour of its column, each channel within tolerance.
void ExpectColumns(const Image& image, const std::vector<Rgb>& bands, int bandWidth, int tolerance,
                   int margin = 0) {
  ASSERT_EQ(image.width, static_cast<int>(bands.size()) * bandWidth);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int inBand = x % bandWidth;
      if (inBand < margin || inBand >= bandWidth - margin) continue;
      const Rgb want = bands[static_cast<size_t>(x / bandWidth)], got = Shown(image.At(x, y));
      for (size_t c = 0; c < 3; ++c) {
        ASSERT_NEAR(got[c], want[c], tolerance) << "pixel " << x << "," << y << " channel " << c;
      }
    }
  }
}

// The test images' four 8 x 8 quadrants: red, blue above green, white; each channel within tolerance.
void ExpectQuadrants(const Image& image, int tolerance) {
  ASSERT_EQ(image.width, 16);
  ASSERT_EQ(image.height, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const Rgb want = y < 8 ? (x < 8 ? Red : Blue) : (x < 8 ? Green : White), got = Shown(image.At(x, y));
      for (size_t c = 0; c < 3; ++c) {
        ASSERT_NEAR(got[c], want[c], tolerance) << "pixel " << x << "," << y << " channel " << c;
      }
    }
  }
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A JPEG of 8-pixel bands of the given inks (cyan, magenta, yellow, black, 255 = full ink), 8 rows,
// written by libjpeg as CMYK or YCCK; with Adobe's marker the samples are stored inverted, as Adobe's
// programs store them, without it as they are.
std::vector<uint8_t> InkJpeg(const std::vector<std::array<uint8_t, 4>>& inks, J_COLOR_SPACE stored,
                             bool adobe) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(8 * inks.size());
  info.image_height = 8;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, stored);
  jpeg_set_quality(&info, 95, TRUE);
  for (int i = 0; i < info.num_components; ++i)
    info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
  info.write_Adobe_marker = adobe;
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(4 * info.image_width);
  for (size_t x = 0; x < info.image_width; ++x) {
    for (size_t c = 0; c < 4; ++c) {
      const uint8_t ink = inks[x / 8][c];
      row[4 * x + c] = adobe ? static_cast<uint8_t>(255 - ink) : ink;
    }
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

// A 64 x 64 PNG of noise, so that its image data spans many bytes.
void NoisePng(const fs::path& path) {
  Image noise{64, 64, std::vector<LinearRgb>(64 * 64)};
  std::mt19937 random(3);
  for (LinearRgb& p : noise.pixels) p = {(random() % 256) / 255.0f, (random() % 256) / 255.0f, 0.5f};
  SaveImagePng(noise, path.string());
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

}  // namespace

// Each format and variant the converter reads gives the picture's own colours where they are:
// exactly where the format keeps them, within JPEG's losses where it does not.
TEST(ConvertInput, EveryFormatShowsItsColours) {
  const ScratchDirectory folder(ScratchDirectory::Aside);
  Image pattern{16, 16, std::vector<LinearRgb>(16 * 16)};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      pattern.At(x, y) = y < 8 ? (x < 8 ? LinearRgb{1, 0, 0} : LinearRgb{0, 0, 1})
                               : (x < 8 ? LinearRgb{0, 1, 0} : LinearRgb{1, 1, 1});
    }
  }
  SaveImagePng(pattern, (folder.Path() / "quadrants.png").string());
  struct Case {
    fs::path file;
    int tolerance;
  };
  const Case cases[] = {
      {folder.Path() / "quadrants.png", 0},
      {Data / "quadrants.jpg", 12},
      {Data / "quadrants_progressive.jpg", 12},
      {Data / "quadrants_cmyk.jpg", 12},
      {Data / "quadrants_palette.png", 0},
      {Data / "quadrants_16.png", 0},
      {Data / "quadrants_interlaced.png", 0},
      {Data / "quadrants.gif", 0},
      {Data / "quadrants_interlaced.gif", 0},
      {Data / "quadrants.bmp", 0},
      {Data / "quadrants_rle8.bmp", 0},
      {Data / "quadrants_565.bmp", 0},
      {Data / "quadrants_32.bmp", 0},
      {Data / "quadrants.tga", 0},
      {Data / "quadrants_24.tga", 0},
      {Data / "quadrants_rle.tga", 0},
      {Data / "quadrants.tif", 0},
      {Data / "quadrants.webp", 0},
      {Data / "quadrants.ppm", 0},
      {Data / "quadrants_text.ppm", 0},
      {Data / "quadrants.qoi", 0},
      {Data / "quadrants.pcx", 0},
      {Data / "quadrants_256.pcx", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    ExpectQuadrants(LoadImageFile(c.file.string()), c.tolerance);
  }
}

// CMYK shows what is left of white under the inks: cyan takes red, magenta green, yellow blue,
// black all three. Full magenta and yellow make red, full cyan and magenta blue, half black grey.
TEST(ConvertInput, CmykAndYcckJpegsShowTheirInks) {
  const ScratchDirectory folder(ScratchDirectory::Aside);
  const std::vector<std::array<uint8_t, 4>> inks = {{0, 255, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 128}};
  const std::vector<Rgb> shown = {Red, Blue, {127, 127, 127}};
  struct Case {
    const char* name;
    J_COLOR_SPACE stored;
    bool adobe;
  };
  const Case cases[] = {
      {"CMYK with Adobe's marker", JCS_CMYK, true},
      {"YCCK (always with Adobe's marker)", JCS_YCCK, true},
      {"CMYK without a marker", JCS_CMYK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder.Path() / "inks.jpg";
    WriteBytes(file, InkJpeg(inks, c.stored, c.adobe));
    ExpectColumns(LoadImageFile(file.string()), shown, 8, 6, 1);
  }
}

// The size limit: 50 megapixels and 65535 pixels a side; within it a file is read (here each
// header has no pixels behind it, so reading goes on until the data runs out).
TEST(ConvertInput, SizeLimitIsFiftyMegapixels) {
  // A BMP's headers for a 24-bit picture of the given size, and no pixels.
  const auto header = [](int32_t width, int32_t height) {
    std::vector<uint8_t> b(54, 0);
    const auto put32 = [&](size_t at, uint32_t v) {
      for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1, b[28] = 24;
    return b;
  };
  class Nothing : public RowSink {
    void Start(int, int) override {}
    void Row(const uint8_t*) override {}
  } sink;
  struct Case {
    int32_t width, height;
    const char* message;
  };
  const std::string tooLarge = "more than the 50 megapixels";
  const Case cases[] = {
      {10000, 5000, "the file ends before its image does"},
      {10000, 5001, "the image is 10000 x 5001 pixels, more than the 50 megapixels (65535 a side)"},
      {65535, 1, "the file ends before its image does"},
      {65536, 1, "the image is 65536 x 1 pixels, more than the 50 megapixels"},
      {1, 65536, "the image is 1 x 65536 pixels, more than the 50 megapixels"},
      {7072, -7072, "the image is 7072 x 7072 pixels, more than"},  // stored from the top
      {0, 10, "the image has no pixels (0 x 10 pixels)"},
      {-5, 10, "the image has no pixels (-5 x 10 pixels)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::vector<uint8_t> bytes = header(c.width, c.height);
    try {
      DecodeImage(bytes, "size.bmp", sink);
      ADD_FAILURE() << "read";
    } catch (const ConvertError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// A bitmap's set bits are black, its clear bits white, as text (P1) or packed from the left (P4).
TEST(ConvertInput, BitmapsShowSetBitsBlack) {
  class Pixels : public RowSink {
   public:
    std::vector<uint8_t> values;
    void Start(int, int) override {}
    void Row(const uint8_t* rgba) override {
      for (int x = 0; x < 3; ++x) values.push_back(rgba[4 * x]);
    }
  };
  for (const std::string& file : {std::string("P1\n3 1\n1 0 1\n"), std::string("P4 3 1\n\xA0", 8)}) {
    SCOPED_TRACE(file.substr(0, 2));
    Pixels sink;
    DecodeImage(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), "bits.pbm", sink);
    EXPECT_EQ(sink.values, (std::vector<uint8_t>{0, 255, 0}));
  }
}

// Files of a few dozen bytes whose headers claim a huge picture are refused by the size they
// claim, with no pixel data behind them: had the converter decoded first, it would have found the
// data missing instead.
TEST(ConvertInput, HugeClaimsRefusedFromTheHeader) {
  const ScratchDirectory folder(ScratchDirectory::Aside);
  struct Case {
    const char* file;
    int width, height;
  };
  const Case cases[] = {
      {"bomb.tga", 65535, 65535}, {"bomb.jpg", 60000, 60000},  {"bomb.png", 60000, 60000},
      {"bomb.bmp", 60000, 60000}, {"bomb.pcx", 60000, 60000},  {"bomb.gif", 60000, 60000},
      {"bomb.tif", 60000, 60000}, {"bomb.webp", 60000, 60000}, {"bomb.ppm", 60000, 60000},
      {"bomb.qoi", 60000, 60000},
  };
  const fs::path out = folder.Path() / "OUT.PCX";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_LT(fs::file_size(Data / c.file), 200u);
    const RunResult result = RunConverter(Quoted(Data / c.file) + " " + Quoted(out));
    EXPECT_EQ(result.exitCode, 1);
    const std::string message = "tesselimbra-convert: cannot read " + (Data / c.file).string() +
                                ": the image is " + std::to_string(c.width) + " x " +
                                std::to_string(c.height) + " pixels, more than the 50 megapixels";
    EXPECT_NE(result.output.find(message), std::string::npos) << result.output;
    EXPECT_TRUE(fs::is_empty(folder.Path()));
  }
}

// Hostile inputs and outputs, one row each: every one exits with its code and message, leaves the
// folder as it was (no output, no temporary) and the input as it was.
TEST(ConvertCommandLine, HostileFilesAndOutputsRefused) {
  const ScratchDirectory folder(ScratchDirectory::Aside);
  const fs::path in = folder.Path() / "in";
  fs::create_directory(in);
  const auto copyOf = [&](const char* name) { return ReadBytes(Data / name); };
  const std::vector<uint8_t> jpeg = copyOf("quadrants.jpg"),
                             progressive = copyOf("quadrants_progressive.jpg");
  NoisePng(in / "noise.png");
  const std::vector<uint8_t> png = ReadBytes(in / "noise.png");
  // The last chunk of a PNG (IEND) is 12 bytes; a JPEG ends with the two bytes of its end marker.
  WriteBytes(in / "cut_scan.jpg", Cut(jpeg, jpeg.size() / 2));
  WriteBytes(in / "no_end.jpg", Cut(jpeg, jpeg.size() - 2));
  WriteBytes(in / "cut_progressive.jpg", Cut(progressive, progressive.size() * 2 / 3));
  WriteBytes(in / "cut_data.png", Cut(png, png.size() / 2));
  WriteBytes(in / "no_end.png", Cut(png, png.size() - 12));
  const std::vector<uint8_t> gif = copyOf("quadrants.gif"), bmp = copyOf("quadrants_rle8.bmp");
  WriteBytes(in / "cut.gif", Cut(gif, gif.size() - 2));  // the image's last data block and its end
  WriteBytes(in / "cut.bmp", Cut(bmp, bmp.size() - 3));
  WriteBytes(in / "cut.tga", Cut(copyOf("quadrants_24.tga"), 300));
  WriteBytes(in / "cut_rle.tga", Cut(copyOf("quadrants_rle.tga"), 60));
  WriteBytes(in / "cut.pcx", Cut(copyOf("quadrants.pcx"), 160));
  const std::vector<uint8_t> tiff = copyOf("quadrants.tif"), webp = copyOf("quadrants.webp");
  WriteBytes(in / "cut.tif", Cut(tiff, tiff.size() / 2));
  // Its one strip (LZW codes, from byte 8) overwritten with codes past the table's end.
  std::vector<uint8_t> badStrip = tiff;
  std::fill(badStrip.begin() + 12, badStrip.begin() + 30, uint8_t{0xFF});
  WriteBytes(in / "bad_strip.tif", badStrip);
  WriteBytes(in / "cut.webp", Cut(webp, webp.size() - 4));
  WriteBytes(in / "cut.ppm", Cut(copyOf("quadrants.ppm"), 400));
  const std::vector<uint8_t> qoiFile = copyOf("quadrants.qoi");
  WriteBytes(in / "cut.qoi", Cut(qoiFile, qoiFile.size() - 30));
  WriteBytes(in / "cut_text.ppm", Cut(copyOf("quadrants_text.ppm"), 400));
  const std::vector<uint8_t> pcx256 = copyOf("quadrants_256.pcx");
  WriteBytes(in / "no_colours.pcx", Cut(pcx256, pcx256.size() - 769));
  std::vector<uint8_t> unmarked = pcx256;
  unmarked[unmarked.size() - 769] = 0;  // the mark (0Ch) before the 256 colours
  WriteBytes(in / "unmarked.pcx", unmarked);
  // A PNG whose image data no longer matches its checksum.
  std::vector<uint8_t> damaged = png;
  damaged[damaged.size() / 2] ^= 0x55;
  WriteBytes(in / "damaged.png", damaged);
  // A JPEG whose scan holds a marker no decoder expects there (restart markers are not in use).
  std::vector<uint8_t> marked = jpeg;
  marked[marked.size() - 20] = 0xFF, marked[marked.size() - 19] = 0xD3;
  WriteBytes(in / "marked.jpg", marked);
  fs::create_hard_link(in / "noise.png", in / "link.png");
  fs::create_symlink(in / "noise.png", in / "symlink.png");
  std::ofstream(in / "file") << "a file, not a folder\n";

  const std::string i = in.string() + "/", out = Quoted(in / "OUT.PCX");
  const std::string cut = "the file ends before its image does", damage = "the image data is damaged: ";
  struct Case {
    const char* name;
    std::string arguments;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {"JPEG cut inside its scan", Quoted(in / "cut_scan.jpg") + " " + out, 1,
       "cannot read " + i + "cut_scan.jpg: " + cut},
      {"JPEG without its end marker", Quoted(in / "no_end.jpg") + " " + out, 1,
       "cannot read " + i + "no_end.jpg: " + cut},
      {"progressive JPEG cut", Quoted(in / "cut_progressive.jpg") + " " + out, 1,
       "cannot read " + i + "cut_progressive.jpg: " + cut},
      {"JPEG with a stray marker", Quoted(in / "marked.jpg") + " " + out, 1,
       "cannot read " + i + "marked.jpg: " + damage},
      {"PNG cut inside its data", Quoted(in / "cut_data.png") + " " + out, 1,
       "cannot read " + i + "cut_data.png: " + cut},
      {"PNG without its end chunk", Quoted(in / "no_end.png") + " " + out, 1,
       "cannot read " + i + "no_end.png: " + cut},
      {"PNG with a wrong checksum", Quoted(in / "damaged.png") + " " + out, 1,
       "cannot read " + i + "damaged.png: " + damage},
      {"GIF cut", Quoted(in / "cut.gif") + " " + out, 1, "cannot read " + i + "cut.gif: " + cut},
      {"run-length BMP cut", Quoted(in / "cut.bmp") + " " + out, 1, "cannot read " + i + "cut.bmp: " + cut},
      {"TGA cut", Quoted(in / "cut.tga") + " " + out, 1, "cannot read " + i + "cut.tga: " + cut},
      {"run-length TGA cut", Quoted(in / "cut_rle.tga") + " " + out, 1,
       "cannot read " + i + "cut_rle.tga: " + cut},
      {"PCX cut", Quoted(in / "cut.pcx") + " " + out, 1, "cannot read " + i + "cut.pcx: " + cut},
      {"TIFF cut", Quoted(in / "cut.tif") + " " + out, 1, "cannot read " + i + "cut.tif: " + cut},
      {"TIFF with damaged strip data", Quoted(in / "bad_strip.tif") + " " + out, 1,
       "cannot read " + i + "bad_strip.tif: " + damage},
      {"WebP cut", Quoted(in / "cut.webp") + " " + out, 1, "cannot read " + i + "cut.webp: " + cut},
      {"PPM cut", Quoted(in / "cut.ppm") + " " + out, 1, "cannot read " + i + "cut.ppm: " + cut},
      {"QOI cut", Quoted(in / "cut.qoi") + " " + out, 1, "cannot read " + i + "cut.qoi: " + cut},
      {"text PPM cut", Quoted(in / "cut_text.ppm") + " " + out, 1,
       "cannot read " + i + "cut_text.ppm: " + cut},
      {"256-colour PCX without its colours", Quoted(in / "no_colours.pcx") + " " + out, 1,
       "cannot read " + i + "no_colours.pcx: " + damage +
           "the 256 colours at the end of the file are missing"},
      {"256-colour PCX whose colours lack their mark", Quoted(in / "unmarked.pcx") + " " + out, 1,
       "cannot read " + i + "unmarked.pcx: " + damage + "the 256 colours at the end of the file are missing"},
      {"output is the input", Quoted(in / "noise.png") + " " + Quoted(in / "noise.png"), 1,
       "cannot write " + i + "noise.png: it is the input image"},
      {"output is the input by another path", Quoted(in / "noise.png") + " " + Quoted(in / "." / "noise.png"),
       1, "cannot write " + i + "./noise.png: it is the input image"},
      {"output is a hard link to the input", Quoted(in / "noise.png") + " " + Quoted(in / "link.png"), 1,
       "cannot write " + i + "link.png: it is the input image"},
      {"output is a symbolic link to the input", Quoted(in / "noise.png") + " " + Quoted(in / "symlink.png"),
       1, "cannot write " + i + "symlink.png: it is the input image"},
      {"scaled image onto the input",
       "--keep-scaled " + Quoted(in / "link.png") + " " + Quoted(in / "noise.png") + " " + out, 1,
       "cannot write " + i + "link.png: it is the input image"},
      {"scaled image onto a full device", "--keep-scaled /dev/full " + Quoted(in / "noise.png") + " " + out,
       1, "cannot write /dev/full: not a regular file"},
      {"scaled image into a missing folder",
       "--keep-scaled " + Quoted(in / "gone" / "s.png") + " " + Quoted(in / "noise.png") + " " + out, 1,
       "cannot write " + i + "gone/s.png: No such file or directory"},
      {"scaled image under a file",
       "--keep-scaled " + Quoted(in / "file" / "s.png") + " " + Quoted(in / "noise.png") + " " + out, 1,
       "cannot write " + i + "file/s.png: Not a directory"},
      {"scaled image onto the output", "--keep-scaled " + out + " " + Quoted(in / "noise.png") + " " + out, 2,
       "--keep-scaled names the output file"},
  };
  const std::set<std::string> before = Names(in);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = RunConverter(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_NE(result.output.find("tesselimbra-convert: " + c.message), std::string::npos) << result.output;
    EXPECT_EQ(Names(in), before);
    EXPECT_EQ(ReadBytes(in / "noise.png"), png);
  }
  // The same input with good outputs converts, its scaled image beside it.
  const RunResult ok =
      RunConverter("--keep-scaled " + Quoted(in / "s.png") + " " + Quoted(in / "noise.png") + " " + out);
  EXPECT_EQ(ok.exitCode, 0) << ok.output;
  EXPECT_TRUE(fs::is_regular_file(in / "s.png"));
  EXPECT_TRUE(fs::is_regular_file(in / "OUT.PCX"));
}
