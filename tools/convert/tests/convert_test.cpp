// The picture converter: pixel shape and framing, colour choice and dithering, the PCX bytes
// it writes, and the command line with its errors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/player_folder.h"
#include "image_files.h"
#include "pcx_check.h"
#include "picture_convert.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;
using namespace convert;
using namespace convert_test;

namespace {

// How wide one screen pixel is against its height, from the screen itself: 640 x 350 on 4:3.
constexpr double ShownPixelWidth = 4.0 / 640;
constexpr double ShownPixelHeight = 3.0 / 350;

Image Flat(int width, int height, LinearRgb colour) {
  return {width, height, std::vector<LinearRgb>(static_cast<size_t>(width) * height, colour)};
}

// A white disc of the given radius on black, centred in the image.
Image Disc(int width, int height, double radius) {
  Image image = Flat(width, height, {});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (std::hypot(x + 0.5 - width / 2.0, y + 0.5 - height / 2.0) <= radius) image.At(x, y) = {1, 1, 1};
    }
  }
  return image;
}

uint8_t ColourAt(const Picture& picture, int x, int y) {
  return picture.colours[static_cast<size_t>(y) * PictureWidth + x];
}

}  // namespace

// A disc keeps its shape on the 4:3 screen: its width in pixels times a pixel's shown width
// equals its height in rows times a row's shown height, within a pixel; and it stays centred.
TEST(ConvertShape, DiscStaysRoundOnTheScreen) {
  struct Case {
    const char* name;
    int width, height;
    double radius;
    Fit fit;
  };
  const Case cases[] = {
      {"square, fit", 600, 600, 250, Fit::Letterbox},  {"square, fill", 600, 600, 200, Fit::FillAndCrop},
      {"wide, fill", 900, 500, 200, Fit::FillAndCrop}, {"wide, fit", 900, 500, 200, Fit::Letterbox},
      {"tall, fill", 500, 900, 200, Fit::FillAndCrop}, {"tall, fit", 500, 900, 240, Fit::Letterbox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture picture = ConvertImage(Disc(c.width, c.height, c.radius), {c.fit, Dither::None});
    int left = PictureWidth, right = -1, top = PictureHeight, bottom = -1;
    for (int y = 0; y < PictureHeight; ++y) {
      for (int x = 0; x < PictureWidth; ++x) {
        // An edge pixel counts as inside when it shows at least half of white's light.
        const auto rgb = EgaCodeRgb(picture.codes[ColourAt(picture, x, y)]);
        if (SrgbToLinear(rgb[0]) + SrgbToLinear(rgb[1]) + SrgbToLinear(rgb[2]) >= 1.5f) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    }
    const int across = right - left + 1, down = bottom - top + 1;
    ASSERT_GT(down, 50);
    ASSERT_LT(down, PictureHeight);  // the whole disc is inside the area
    EXPECT_NEAR(across, down * ShownPixelHeight / ShownPixelWidth, 1.0) << across << " x " << down;
    EXPECT_NEAR((left + right + 1) / 2.0, PictureWidth / 2.0, 1.0);
    EXPECT_NEAR((top + bottom + 1) / 2.0, PictureHeight / 2.0, 1.0);
  }
}

// Filling scales the image until it covers the whole area; the disc's size follows from that.
TEST(ConvertShape, FillCoversTheAreaAndFitKeepsTheWholeImage) {
  const double areaWidth = PictureWidth * ShownPixelWidth, areaHeight = PictureHeight * ShownPixelHeight;
  // A 900 x 500 image: filling matches the heights (the sides overflow); fitting matches the widths.
  const double fillScale = areaHeight / 500, fitScale = areaWidth / 900;
  const Picture fill = ConvertImage(Disc(900, 500, 200), {Fit::FillAndCrop, Dither::None});
  const Picture fit = ConvertImage(Disc(900, 500, 200), {Fit::Letterbox, Dither::None});
  const auto rowsOfDisc = [](const Picture& p) {
    int rows = 0;
    for (int y = 0; y < PictureHeight; ++y) rows += ColourAt(p, PictureWidth / 2, y) == 15;
    return rows;
  };
  EXPECT_NEAR(rowsOfDisc(fill), 400 * fillScale / ShownPixelHeight, 1.0);
  EXPECT_NEAR(rowsOfDisc(fit), 400 * fitScale / ShownPixelHeight, 1.0);
}

// The colours present in flat art are all chosen when there are no more than eleven besides the
// fixed ones, and then every pixel shows its own colour, dithered or not.
TEST(ConvertColours, FlatArtKeepsItsExactColours) {
  const std::array<uint8_t, 16> bands = {36, 18, 9, 63, 0, 54, 45, 27, 6, 20, 40, 2, 56, 7, 11, 33};
  Image art = Flat(160, 64, {});
  for (int y = 0; y < art.height; ++y) {
    for (int x = 0; x < art.width; ++x) {
      const auto rgb = EgaCodeRgb(bands[static_cast<size_t>(x / 10)]);
      art.At(x, y) = {SrgbToLinear(rgb[0]), SrgbToLinear(rgb[1]), SrgbToLinear(rgb[2])};
    }
  }
  for (const Dither dither : {Dither::None, Dither::FloydSteinberg}) {
    const Picture picture = ConvertImage(art, {Fit::Letterbox, dither});
    const std::set<uint8_t> codes(picture.codes.begin(), picture.codes.end());
    for (uint8_t band : bands) EXPECT_TRUE(codes.count(band)) << "code " << int{band};
    EXPECT_EQ(picture.codes[0], 0);
    EXPECT_EQ(picture.codes[12], 2);
    EXPECT_EQ(picture.codes[13], 56);
    EXPECT_EQ(picture.codes[14], 7);
    EXPECT_EQ(picture.codes[15], 63);
    // Away from the band edges, where the scaling blends neighbours, each pixel is its band's code;
    // when dithered, all but the few that error from the blended edges reaches.
    int inside = 0, wrong = 0;
    const double pixelsPerBand = PictureWidth / 16.0;
    for (int x = 0; x < PictureWidth; ++x) {
      const double inBand = std::fmod(x + 0.5, pixelsPerBand);
      if (inBand < 3 || inBand > pixelsPerBand - 3) continue;
      const uint8_t want = bands[static_cast<size_t>((x + 0.5) / pixelsPerBand)];
      // The strip is as wide as the area; its rows lie around the middle, between the bars.
      const double rows = 64 * (PictureWidth * ShownPixelWidth / 160) / ShownPixelHeight;
      for (int y = static_cast<int>(PictureHeight / 2 - rows / 2) + 2; y < PictureHeight / 2 + rows / 2 - 2;
           ++y) {
        ++inside;
        if (picture.codes[ColourAt(picture, x, y)] != want) ++wrong;
      }
    }
    ASSERT_GT(inside, 40000);
    if (dither == Dither::None) {
      EXPECT_EQ(wrong, 0);
    } else {
      EXPECT_LT(wrong, inside / 200) << wrong;
    }
  }
}

// Error diffusion keeps the mean colour of a flat area that no palette colour matches (it lies
// inside the palette's colours, a quarter black and the rest a mix of red, dark yellow and blue):
// seen from afar, the dots blend to much nearer it than the nearest colour alone. (Choosing each
// dot by its perceptual distance leaves a small bias where the wanted colour passes the palette's
// edge, which costs less than the coarser dots of choosing in linear light.)
TEST(ConvertColours, DitheringKeepsTheMeanColour) {
  const std::array<uint8_t, 16> codes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 56, 7, 63};
  const LinearRgb brown{0.30f, 0.12f, 0.05f};
  const ScaledImage flat = ScaleToPictureArea(Flat(300, 200, brown), Fit::FillAndCrop);
  const auto meanShown = [&](Dither dither, int& distinct) {
    const std::vector<uint8_t> colours = ReduceColours(flat, codes, dither);
    distinct = static_cast<int>(std::set<uint8_t>(colours.begin(), colours.end()).size());
    double r = 0, g = 0, b = 0;
    for (uint8_t colour : colours) {
      const auto rgb = EgaCodeRgb(codes[colour]);
      r += SrgbToLinear(rgb[0]), g += SrgbToLinear(rgb[1]), b += SrgbToLinear(rgb[2]);
    }
    const double n = static_cast<double>(colours.size());
    return DeltaE(ToLab({static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n)}),
                  ToLab(brown));
  };
  int distinct = 0;
  EXPECT_LT(meanShown(Dither::FloydSteinberg, distinct), 5.0);
  EXPECT_GE(distinct, 3);
  EXPECT_GT(meanShown(Dither::None, distinct), 10.0);
  EXPECT_EQ(distinct, 1);
}

// The written file, read by the format's rules: header fields, the colour map, runs that end
// within their plane, and every pixel's colour number. The picture's codes are those of the EGA's
// default palette, whose colours are the well-known sixteen of the PC.
TEST(ConvertPcx, FileHoldsThePictureInFourRunLengthPlanes) {
  Picture picture;
  picture.codes = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  const std::array<std::array<uint8_t, 3>, 16> colourMap = {{
      {0, 0, 0},        // black
      {0, 0, 170},      // blue
      {0, 170, 0},      // green
      {0, 170, 170},    // cyan
      {170, 0, 0},      // red
      {170, 0, 170},    // magenta
      {170, 85, 0},     // brown
      {170, 170, 170},  // light grey
      {85, 85, 85},     // dark grey
      {85, 85, 255},    // light blue
      {85, 255, 85},    // light green
      {85, 255, 255},   // light cyan
      {255, 85, 85},    // light red
      {255, 85, 255},   // light magenta
      {255, 255, 85},   // yellow
      {255, 255, 255}   // white
  }};
  picture.colours.resize(static_cast<size_t>(PictureWidth) * PictureHeight);
  std::mt19937 random(7);
  for (int y = 0; y < PictureHeight; ++y) {
    for (int x = 0; x < PictureWidth; ++x) {
      // Noise, long runs of one colour (longer than a run can hold) and single bytes of C0h and more.
      const uint8_t colour = y % 3 == 0   ? static_cast<uint8_t>(random() % 16)
                             : y % 3 == 1 ? static_cast<uint8_t>(y % 16)
                                          : static_cast<uint8_t>(x % 16 < 2 ? 15 : (x / 8) % 16);
      picture.colours[static_cast<size_t>(y) * PictureWidth + x] = colour;
    }
  }
  const DecodedPcx d = DecodePcxIndependently(EncodePcx(picture));
  EXPECT_EQ(d.manufacturer, 10);
  EXPECT_EQ(d.encoding, 1);
  EXPECT_EQ(d.bitsPerPixel, 1);
  EXPECT_EQ(d.planes, 4);
  EXPECT_EQ(d.xmin, 0);
  EXPECT_EQ(d.ymin, 0);
  EXPECT_EQ(d.xmax, 487);
  EXPECT_EQ(d.ymax, 289);
  EXPECT_GE(d.bytesPerLine * 8, PictureWidth);
  EXPECT_EQ(d.bytesPerLine % 2, 0);
  EXPECT_FALSE(d.runCrossesPlane);
  EXPECT_FALSE(d.trailingBytes);
  for (size_t k = 0; k < 16; ++k) EXPECT_EQ(d.colourMap[k], colourMap[k]) << "entry " << k;
  EXPECT_EQ(d.colours, picture.colours);
}

// The program run with its command line, here where a shell runs it (under Wine the Windows
// program is compared with this one by its own script).
#if !defined(_WIN32)
// --fit puts black bars (colour 0) beside the image where its shape differs from the area's,
// as wide as the shapes give; without it the image covers everything.
TEST(ConvertCommandLine, FitLeavesBlackBars) {
  const ScratchDirectory folder(ScratchDirectory::Aside);
  const double areaWidth = PictureWidth * ShownPixelWidth, areaHeight = PictureHeight * ShownPixelHeight;
  struct Case {
    const char* name;
    int width, height;
    bool bars_above;  // bars above and below, else left and right
  };
  for (const Case& c : {Case{"wide", 1000, 200, true}, Case{"tall", 200, 1000, false}}) {
    SCOPED_TRACE(c.name);
    const fs::path input = folder.Path() / (std::string(c.name) + ".png");
    SaveImagePng(Flat(c.width, c.height, {1, 1, 1}), input.string());
    const fs::path fitted = folder.Path() / "FIT.PCX", filled = folder.Path() / "FILL.PCX";
    ASSERT_EQ(RunConverter("--fit " + Quoted(input) + " " + Quoted(fitted)).exitCode, 0);
    ASSERT_EQ(RunConverter(Quoted(input) + " " + Quoted(filled)).exitCode, 0);
    const DecodedPcx fit = DecodePcxIndependently(ReadBytes(fitted));
    const DecodedPcx fill = DecodePcxIndependently(ReadBytes(filled));
    for (uint8_t colour : fill.colours) ASSERT_EQ(colour, 15);
    // White is colour 15; count the lines across the bars that are wholly colour 0.
    const double aspect = static_cast<double>(c.width) / c.height;
    double expectedBar;
    int lines, length;
    if (c.bars_above) {
      expectedBar = (areaHeight - areaWidth / aspect) / 2 / ShownPixelHeight;
      lines = PictureHeight, length = PictureWidth;
    } else {
      expectedBar = (areaWidth - areaHeight * aspect) / 2 / ShownPixelWidth;
      lines = PictureWidth, length = PictureHeight;
    }
    const auto lineColour = [&](int line) {
      std::set<uint8_t> seen;
      for (int i = 0; i < length; ++i) {
        const int x = c.bars_above ? i : line, y = c.bars_above ? line : i;
        seen.insert(fit.colours[static_cast<size_t>(y) * PictureWidth + x]);
      }
      return seen.size() == 1 ? *seen.begin() : -1;
    };
    int before = 0, after = 0;
    while (lineColour(before) == 0) ++before;
    while (lineColour(lines - 1 - after) == 0) ++after;
    EXPECT_NEAR(before, expectedBar, 1.0);
    EXPECT_NEAR(after, expectedBar, 1.0);
    for (int line = before; line < lines - after; ++line) ASSERT_EQ(lineColour(line), 15) << line;
  }
}

// Every failure names its cause, exits with 1 (2 for a bad command line) and leaves no file.
TEST(ConvertCommandLine, ErrorsLeaveNoFile) {
  const ScratchDirectory folder(ScratchDirectory::Aside);
  const fs::path good = folder.Path() / "good.png";
  SaveImagePng(Flat(40, 30, {0.2f, 0.5f, 0.8f}), good.string());
  const fs::path text = folder.Path() / "notes.png";
  std::ofstream(text) << "these are words, not pixels\n";
  const auto goodBytes = ReadBytes(good);
  const fs::path truncated = folder.Path() / "cut.png";
  std::ofstream(truncated, std::ios::binary).write(reinterpret_cast<const char*>(goodBytes.data()), 60);
  fs::create_directory(folder.Path() / "sub");
  const std::set<std::string> before = Names(folder.Path());
  const std::string out = Quoted(folder.Path() / "OUT.PCX");
  const std::string p = folder.Path().string();
  struct Case {
    const char* name;
    std::string arguments;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {"missing input", Quoted(folder.Path() / "none.png") + " " + out, 1,
       "cannot open " + p + "/none.png: No such file or directory"},
      {"input is a folder", Quoted(folder.Path() / "sub") + " " + out, 1,
       "cannot read " + p + "/sub: not a regular file"},
      {"not an image", Quoted(text) + " " + out, 1,
       "cannot read " + p + "/notes.png: not an image in a format this program reads"},
      {"truncated image", Quoted(truncated) + " " + out, 1, "cannot read " + p + "/cut.png: "},
      {"output folder missing", Quoted(good) + " " + Quoted(folder.Path() / "gone" / "OUT.PCX"), 1,
       "cannot write " + p + "/gone/OUT.PCX: No such file or directory"},
      {"output is a folder", Quoted(good) + " " + Quoted(folder.Path() / "sub"), 1,
       "cannot write " + p + "/sub: not a regular file"},
      {"output is a device", Quoted(good) + " /dev/full", 1, "cannot write /dev/full: not a regular file"},
      {"no files", "", 2, "give one input image and at most one output file"},
      {"three files", Quoted(good) + " " + out + " " + out, 2,
       "give one input image and at most one output file"},
      {"no output and no folder", Quoted(good), 2,
       "neither XDG_DATA_HOME nor HOME names a folder; give --dir DIR or an output file"},
      {"an output and --dir", "--dir " + p + " " + Quoted(good) + " " + out, 2,
       "give an output file or --dir DIR, not both"},
      {"--dir without value", Quoted(good) + " --dir", 2, "option --dir needs a value"},
      {"unknown option", "--sharpen " + Quoted(good) + " " + out, 2, "unknown option --sharpen"},
      {"bad dither", "--dither ordered " + Quoted(good) + " " + out, 2, "--dither takes fs or none"},
      {"dither without value", Quoted(good) + " " + out + " --dither", 2, "option --dither needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = RunConverter(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_NE(result.output.find("tesselimbra-convert: " + c.message), std::string::npos) << result.output;
    EXPECT_EQ(Names(folder.Path()), before);
    EXPECT_TRUE(fs::is_directory(folder.Path() / "sub"));
  }
  const RunResult ok = RunConverter(Quoted(good) + " " + out);
  EXPECT_EQ(ok.exitCode, 0) << ok.output;
  EXPECT_TRUE(fs::is_regular_file(folder.Path() / "OUT.PCX"));
  EXPECT_EQ(Names(folder.Path()).size(), before.size() + 1);  // no temporary file left beside it
}

TEST(ConvertCommandLine, HelpDescribesTheOptions) {
  const RunResult result = RunConverter("--help");
  EXPECT_EQ(result.exitCode, 0);
  for (const char* words :
       {"INPUT [OUTPUT.PCX]", "--fit", "--dither fs|none", "--dir DIR", "488 x 290", "Exit codes"}) {
    EXPECT_NE(result.output.find(words), std::string::npos) << words;
  }
}

// Without an output the picture goes into the player's folder under a name made from the photo's,
// the folder made at first use as the game's first start makes it; --dir DIR in place of it.
TEST(ConvertCommandLine, WithoutAnOutputThePictureGoesIntoTheFolderMadeAtFirstUse) {
  const ScratchDirectory scratch(ScratchDirectory::Aside);
  const fs::path photo = scratch.Path() / "my holiday.png";
  SaveImagePng(Flat(40, 30, {0.2f, 0.5f, 0.8f}), photo.string());
  // Another photo of the same name, of another colour.
  fs::create_directory(scratch.Path() / "other");
  const fs::path otherPhoto = scratch.Path() / "other" / "my holiday.png";
  SaveImagePng(Flat(40, 30, {0.9f, 0.1f, 0.1f}), otherPhoto.string());
  const fs::path home = scratch.Path() / "home";
  fs::create_directory(home);
  const fs::path bundled = fs::path(TESSELIMBRA_SOURCE_DIR) / "pictures";
  const auto holdsTheBundledFiles = [&](const fs::path& folder) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(bundled)) {
      if (!IsBundledFile(entry.path())) continue;
      ++files;
      EXPECT_EQ(ReadBytes(folder / entry.path().filename()), ReadBytes(entry.path())) << entry.path();
    }
    EXPECT_GT(files, 1);
  };
  const auto isPicture = [](const fs::path& file) {
    const DecodedPcx pcx = DecodePcxIndependently(ReadBytes(file));
    return pcx.width == PictureWidth && pcx.height == PictureHeight && pcx.planes == 4;
  };
  const struct Case {
    const char* name;
    std::string environment, options;
    fs::path folder;
  } cases[] = {
      {"HOME", "HOME=" + Quoted(home), "", home / ".local" / "share" / "tesselimbra"},
      {"XDG_DATA_HOME", "HOME=" + Quoted(home) + " XDG_DATA_HOME=" + Quoted(scratch.Path() / "data"), "",
       scratch.Path() / "data" / "tesselimbra"},
      {"--dir", "HOME=" + Quoted(home), "--dir " + Quoted(scratch.Path() / "play"), scratch.Path() / "play"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(fs::exists(c.folder));
    const RunResult first = RunConverter(c.options + " " + Quoted(photo), c.environment);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    holdsTheBundledFiles(c.folder);
    EXPECT_TRUE(isPicture(c.folder / "MYHOLIDA.PCX"));
    EXPECT_NE(first.output.find("Made " + c.folder.string() + ", with copies of the bundled pictures."),
              std::string::npos)
        << first.output;
    EXPECT_NE(first.output.find((c.folder / "MYHOLIDA.PCX").string() + ": 488 x 290"), std::string::npos)
        << first.output;
    // The second picture of the same name gets a number; the first stays as it was.
    const std::vector<uint8_t> firstBytes = ReadBytes(c.folder / "MYHOLIDA.PCX");
    const RunResult second = RunConverter(c.options + " " + Quoted(otherPhoto), c.environment);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(isPicture(c.folder / "MYHOLID1.PCX"));
    EXPECT_NE(ReadBytes(c.folder / "MYHOLID1.PCX"), firstBytes);
    EXPECT_EQ(ReadBytes(c.folder / "MYHOLIDA.PCX"), firstBytes);
    EXPECT_EQ(second.output.find("Made "), std::string::npos) << second.output;
    EXPECT_NE(second.output.find((c.folder / "MYHOLID1.PCX").string() + ": 488 x 290"), std::string::npos)
        << second.output;
  }
  // No picture and no folder when the photo cannot be read.
  const fs::path fresh = scratch.Path() / "fresh";
  const RunResult bad = RunConverter("--dir " + Quoted(fresh) + " " + Quoted(scratch.Path() / "none.png"));
  EXPECT_EQ(bad.exitCode, 1) << bad.output;
  EXPECT_FALSE(fs::exists(fresh));
}
#endif
